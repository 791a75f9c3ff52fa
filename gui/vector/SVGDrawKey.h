#pragma once
// The key of an atom's finished picture: every value its drawing into a w x h control rectangle
// reads, written out as bytes, so two draws with equal keys give equal pixels.
#include <string>

#include "SVGScene.h"

void SVGDrawKey(const SVG_NAtom& atom, int w, int h, std::string* key);
