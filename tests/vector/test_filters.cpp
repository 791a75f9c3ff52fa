// Blur, emboss and edge filters on premultiplied image surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "vector_test_support.h"

namespace {

constexpr uint32_t kOpaqueWhite = 0xffffffffu;

// A tall opaque 1-pixel-wide vertical line: away from its ends the vertical pass keeps what
// the horizontal pass made, so the row across it shows the kernel.
std::vector<int> BlurredLineProfile(int radius, int lineX, int width) {
  Surface s(width, 80);
  for (int y = 0; y < s.Height(); ++y) s.Row(y)[lineX] = kOpaqueWhite;
  cairo_surface_mark_dirty(s.get());
  SVG_NAtom::blur_image_surface(s.get(), std::max(s.Width(), s.Height()), radius);
  std::vector<int> profile;
  for (int x = 0; x < width; ++x) profile.push_back(s.Alpha(x, 40));
  return profile;
}

TEST(BlurFilter, BellKernelsSpreadALineByTheirWeightsOverTheirTotal) {
  struct Case {
    int radius;
    std::vector<int> weights;  // from the leftmost tap
    int total;
  };
  const Case cases[] = {
      {0, {77, 80, 77}, 234},
      {2, {77, 80, 77}, 234},
      {3, {77, 80, 77}, 234},
      {4, {70, 77, 80, 77}, 304},  // even: one tap longer on the left
      {10, {34, 46, 59, 70, 77, 80, 77, 70, 59, 46}, 618},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.weights.size());
    const int half = n / 2;
    const int lineX = 20;
    const std::vector<int> profile = BlurredLineProfile(c.radius, lineX, 41);
    // Tap i reads the pixel at x - half + i: the line lands on x = lineX + half - i.
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(profile[lineX + half - i], 255 * c.weights[i] / c.total) << "radius " << c.radius << " tap " << i;
    }
    EXPECT_EQ(profile[lineX + half + 1], 0) << "radius " << c.radius;
    EXPECT_EQ(profile[lineX + half - n], 0) << "radius " << c.radius;
  }
  // The figures for radius 3 spelled out.
  const std::vector<int> r3 = BlurredLineProfile(3, 20, 41);
  EXPECT_EQ(r3[20], 87);
  EXPECT_EQ(r3[19], 83);
  EXPECT_EQ(r3[21], 83);
}

TEST(BlurFilter, LongKernelsGiveTheSameAsTheirNonZeroTaps) {
  // Taps far from the middle weigh 0: a huge radius costs no more and changes nothing.
  EXPECT_EQ(BlurredLineProfile(41, 20, 41), BlurredLineProfile(40, 20, 41));
  const std::vector<int> huge = BlurredLineProfile(1 << 30, 20, 41);
  EXPECT_EQ(huge, BlurredLineProfile(24, 20, 41));
  EXPECT_GT(huge[20], 0);
}

TEST(BlurFilter, EdgesFadeBecauseMissingTapsStillCountInTheTotal) {
  Surface s(20, 20);
  s.Fill(kOpaqueWhite);
  SVG_NAtom::blur_image_surface(s.get(), 20, 3);
  // Inside every tap is there.
  EXPECT_EQ(s.At(10, 10), kOpaqueWhite);
  // One tap missing: 255 x (80 + 77) / 234 in every channel.
  EXPECT_EQ(s.Alpha(0, 10), 171);
  EXPECT_EQ(s.Red(0, 10), 171);
  EXPECT_EQ(s.Alpha(19, 10), 171);
  EXPECT_EQ(s.Alpha(10, 0), 171);
  // The corner loses in both passes: 171 x 157 / 234.
  EXPECT_EQ(s.Alpha(0, 0), 171 * 157 / 234);
}

TEST(BlurFilter, OnlyTheBandAlongTheEdgesIsBlurred) {
  Surface s(30, 30);
  s.Fill(kOpaqueWhite);
  SVG_NAtom::blur_image_surface(s.get(), 5, 3);
  EXPECT_EQ(s.Alpha(0, 15), 171);
  EXPECT_EQ(s.Alpha(15, 15), 255);  // inside the band's frame: copied
}

// An opaque grey step: level 0 in columns 0..stepX-1, 100 from stepX on.
void FillStep(Surface& s, int stepX) {
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) s.Row(y)[x] = x < stepX ? 0xff000000u : 0xff646464u;
  cairo_surface_mark_dirty(s.get());
}

