#include "lice.h"

#include <png.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

LICE_MemBitmap::LICE_MemBitmap(int w, int h) { resize(w, h); }

LICE_MemBitmap::~LICE_MemBitmap() { delete[] mBits; }

bool LICE_MemBitmap::resize(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w > LICE_MAX_BITMAP_SIDE || h > LICE_MAX_BITMAP_SIDE) return false;
  return Allocate(w, h);
}

bool LICE_MemBitmap::Allocate(int w, int h) {
  if (mBits && w == mWidth && h == mHeight) return false;
  const size_t n = static_cast<size_t>(w) * static_cast<size_t>(h);
  LICE_pixel* bits = nullptr;
  if (n) {
    try {
      bits = new LICE_pixel[n]();
    } catch (const std::bad_alloc&) {
      return false;
    }
  }
  delete[] mBits;
  mBits = bits;
  mWidth = w;
  mHeight = h;
  return true;
}

LICE_pixel* LICE_PixelAt(LICE_IBitmap* bm, int x, int y) {
  if (!bm || !bm->getBits() || x < 0 || y < 0 || x >= bm->getWidth() || y >= bm->getHeight()) return nullptr;
  const long long row = bm->isFlipped() ? bm->getHeight() - 1 - y : y;
  return bm->getBits() + row * bm->getRowSpan() + x;
}

namespace {

// Weights run from 0 to 256 so that a full weight reproduces the source exactly.
int Weight(float alpha) {
  if (!(alpha > 0.0f)) return 0;  // also NaN
  if (alpha >= 1.0f) return 256;
  return static_cast<int>(alpha * 256.0f + 0.5f);
}

int Mix(int d, int s, int w) { return (d * (256 - w) + s * w + 128) >> 8; }

int Combine(int mode, int d, int s, int w) {
  switch (mode) {
    case LICE_BLIT_MODE_ADD:
      return std::min(255, d + ((s * w + 128) >> 8));
    case LICE_BLIT_MODE_DODGE:
      return Mix(d, std::min(255, d * 256 / (256 - std::min(s, 255))), w);
    default:
      return Mix(d, s, w);
  }
}

// One pixel. With the source's alpha in use, the colour channels are weighed by it and the
// destination's alpha grows as when one layer is laid over another; otherwise all four
// channels combine alike.
LICE_pixel CombinePixel(LICE_pixel d, LICE_pixel s, int weight, int mode) {
  const int op = mode & LICE_BLIT_MODE_MASK;
  int w = weight;
  if (mode & LICE_BLIT_USE_ALPHA) {
    const int sa = LICE_GETA(s);
    w = (w * (sa + (sa >> 7))) >> 8;
    if (w <= 0) return d;
    const int da = LICE_GETA(d);
    return LICE_ARGB(da + (((255 - da) * w + 128) >> 8), Combine(op, LICE_GETR(d), LICE_GETR(s), w),
                     Combine(op, LICE_GETG(d), LICE_GETG(s), w), Combine(op, LICE_GETB(d), LICE_GETB(s), w));
  }
  if (op == LICE_BLIT_MODE_COPY && w == 256) return s;
  return LICE_ARGB(Combine(op, LICE_GETA(d), LICE_GETA(s), w), Combine(op, LICE_GETR(d), LICE_GETR(s), w),
                   Combine(op, LICE_GETG(d), LICE_GETG(s), w), Combine(op, LICE_GETB(d), LICE_GETB(s), w));
}

// CombinePixel in copy mode with the source's alpha at full weight, for a partly transparent
// source pixel: the weight is the source alpha's.
inline LICE_pixel OverPixel(LICE_pixel d, LICE_pixel s) {
  const int sa = LICE_GETA(s);
  const int w = sa + (sa >> 7);
  const int da = LICE_GETA(d);
  return LICE_ARGB(da + (((255 - da) * w + 128) >> 8), Mix(LICE_GETR(d), LICE_GETR(s), w),
                   Mix(LICE_GETG(d), LICE_GETG(s), w), Mix(LICE_GETB(d), LICE_GETB(s), w));
}

// A row of n source pixels laid over the destination by their alpha at full weight, as OverPixel
// lays each (which gives the destination for a transparent pixel and the source for an opaque
// one). Scratch surfaces are wide spans of transparent and of opaque pixels: four at a time, those
// are skipped or copied, the rest laid over in 16-bit lanes, where every sum of the formula fits.
void OverRow(LICE_pixel* out, const LICE_pixel* in, long long n) {
  long long i = 0;
#if defined(__SSE2__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
  const __m128i alphas = _mm_set1_epi32(0xff);
  const __m128i zero = _mm_setzero_si128();
  const __m128i full = _mm_set1_epi16(256), opaque = _mm_set1_epi16(255), half = _mm_set1_epi16(128);
  const __m128i alphaLanes = _mm_set_epi16(0, 0, 0, -1, 0, 0, 0, -1);  // each pixel's first byte
  // Two pixels in 16-bit lanes, alpha first.
  auto over = [&](__m128i d, __m128i s) {
    __m128i a = _mm_shufflehi_epi16(_mm_shufflelo_epi16(s, 0), 0);
    const __m128i w = _mm_add_epi16(a, _mm_srli_epi16(a, 7));
    const __m128i mixed = _mm_srli_epi16(
        _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(d, _mm_sub_epi16(full, w)), _mm_mullo_epi16(s, w)), half), 8);
    const __m128i grown =
        _mm_add_epi16(d, _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(opaque, d), w), half), 8));
    return _mm_or_si128(_mm_and_si128(alphaLanes, grown), _mm_andnot_si128(alphaLanes, mixed));
  };
  for (; i + 4 <= n; i += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const __m128i a = _mm_and_si128(s, alphas);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, zero)) == 0xffff) continue;
    __m128i* to = reinterpret_cast<__m128i*>(out + i);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(a, alphas)) == 0xffff) {
      _mm_storeu_si128(to, s);
      continue;
    }
    const __m128i d = _mm_loadu_si128(to);
    const __m128i low = over(_mm_unpacklo_epi8(d, zero), _mm_unpacklo_epi8(s, zero));
    const __m128i high = over(_mm_unpackhi_epi8(d, zero), _mm_unpackhi_epi8(s, zero));
    _mm_storeu_si128(to, _mm_packus_epi16(low, high));
  }
