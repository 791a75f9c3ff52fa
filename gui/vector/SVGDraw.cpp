// Drawing elements and atoms into the editor engine: one scratch surface per atom, converted
// to straight alpha and the engine's byte order, blitted as a one-frame bitmap.
#include <cstdint>

#include "IGraphics.h"
#include "SVGPixels.h"
#include "SVGScene.h"

bool SVG_Element::Draw(IGraphics* g, IRECT rect, int frame, const IChannelBlend* blend) {
  if (!mVisible) return true;
  for (int i = 0; i < mLayers.GetSize(); ++i) {
    SVG_Layer* layer = mLayers.Get(i);
    const int n = layer->mAtoms.GetSize();
    if (!layer->mVisible || n == 0) continue;
    const int kind = layer->mAtoms.Get(0)->mKind;
    if ((kind == SVG_KIND_TEXT_CAIRO || kind == SVG_KIND_TEXT_ITEXT) && !layer->mShowText) continue;
    SVG_NAtom* atom = layer->mAtoms.Get(frame < 0 ? 0 : frame >= n ? n - 1 : frame);
    atom->SetAnimationInputs(0);
    atom->DrawInternal(g, rect, blend);
  }
  // A visible last layer without atoms reports that it had nothing to draw.
  const SVG_Layer* last = mLayers.Get(mLayers.GetSize() - 1);
  return !(last && last->mVisible && last->mAtoms.GetSize() == 0);
}

bool SVG_NAtom::DrawInternal(IGraphics* g, IRECT rect, const IChannelBlend* blend) {
  if (!mVisible) return true;
  // A pixel-unit shadow widens the surface at the right and bottom by four times its offset
  // (narrows it when negative). A size that leaves no area or no int makes no surface.
  IRECT s = rect;
  double width = static_cast<double>(rect.R) - rect.L, height = static_cast<double>(rect.B) - rect.T;
  if (mPixelUnits && mShadow) {
    width += 4.0 * TruncToInt(mShadowX * mScaleX);
    height += 4.0 * TruncToInt(mShadowY * mScaleY);
  }
  cairo_surface_t* surface = nullptr;
  if (width >= 1 && height >= 1 && width <= INT32_MAX && height <= INT32_MAX && rect.L + width <= INT32_MAX &&
      rect.T + height <= INT32_MAX) {
    s.R = rect.L + static_cast<int>(width);
    s.B = rect.T + static_cast<int>(height);
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, s.W(), s.H());
  }

  if (mKind == SVG_KIND_TEXT_ITEXT) {
    DrawFrameworkText(g, &rect);
  } else {
    RenderCairo(surface, static_cast<double>(rect.R) - rect.L, static_cast<double>(rect.B) - rect.T);
  }
  // Every kind blits, also those that drew nothing. The un-premultiply is skipped by the
  // emboss and edge strengths, whether or not the effects ran.
  if (surface) {
    Draw_Cairo(g, surface, &s, blend, mEmboss != 0 || mEdge != 0);
    cairo_surface_destroy(surface);
  }
  return true;
}

void SVG_NAtom::DrawFrameworkText(IGraphics* g, IRECT* rect) {
  // The colour stays in the style after the draw.
  mIText.mColor = AnimatedColor();
  g->DrawIText(&mIText, mText.Get(), rect, false);
}

bool SVG_NAtom::Draw_Cairo(IGraphics* g, cairo_surface_t* surface, IRECT* rect, const IChannelBlend* /*blend*/,
                           bool skipUnPremultiply) {
  // The surface's own size and rows: nothing is touched when it has none.
  const SurfacePixels px(surface);
  if (!px.Valid() || px.Format() != CAIRO_FORMAT_ARGB32) return true;
  if (!skipUnPremultiply) Cairo_UnPreMultiply_data(surface);
  for (int y = 0; y < px.Height(); ++y) {
    uint32_t* row = px.Row(y);
    for (int x = 0; x < px.Width(); ++x) {
      const uint32_t word = row[x];
      unsigned char* bytes = reinterpret_cast<unsigned char*>(row + x);
      bytes[0] = static_cast<unsigned char>(word >> 24);
      bytes[1] = static_cast<unsigned char>(word >> 16);
      bytes[2] = static_cast<unsigned char>(word >> 8);
      bytes[3] = static_cast<unsigned char>(word);
    }
  }
  LICE_WrapperBitmap wrapper(px.Row(0), px.Width(), px.Height(), px.Stride() / 4, false);
  IBitmap bitmap(&wrapper, px.Width(), px.Height(), 1, false);
  // The engine's default blend: copy with the source alpha at full weight.
  return g->DrawBitmap(&bitmap, rect, 1, nullptr);
}