TEST(EmbossFilter, BrightensBothColumnsOfAStepAndClearsTheBorder) {
  struct Case {
    double strength;
    int dark, light;  // the two columns at the step after the pass
  };
  const Case cases[] = {{1, 30, 130}, {10, 255, 255}, {-1, 0, 70}};
  for (const Case& c : cases) {
    Surface s(12, 8);
    FillStep(s, 6);
    SVG_NAtom::embos_image_surface(s.get(), 0, c.strength);
    EXPECT_EQ(s.Red(5, 4), c.dark) << c.strength;
    EXPECT_EQ(s.Blue(5, 4), c.dark) << c.strength;
    EXPECT_EQ(s.Green(6, 4), c.light) << c.strength;
    EXPECT_EQ(s.Alpha(5, 4), 255);
    // Away from the step nothing changes.
    EXPECT_EQ(s.At(2, 4), 0xff000000u);
    EXPECT_EQ(s.At(9, 4), 0xff646464u);
    // The outermost rows and columns become transparent black.
    for (int x = 0; x < s.Width(); ++x) {
      EXPECT_EQ(s.At(x, 0), 0u);
      EXPECT_EQ(s.At(x, s.Height() - 1), 0u);
    }
    for (int y = 0; y < s.Height(); ++y) {
      EXPECT_EQ(s.At(0, y), 0u);
      EXPECT_EQ(s.At(s.Width() - 1, y), 0u);
    }
  }
}

TEST(EdgeFilter, SobelMagnitudeBrightensOrDarkensTheStep) {
  Surface bright(12, 8);
  FillStep(bright, 6);
  SVG_NAtom::edge_image_surface(bright.get(), 0, 1);
  // |gradient| = 4 x 100 on both columns: 40 added.
  EXPECT_EQ(bright.Red(5, 4), 40);
  EXPECT_EQ(bright.Red(6, 4), 140);
  EXPECT_EQ(bright.At(3, 4), 0xff000000u);
  EXPECT_EQ(bright.At(0, 4), 0u);

  Surface dark(12, 8);
  FillStep(dark, 6);
  SVG_NAtom::edge_image_surface(dark.get(), 0, -1);
  EXPECT_EQ(dark.Red(5, 4), 0);
  EXPECT_EQ(dark.Red(6, 4), 60);
}

TEST(ReliefFilters, AUniformSurfaceKeepsItsInsideAndLosesItsBorder) {
  for (auto filter : {&SVG_NAtom::embos_image_surface, &SVG_NAtom::edge_image_surface}) {
    Surface s(9, 7);
    s.Fill(0xff336699u);
    filter(s.get(), 0, 5);
    for (int y = 1; y < 6; ++y)
      for (int x = 1; x < 8; ++x) EXPECT_EQ(s.At(x, y), 0xff336699u);
    EXPECT_EQ(s.At(0, 3), 0u);
    EXPECT_EQ(s.At(4, 6), 0u);
  }
}

TEST(Filters, RowsFollowTheSurfaceStride) {
  // Rows with 3 pixels of padding each; the padding must stay untouched.
  const int w = 10, h = 10, stride = (w + 3) * 4;
  std::vector<uint32_t> memory(static_cast<size_t>(stride / 4 * h), 0x5a5a5a5au);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) memory[static_cast<size_t>(y * (stride / 4) + x)] = x < 5 ? 0xff000000u : 0xff646464u;
  Surface s(cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(memory.data()), CAIRO_FORMAT_ARGB32, w,
                                                h, stride));
  SVG_NAtom::embos_image_surface(s.get(), 0, 1);
  SVG_NAtom::blur_image_surface(s.get(), 10, 0);
  SVG_NAtom::Cairo_UnPreMultiply_data(s.get());
  for (int y = 0; y < h; ++y)
    for (int x = w; x < stride / 4; ++x) EXPECT_EQ(memory[static_cast<size_t>(y * (stride / 4) + x)], 0x5a5a5a5au);
  // Every row got the same result: rows were found where they are.
  for (int y = 2; y < h - 2; ++y) EXPECT_EQ(s.At(4, y), s.At(4, 4)) << y;
}

TEST(Filters, LeaveSurfacesTheyCannotWorkOnUntouched) {
  // Unsupported format.
  cairo_surface_t* rgb16 = cairo_image_surface_create(CAIRO_FORMAT_RGB16_565, 8, 8);
  unsigned char* data = cairo_image_surface_get_data(rgb16);
  std::memset(data, 0x7b, static_cast<size_t>(cairo_image_surface_get_stride(rgb16)) * 8);
  cairo_surface_mark_dirty(rgb16);
  SVG_NAtom::blur_image_surface(rgb16, 8, 3);
  SVG_NAtom::embos_image_surface(rgb16, 8, 5);
  SVG_NAtom::edge_image_surface(rgb16, 8, 5);
  cairo_surface_flush(rgb16);
  for (int i = 0; i < cairo_image_surface_get_stride(rgb16) * 8; ++i) ASSERT_EQ(data[i], 0x7b);
  cairo_surface_destroy(rgb16);

  // A surface in error and surfaces without area: nothing to read or write.
  cairo_surface_t* failed = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -4, 10);
  ASSERT_NE(cairo_surface_status(failed), CAIRO_STATUS_SUCCESS);
  cairo_surface_t* none = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 10);
  cairo_surface_t* narrowA8 = cairo_image_surface_create(CAIRO_FORMAT_A8, 3, 10);  // under one word a row
  for (cairo_surface_t* s : {failed, none, narrowA8, static_cast<cairo_surface_t*>(nullptr)}) {
    SVG_NAtom::blur_image_surface(s, 10, 3);
    SVG_NAtom::embos_image_surface(s, 10, 5);
    SVG_NAtom::edge_image_surface(s, 10, 5);
    SVG_NAtom::Cairo_UnPreMultiply_data(s);
  }
  for (cairo_surface_t* s : {failed, none, narrowA8}) cairo_surface_destroy(s);
}

