// Drawing elements and atoms into the editor engine: one scratch surface per atom, converted
// to straight alpha and the engine's byte order, blitted as a one-frame bitmap.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "IGraphics.h"
#include "SVGDrawKey.h"
#include "SVGPixels.h"
#include "SVGScene.h"

namespace {

// Straight alpha unless skipped, then the engine's byte order, in place.
void FinishPixels(cairo_surface_t* surface, const SurfacePixels& px, bool skipUnPremultiply) {
  if (!skipUnPremultiply) SVG_NAtom::Cairo_UnPreMultiply_data(surface);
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
}

// More parts than this are blitted as one: a blit per part costs more than the skipped pixels.
constexpr size_t kMaxParts = 24;
// Opaque runs narrower than this are blended with the rest of their rows.
constexpr int kMinCopied = 16;

// The parts of a finished picture (span pixels a row) that hold visible pixels. Neighbouring rows
// make a band over the columns any of them shows; where every row of a band is opaque over
// the same columns (the body of a shape whose edges or shadow are partly transparent), those
// columns are a part of their own, which the blit copies.
std::vector<IBitmapCache::Part> FindParts(const uint32_t* pixels, int w, int h, int span) {
  struct Band {
    int top, bottom, left, right;
    int opaqueLeft, opaqueRight;  // equal when the band has no copied columns
  };
  std::vector<Band> bands;
  for (int y = 0; y < h; ++y) {
    const uint32_t* row = pixels + static_cast<size_t>(y) * span;
    int left = 0;
    while (left < w && LICE_GETA(row[left]) == 0) ++left;
    if (left == w) continue;
    int right = w;
    while (LICE_GETA(row[right - 1]) == 0) --right;
    // The row's widest opaque run.
    int runLeft = 0, runRight = 0;
    for (int x = left; x < right;) {
      if (LICE_GETA(row[x]) != 255) {
        ++x;
        continue;
      }
      int end = x + 1;
      while (end < right && LICE_GETA(row[end]) == 255) ++end;
      if (end - x > runRight - runLeft) {
        runLeft = x;
        runRight = end;
      }
      x = end;
    }
    if (runRight - runLeft < kMinCopied) runLeft = runRight = 0;
    Band* last = bands.empty() ? nullptr : &bands.back();
    if (last && last->bottom == y && (last->opaqueRight > last->opaqueLeft) == (runRight > runLeft)) {
      // A band keeps the columns opaque in all its rows, as long as they stay most of its width.
      const int keptLeft = std::max(last->opaqueLeft, runLeft), keptRight = std::min(last->opaqueRight, runRight);
      const int width = last->opaqueRight - last->opaqueLeft;
      if (width == 0 || (keptRight - keptLeft >= kMinCopied && keptRight - keptLeft >= width - width / 8)) {
        last->bottom = y + 1;
        last->left = std::min(last->left, left);
        last->right = std::max(last->right, right);
        if (width) {
          last->opaqueLeft = keptLeft;
          last->opaqueRight = keptRight;
        }
        continue;
      }
    }
    bands.push_back({y, y + 1, left, right, runLeft, runRight});
  }
  std::vector<IBitmapCache::Part> parts;
  for (const Band& b : bands) {
    if (b.opaqueRight == b.opaqueLeft) {
      parts.push_back({b.top, b.bottom, b.left, b.right, false});
      continue;
    }
    if (b.left < b.opaqueLeft) parts.push_back({b.top, b.bottom, b.left, b.opaqueLeft, false});
    parts.push_back({b.top, b.bottom, b.opaqueLeft, b.opaqueRight, true});
    if (b.opaqueRight < b.right) parts.push_back({b.top, b.bottom, b.opaqueRight, b.right, false});
  }
  if (parts.size() > kMaxParts) {
    IBitmapCache::Part all = {bands.front().top, bands.back().bottom, w, 0, false};
    for (const Band& b : bands) {
      all.left = std::min(all.left, b.left);
      all.right = std::max(all.right, b.right);
    }
    parts.assign(1, all);
  }
  return parts;
}

// The kept picture at rect: what the whole blit gives, without the transparent pixels, and the
// opaque parts copied.
void BlitParts(IGraphics* g, IBitmapCache::Picture* picture, const IRECT& rect) {
  LICE_WrapperBitmap wrapper(picture->pixels.get(), picture->w, picture->h, picture->span, false);
  IBitmap bitmap(&wrapper, picture->w, picture->h, 1, false);
  const IChannelBlend copy(BLEND_COPY, 1.0f);
  for (const IBitmapCache::Part& part : picture->parts) {
    IRECT dest(rect.L + part.left, rect.T + part.top, rect.L + part.right, rect.T + part.bottom);
    g->DrawBitmap(&bitmap, &dest, part.left, part.top, part.opaque ? &copy : nullptr);
  }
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
  // A picture this editor finished from the same inputs is blitted again; a new one is kept.
  IBitmapCache* cache = g ? g->GetBitmapCache() : nullptr;
  bool keep = false;
  std::string* key = nullptr;
  if (width >= 1 && height >= 1 && width <= INT32_MAX && height <= INT32_MAX && rect.L + width <= INT32_MAX &&
      rect.T + height <= INT32_MAX) {
    s.R = rect.L + static_cast<int>(width);
    s.B = rect.T + static_cast<int>(height);
    keep = cache && !cache->Bypassed() && IBitmapCache::BytesOf(0, s.W(), s.H()) <= cache->Limit();
    if (keep) {
      key = cache->KeyBuffer();
      SVGDrawKey(*this, static_cast<double>(rect.R) - rect.L, static_cast<double>(rect.B) - rect.T, key);
      if (IBitmapCache::Picture* picture = cache->Find(*key)) {
        if (mKind == SVG_KIND_TEXT_ITEXT) DrawFrameworkText(g, &rect);
        BlitParts(g, picture, s);
        return true;
      }
    }
    // A surface cairo knows to be clear: it draws on it as on nothing, which a surface over
    // memory of ours would not give to the last bit.
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, s.W(), s.H());
  }

