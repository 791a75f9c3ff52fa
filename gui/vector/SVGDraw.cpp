// Drawing elements and atoms into the editor engine: one scratch surface per atom, converted
// to straight alpha and the engine's byte order, blitted as a one-frame bitmap.
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "IGraphics.h"
#include "SVGDrawKey.h"
#include "SVGPixels.h"
#include "SVGScene.h"

namespace {

// Hands w x h finished pixels (A,R,G,B bytes, span pixels a row) to the engine at rect, clipped
// to the area being redrawn.
bool BlitFinished(IGraphics* g, uint32_t* pixels, int w, int h, int span, IRECT* rect) {
  LICE_WrapperBitmap wrapper(pixels, w, h, span, false);
  IBitmap bitmap(&wrapper, w, h, 1, false);
  // The engine's default blend: copy with the source alpha at full weight.
  return g->DrawBitmap(&bitmap, rect, 1, nullptr);
}

}  // namespace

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
  // A picture this editor finished from the same inputs is blitted again; a new one is drawn
  // into pixels the editor then keeps.
  IBitmapCache* cache = g ? g->GetBitmapCache() : nullptr;
  std::string key;
  std::unique_ptr<uint32_t[]> pixels;
  if (width >= 1 && height >= 1 && rect.L + width <= INT32_MAX && rect.T + height <= INT32_MAX) {
    s.R = rect.L + static_cast<int>(width);
    s.B = rect.T + static_cast<int>(height);
    if (cache && !cache->Bypassed() && IBitmapCache::BytesOf(0, s.W(), s.H()) <= cache->Limit() &&
        cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, s.W()) == s.W() * 4) {
      SVGDrawKey(*this, rect.W(), rect.H(), &key);
      if (IBitmapCache::Picture* picture = cache->Find(key)) {
        if (mKind == SVG_KIND_TEXT_ITEXT) DrawFrameworkText(g, &rect);
        BlitFinished(g, picture->pixels.get(), picture->w, picture->h, picture->w, &s);
        return true;
      }
      // Zeroed: the transparent start of a new surface.
      pixels.reset(new (std::nothrow) uint32_t[static_cast<size_t>(s.W()) * s.H()]());
    }
    surface = pixels ? cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.get()),
                                                           CAIRO_FORMAT_ARGB32, s.W(), s.H(), s.W() * 4)
                     : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, s.W(), s.H());
  }

  if (mKind == SVG_KIND_TEXT_ITEXT) {
    DrawFrameworkText(g, &rect);
  } else {
    RenderCairo(surface, rect.R - rect.L, rect.B - rect.T);
  }
  // Every kind blits, also those that drew nothing. The un-premultiply is skipped by the
  // emboss and edge strengths, whether or not the effects ran.
  if (surface) {
    const bool finished = cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS;
    Draw_Cairo(g, surface, &s, blend, mEmboss != 0 || mEdge != 0);
    cairo_surface_destroy(surface);
    if (pixels && finished) cache->Keep(std::move(key), s.W(), s.H(), std::move(pixels));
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
  return BlitFinished(g, px.Row(0), px.Width(), px.Height(), px.Stride() / 4, rect);
}