TEST(UnPremultiply, GivesStraightAlphaRoundedAndClearsTransparentPixels) {
  Surface s(5, 1);
  uint32_t* row = s.Row(0);
  row[0] = 0x80402000u;  // a 128: 64 -> 128, 32 -> 64, 0 -> 0
  row[1] = 0x00ffffffu;  // a 0: every byte 0
  row[2] = 0xff123456u;  // opaque: unchanged
  row[3] = 0x03010203u;  // a 3: (c x 255 + 1) / 3
  row[4] = 0x01000000u;
  cairo_surface_mark_dirty(s.get());
  SVG_NAtom::Cairo_UnPreMultiply_data(s.get());
  EXPECT_EQ(s.At(0, 0), 0x80804000u);
  EXPECT_EQ(s.At(1, 0), 0u);
  EXPECT_EQ(s.At(2, 0), 0xff123456u);
  EXPECT_EQ(s.At(3, 0), 0x0355aaffu);
  EXPECT_EQ(s.At(4, 0), 0x01000000u);
}

TEST(UnPremultiply, EveryAlphaAndChannelValueRoundsToNearest) {
  Surface s(256, 256);
  for (uint32_t a = 0; a < 256; ++a)
    for (uint32_t v = 0; v < 256; ++v) s.Row(static_cast<int>(a))[v] = a << 24 | v << 16 | (255 - v) << 8 | v / 2;
  cairo_surface_mark_dirty(s.get());
  SVG_NAtom::Cairo_UnPreMultiply_data(s.get());
  for (uint32_t a = 0; a < 256; ++a) {
    for (uint32_t v = 0; v < 256; ++v) {
      const auto straight = [a](uint32_t c) { return a ? std::min<uint32_t>((c * 255 + a / 2) / a, 255) : 0; };
      const uint32_t expected = a ? a << 24 | straight(v) << 16 | straight(255 - v) << 8 | straight(v / 2) : 0;
      ASSERT_EQ(s.At(static_cast<int>(v), static_cast<int>(a)), expected) << "alpha " << a << " value " << v;
    }
  }
}

}  // namespace

namespace {

// A two-dimensional pattern of premultiplied words, different in every row and column: each
// pixel's alpha and colour bytes (each at most the alpha) from a hash of its place.
void FillPattern(Surface& s) {
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) {
      uint32_t v = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u * 2246822519u;
      v ^= v >> 13;
      v *= 0x5bd1e995u;
      v ^= v >> 15;
      const uint32_t a = 40 + v % 216;
      const uint32_t r = (v >> 8) % (a + 1), g = (v >> 16) % (a + 1), b = (v >> 24) % (a + 1);
      s.Row(y)[x] = a << 24 | r << 16 | g << 8 | b;
    }
  cairo_surface_mark_dirty(s.get());
}

using Words = std::vector<std::vector<uint32_t>>;

Words WordsOf(const Surface& s) {
  Words w(static_cast<size_t>(s.Height()));
  for (int y = 0; y < s.Height(); ++y) w[static_cast<size_t>(y)].assign(s.Row(y), s.Row(y) + s.Width());
  return w;
}

uint32_t Byte(uint32_t word, int c) { return (word >> (8 * c)) & 0xffu; }

// The blur as its steps are written: the bell kernel over n taps, a horizontal pass that
// copies the columns strictly inside the band's frame, then a vertical pass that copies the
// rows from band to h - band - 1; taps outside the surface are left out but the total stays.
Words ReferenceBlur(const Words& src, int band, int radius) {
  const int h = static_cast<int>(src.size()), w = static_cast<int>(src[0].size());
  const int n = radius > 2 ? radius : 3, half = n / 2;
  std::vector<unsigned> k(static_cast<size_t>(n));
  unsigned total = 0;
  for (int i = 0; i < n; ++i) total += k[i] = static_cast<unsigned>(std::exp(-(i - half) * (i - half) / 30.0) * 80);
  auto pass = [&](const Words& in, bool horizontal) {
    Words out = in;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const bool copied = horizontal ? (band < x && x < w - band) : (band <= y && y < h - band);
        if (copied) continue;
        uint32_t word = 0;
        for (int c = 0; c < 4; ++c) {
          unsigned sum = 0;
          for (int i = 0; i < n; ++i) {
            const int sx = horizontal ? x - half + i : x, sy = horizontal ? y : y - half + i;
            if (sx >= 0 && sx < w && sy >= 0 && sy < h) sum += Byte(in[sy][sx], c) * k[i];
          }
          word |= (sum / total) << (8 * c);
        }
        out[y][x] = word;
      }
    return out;
  };
  return pass(pass(src, true), false);
}