#endif
  for (; i < n; ++i) out[i] = OverPixel(out[i], in[i]);
}

// Narrows [pos, pos + len) to [0, size), moving the other side's position along.
void ClipSpan(long long* pos, long long* other, long long* len, long long size) {
  if (*pos < 0) {
    *other -= *pos;
    *len += *pos;
    *pos = 0;
  }
  if (*pos + *len > size) *len = size - *pos;
}

}  // namespace

void LICE_Blit(LICE_IBitmap* dest, LICE_IBitmap* src, int dstx, int dsty, int srcx, int srcy, int w, int h, float alpha,
               int mode) {
  if (!dest || !src || !dest->getBits() || !src->getBits()) return;
  long long dx = dstx, dy = dsty, sx = srcx, sy = srcy, cw = w, ch = h;
  ClipSpan(&sx, &dx, &cw, src->getWidth());
  ClipSpan(&sy, &dy, &ch, src->getHeight());
  ClipSpan(&dx, &sx, &cw, dest->getWidth());
  ClipSpan(&dy, &sy, &ch, dest->getHeight());
  const int weight = Weight(alpha);
  if (cw <= 0 || ch <= 0 || weight == 0) return;

  const bool copyOp = (mode & LICE_BLIT_MODE_MASK) == LICE_BLIT_MODE_COPY;
  const bool useAlpha = (mode & LICE_BLIT_USE_ALPHA) != 0;
  const bool plainCopy = copyOp && !useAlpha && weight == 256;
  // Laid over by the source's alpha at full weight, an opaque pixel replaces the destination.
  // Runs are read ahead of what is written, so not within one bitmap.
  const bool opaqueCopies = copyOp && useAlpha && weight == 256 && dest != src;
  // The first row of each side and the step to the next, asked once: a blit of a few pixels a
  // row would otherwise spend most of its time asking the bitmaps.
  LICE_pixel* const out0 = LICE_PixelAt(dest, static_cast<int>(dx), static_cast<int>(dy));
  const LICE_pixel* const in0 = LICE_PixelAt(src, static_cast<int>(sx), static_cast<int>(sy));
  const long long outStep = dest->isFlipped() ? -static_cast<long long>(dest->getRowSpan()) : dest->getRowSpan();
  const long long inStep = src->isFlipped() ? -static_cast<long long>(src->getRowSpan()) : src->getRowSpan();
  for (long long row = 0; row < ch; ++row) {
    LICE_pixel* out = out0 + row * outStep;
    const LICE_pixel* in = in0 + row * inStep;
    if (plainCopy) {
      std::memmove(out, in, static_cast<size_t>(cw) * sizeof(LICE_pixel));
    } else if (opaqueCopies) {
      OverRow(out, in, cw);
    } else if (useAlpha) {
      // A transparent source pixel weighs nothing, whatever the weight.
      for (long long i = 0; i < cw; ++i)
        if (LICE_GETA(in[i]) != 0) out[i] = CombinePixel(out[i], in[i], weight, mode);
    } else {
      for (long long i = 0; i < cw; ++i) out[i] = CombinePixel(out[i], in[i], weight, mode);
    }
  }
}

