// Blur, emboss and edge filters on the native premultiplied words of an image surface.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "SVGPixels.h"
#include "SVGScene.h"

namespace {

// Bell kernel weights trunc(exp(-o^2 / 30) x 80) fall to 0 beyond this offset from the
// middle, so longer kernels only add zero taps and their total stays the same.
constexpr int kKernelReach = 11;

unsigned KernelWeight(int offset) {
  return static_cast<unsigned>(std::exp(-static_cast<double>(offset * offset) / 30.0) * 80.0);
}

unsigned Channel(uint32_t word, int c) { return (word >> (8 * c)) & 0xffu; }

// A temporary ARGB32 surface of the filtered size, transparent; null when cairo cannot make it.
cairo_surface_t* MakeTemporary(const SurfacePixels& px) {
  cairo_surface_t* tmp = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, px.Width(), px.Height());
  if (cairo_surface_status(tmp) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(tmp);
    return nullptr;
  }
  return tmp;
}

// The 3 x 3 grey levels (R + G + B) / 3 around an inner pixel, rows above to below.
struct Neighbourhood {
  double L[3][3];
  Neighbourhood(const SurfacePixels& px, int x, int y) {
    for (int j = 0; j < 3; ++j) {
      const uint32_t* row = px.Row(y - 1 + j);
      for (int i = 0; i < 3; ++i) {
        const uint32_t w = row[x - 1 + i];
        L[j][i] = static_cast<double>(Channel(w, 0) + Channel(w, 1) + Channel(w, 2)) / 3.0;
      }
    }
  }
};

// trunc(v) for an amount added to a channel: beyond +-256 every result clamps alike.
int ChannelAmount(double v) {
  if (!(v == v)) return 0;
  return static_cast<int>(std::clamp(v, -256.0, 256.0));
}

// Shared frame of emboss and edge: every inner pixel keeps its alpha and gets amount(L) added
// to R, G and B (clamped to 0..255); the outermost rows and columns end up transparent.
template <class Amount>
void Relief(cairo_surface_t* surface, Amount amount) {
  const SurfacePixels px(surface);
  if (!px.Valid()) return;
  cairo_surface_t* tmp = MakeTemporary(px);
  if (!tmp) return;
  const SurfacePixels out(tmp);
  if (out.Valid()) {
    for (int y = 1; y <= px.Height() - 2; ++y) {
      uint32_t* dst = out.Row(y);
      const uint32_t* src = px.Row(y);
      for (int x = 1; x <= px.Width() - 2; ++x) {
        const int d = ChannelAmount(amount(Neighbourhood(px, x, y)));
        uint32_t word = src[x] & 0xff000000u;
        for (int c = 0; c < 3; ++c) {
          const int v = std::clamp(static_cast<int>(Channel(src[x], c)) + d, 0, 255);
          word |= static_cast<uint32_t>(v) << (8 * c);
        }
        dst[x] = word;
      }
    }
    for (int y = 0; y < px.Height(); ++y) std::memcpy(px.Row(y), out.Row(y), static_cast<size_t>(px.Width()) * 4);
    cairo_surface_mark_dirty(surface);
  }
  cairo_surface_destroy(tmp);
}

}  // namespace

void SVG_NAtom::blur_image_surface(cairo_surface_t* surface, int band, int radius) {
  const SurfacePixels px(surface);
  if (!px.Valid()) return;
  cairo_surface_t* tmp = MakeTemporary(px);
  if (!tmp) return;
  const SurfacePixels mid(tmp);
  if (!mid.Valid()) {
    cairo_surface_destroy(tmp);
    return;
  }

  // Taps at offsets lo..hi around the middle; the total is that of the whole kernel.
  const int n = radius > 2 ? radius : 3;
  const int half = n / 2;
  const int lo = std::max(-half, -kKernelReach);
  const int hi = std::min(n - 1 - half, kKernelReach);
  unsigned kernel[2 * kKernelReach + 1];
  unsigned total = 0;
  for (int o = lo; o <= hi; ++o) total += kernel[o - lo] = KernelWeight(o);

  const int w = px.Width();
  const int h = px.Height();
  // Every band below 0 copies every pixel, as -1 does: w - band and h - band stay in range.
  band = std::max(band, -1);
  // Horizontal pass, source into temporary; taps outside the row are left out.
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = px.Row(y);
    uint32_t* dst = mid.Row(y);
    for (int x = 0; x < w; ++x) {
      if (band < x && x < w - band) {
        dst[x] = src[x];
        continue;
      }
      unsigned sum[4] = {0, 0, 0, 0};
      for (int o = std::max(lo, -x); o <= hi && x + o < w; ++o)
        for (int c = 0; c < 4; ++c) sum[c] += Channel(src[x + o], c) * kernel[o - lo];
      dst[x] = (sum[0] / total) | (sum[1] / total) << 8 | (sum[2] / total) << 16 | (sum[3] / total) << 24;
    }
  }
  // Vertical pass, temporary into source.
  for (int y = 0; y < h; ++y) {
    uint32_t* dst = px.Row(y);
    for (int x = 0; x < w; ++x) {
      if (band <= y && y < h - band) {
        dst[x] = mid.Row(y)[x];
        continue;
      }
      unsigned sum[4] = {0, 0, 0, 0};
      for (int o = std::max(lo, -y); o <= hi && y + o < h; ++o)
        for (int c = 0; c < 4; ++c) sum[c] += Channel(mid.Row(y + o)[x], c) * kernel[o - lo];
      dst[x] = (sum[0] / total) | (sum[1] / total) << 8 | (sum[2] / total) << 16 | (sum[3] / total) << 24;
    }
  }
  cairo_surface_mark_dirty(surface);
  cairo_surface_destroy(tmp);
}

void SVG_NAtom::embos_image_surface(cairo_surface_t* surface, int /*band*/, double strength) {
  Relief(surface, [strength](const Neighbourhood& n) {
    const double s = -2 * n.L[0][0] - n.L[0][1] - n.L[1][0] + n.L[1][2] + n.L[2][1] + 2 * n.L[2][2];
    return s * strength / 10;
  });
}

void SVG_NAtom::edge_image_surface(cairo_surface_t* surface, int /*band*/, double strength) {
  Relief(surface, [strength](const Neighbourhood& n) {
    const double gx = -n.L[0][0] + n.L[0][2] - 2 * n.L[1][0] + 2 * n.L[1][2] - n.L[2][0] + n.L[2][2];
    const double gy = -n.L[0][0] - 2 * n.L[0][1] - n.L[0][2] + n.L[2][0] + 2 * n.L[2][1] + n.L[2][2];
    return std::sqrt(gx * gx + gy * gy) * strength / 10;
  });
}
