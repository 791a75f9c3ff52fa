#pragma once
// The key of an atom's finished picture: every value its drawing into a W x H control rectangle
// reads, written out as bytes, so two draws with equal keys give equal pixels.
#include <string>

#include "SVGScene.h"

void SVGDrawKey(const SVG_NAtom& atom, double W, double H, std::string* key);