void LICE_FillRect(LICE_IBitmap* dest, int x, int y, int w, int h, LICE_pixel color, float alpha, int mode) {
  if (!dest || !dest->getBits()) return;
  long long px = x, py = y, cw = w, ch = h, unused = 0;
  ClipSpan(&px, &unused, &cw, dest->getWidth());
  ClipSpan(&py, &unused, &ch, dest->getHeight());
  const int weight = Weight(alpha);
  if (cw <= 0 || ch <= 0 || weight == 0) return;
  // At full weight in copy mode the colour replaces the destination: without its alpha in use,
  // or with it opaque.
  const bool fills = (mode & LICE_BLIT_MODE_MASK) == LICE_BLIT_MODE_COPY && weight == 256 &&
                     (!(mode & LICE_BLIT_USE_ALPHA) || LICE_GETA(color) == 255);
  LICE_pixel* const out0 = LICE_PixelAt(dest, static_cast<int>(px), static_cast<int>(py));
  const long long step = dest->isFlipped() ? -static_cast<long long>(dest->getRowSpan()) : dest->getRowSpan();
  for (long long row = 0; row < ch; ++row) {
    LICE_pixel* out = out0 + row * step;
    if (fills) {
      std::fill(out, out + cw, color);
      continue;
    }
    for (long long i = 0; i < cw; ++i) out[i] = CombinePixel(out[i], color, weight, mode);
  }
}

void LICE_PutPixel(LICE_IBitmap* bm, int x, int y, LICE_pixel color, float alpha, int mode) {
  LICE_pixel* p = LICE_PixelAt(bm, x, y);
  const int weight = Weight(alpha);
  if (p && weight) *p = CombinePixel(*p, color, weight, mode);
}

bool LICE_WritePNG(const char* path, LICE_IBitmap* bm) {
  if (!path || !bm || !bm->getBits() || bm->getWidth() <= 0 || bm->getHeight() <= 0) return false;
  const int w = bm->getWidth();
  const int h = bm->getHeight();
  // Rows top down and packed, whatever the bitmap's span and row order.
  std::vector<LICE_pixel> rows(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) std::memcpy(&rows[static_cast<size_t>(y) * w], LICE_PixelAt(bm, 0, y), w * 4u);
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_ARGB;  // the bitmap's own byte order
  const bool ok = png_image_write_to_file(&image, path, 0, rows.data(), w * 4, nullptr) != 0;
  png_image_free(&image);
  return ok;
}

LICE_IBitmap* LICE_LoadPNG(const char* path, LICE_IBitmap* bmp) {
  if (!path) return nullptr;
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return nullptr;
  image.format = PNG_FORMAT_ARGB;
  const int w = static_cast<int>(image.width);
  const int h = static_cast<int>(image.height);
  LICE_IBitmap* target = bmp ? bmp : new LICE_MemBitmap;
  target->resize(w, h);
  if (target->getWidth() != w || target->getHeight() != h || !target->getBits() || target->isFlipped()) {
    png_image_free(&image);
    if (target != bmp) delete target;
    return nullptr;
  }
  if (!png_image_finish_read(&image, nullptr, target->getBits(), target->getRowSpan() * 4, nullptr)) {
    png_image_free(&image);
    if (target != bmp) delete target;
    return nullptr;
  }
  return target;
}