  if (mKind == SVG_KIND_TEXT_ITEXT) {
    DrawFrameworkText(g, &rect);
  } else {
    RenderCairo(surface, static_cast<double>(rect.R) - rect.L, static_cast<double>(rect.B) - rect.T);
  }
  // Every kind blits, also those that drew nothing. The un-premultiply is skipped by the
  // emboss and edge strengths, whether or not the effects ran.
  const bool skip = mEmboss != 0 || mEdge != 0;
  const SurfacePixels px(surface);
  if (keep && px.Valid() && px.Format() == CAIRO_FORMAT_ARGB32) {
    FinishPixels(surface, px, skip);
    IBitmapCache::Picture picture;
    picture.key = *key;
    picture.w = px.Width();
    picture.h = px.Height();
    picture.span = px.Stride() / 4;
    // The surface itself is kept, and destroyed with the picture.
    cairo_surface_t* const kept = surface;
    surface = nullptr;
    picture.pixels = std::shared_ptr<uint32_t>(px.Row(0), [kept](uint32_t*) { cairo_surface_destroy(kept); });
    picture.parts = FindParts(picture.pixels.get(), picture.w, picture.h, picture.span);
    // Blitted as every later draw with the same key is.
    BlitParts(g, &picture, s);
    cache->Keep(std::move(picture));
  } else if (surface) {
    Draw_Cairo(g, surface, &s, blend, skip);
  }
  if (surface) cairo_surface_destroy(surface);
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
  FinishPixels(surface, px, skipUnPremultiply);
  LICE_WrapperBitmap wrapper(px.Row(0), px.Width(), px.Height(), px.Stride() / 4, false);
  IBitmap bitmap(&wrapper, px.Width(), px.Height(), 1, false);
  // The engine's default blend: copy with the source alpha at full weight.
  return g->DrawBitmap(&bitmap, rect, 1, nullptr);
}
