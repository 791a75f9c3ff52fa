// Blur, emboss and edge filters on premultiplied image surfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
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