// Emboss and edge as written: grey levels (R + G + B) / 3 of the 3 x 3 neighbourhood,
// d = trunc(amount x strength / 10) added to R, G and B of every inner pixel, clamped; the
// border transparent black.
template <class Amount>
Words ReferenceRelief(const Words& src, double strength, Amount amount) {
  const int h = static_cast<int>(src.size()), w = static_cast<int>(src[0].size());
  Words out(static_cast<size_t>(h), std::vector<uint32_t>(static_cast<size_t>(w), 0u));
  auto L = [&](int x, int y) { return (Byte(src[y][x], 0) + Byte(src[y][x], 1) + Byte(src[y][x], 2)) / 3.0; };
  for (int y = 1; y < h - 1; ++y)
    for (int x = 1; x < w - 1; ++x) {
      double n[3][3];
      for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) n[j][i] = L(x - 1 + i, y - 1 + j);
      const int d = static_cast<int>(amount(n) * strength / 10);
      uint32_t word = src[y][x] & 0xff000000u;
      for (int c = 0; c < 3; ++c)
        word |= static_cast<uint32_t>(std::clamp(static_cast<int>(Byte(src[y][x], c)) + d, 0, 255)) << (8 * c);
      out[y][x] = word;
    }
  return out;
}

double EmbossSum(const double (&n)[3][3]) { return -2 * n[0][0] - n[0][1] - n[1][0] + n[1][2] + n[2][1] + 2 * n[2][2]; }

double SobelMagnitude(const double (&n)[3][3]) {
  const double gx = -n[0][0] + n[0][2] - 2 * n[1][0] + 2 * n[1][2] - n[2][0] + n[2][2];
  const double gy = -n[0][0] - 2 * n[0][1] - n[0][2] + n[2][0] + 2 * n[2][1] + n[2][2];
  return std::sqrt(gx * gx + gy * gy);
}

void ExpectSameWords(const Surface& s, const Words& expected, const std::string& what) {
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x) ASSERT_EQ(s.At(x, y), expected[y][x]) << what << " at " << x << "," << y;
}

}  // namespace

TEST(Filters, BlurMatchesItsStepsOnATwoDimensionalPattern) {
  // Bands inside the surface show that the columns' frame is strict and the rows' is not.
  // clang-format off
  struct Case { int band, radius; } cases[] = {{0, 3}, {3, 3}, {5, 4}, {4, 9}, {8, 0}, {23, 5}, {30, 24}};
  // clang-format on
  for (const Case& c : cases) {
    Surface s(23, 17);
    FillPattern(s);
    const Words expected = ReferenceBlur(WordsOf(s), c.band, c.radius);
    SVG_NAtom::blur_image_surface(s.get(), c.band, c.radius);
    ExpectSameWords(s, expected, "band " + std::to_string(c.band) + " radius " + std::to_string(c.radius));
  }
}

TEST(Filters, EmbossAndEdgeMatchTheirKernelsOnATwoDimensionalPattern) {
  for (double strength : {1.0, -1.0, 0.35, 2.5}) {
    Surface emboss(19, 13), edge(19, 13);
    FillPattern(emboss);
    FillPattern(edge);
    const Words embossed = ReferenceRelief(WordsOf(emboss), strength, EmbossSum);
    const Words edged = ReferenceRelief(WordsOf(edge), strength, SobelMagnitude);
    SVG_NAtom::embos_image_surface(emboss.get(), 0, strength);
    SVG_NAtom::edge_image_surface(edge.get(), 0, strength);
    ExpectSameWords(emboss, embossed, "emboss " + std::to_string(strength));
    ExpectSameWords(edge, edged, "edge " + std::to_string(strength));
  }
}

TEST(BlurFilter, ABandBelowZeroCopiesEveryPixel) {
  for (int band : {-1, -7, INT_MIN + 1, INT_MIN}) {
    Surface s(23, 17);
    FillPattern(s);
    const Words before = WordsOf(s);
    SVG_NAtom::blur_image_surface(s.get(), band, 5);
    ExpectSameWords(s, before, "band " + std::to_string(band));
  }
}
