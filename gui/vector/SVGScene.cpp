#include "SVGScene.h"

#include <cctype>
#include <cstdint>

namespace {

// strtoul(text, 0, 16) with the 32-bit unsigned long of the editor's platform: spaces, a sign
// and "0x" skipped, reading up to the first non-hex character, an overflow gives all ones and
// a minus negates modulo 2^32. Reading the same way on every machine keeps colours as they are.
uint32_t ReadHex32(const char* text) {
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
  while (std::isspace(*p)) ++p;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && std::isxdigit(p[2])) p += 2;
  uint64_t value = 0;
  bool overflow = false;
  for (; std::isxdigit(*p); ++p) {
    const int digit = std::isdigit(*p) ? *p - '0' : std::tolower(*p) - 'a' + 10;
    value = value * 16 + static_cast<uint64_t>(digit);
    if (value > UINT32_MAX) {
      overflow = true;
      value &= UINT32_MAX;  // keeps the accumulator small; the result is all ones anyway
    }
  }
  if (overflow) return UINT32_MAX;
  const uint32_t magnitude = static_cast<uint32_t>(value);
  return negative ? 0u - magnitude : magnitude;
}

}  // namespace

IColor SVG_NAtom_Color::ConvertStr2Color(const char* text, int alpha) {
  if (!text || !*text) return COLOR_BLACK;
  const int32_t v = static_cast<int32_t>(ReadHex32(text + 1));
  return IColor(alpha, v / 65536, (v / 256) % 256, v % 256);
}

SVG_NAtom::SVG_NAtom() {}

SVG_NAtom::~SVG_NAtom() {
  mGradientStops.Empty(true);
  mCurvePoints.Empty(true);
}

void SVG_NAtom::SetAnimationInputs(double value) {
  mArcValue = mTickValue = mColorValue = mShapeScaleValue = mTranslateValue = mRotateValue = value;
}

SVG_Layer::~SVG_Layer() { mAtoms.Empty(true); }

SVG_NAtom* SVG_Layer::CreateTextCairo(const WDL_String& text, const char* family, int size,
                                      SVG_NAtom_Text::ESVGStyleCairo1 weight, SVG_NAtom_Text::ESVGStyleCairo2 slant,
                                      SVG_NAtom_Text::ESVGHAlign1 halign, SVG_NAtom_Text::ESVGVAlign1 valign,
                                      SVG_NAtom_Text::ESVGQuality1 quality) {
  SVG_NAtom* atom = new SVG_NAtom;
  atom->mKind = SVG_KIND_TEXT_CAIRO;
  atom->mText.Set(text.Get());
  atom->mFontFamily = family ? family : "Verdana";
  atom->mFontSize = size;
  atom->mFontWeight = weight;
  atom->mFontSlant = slant;
  atom->mTextHAlign = halign;
  atom->mTextVAlign = valign;
  atom->mTextQuality = quality;
  AddAtom(atom);
  return atom;
}

SVG_Element::~SVG_Element() { mLayers.Empty(true); }

void SVG_Element::AddLayer(SVG_Layer* layer) {
  if (layer->mAtoms.GetSize() > mNFrames) mNFrames = layer->mAtoms.GetSize();
  mLayers.Add(layer);
}

SVG_Element_List::~SVG_Element_List() { mElements.Empty(true); }
