// Bitmaps, blits, fills, PNG files and text of the LICE stand-in. Every blit and fill here
// also runs under AddressSanitizer: nothing may touch a pixel outside its bitmap.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "AllocationWatch.h"
#include "lice.h"
#include "lice_text.h"

namespace {

// A bitmap whose pixel (x, y) holds a value naming its place: A 255, R x, G y, B tag.
std::unique_ptr<LICE_MemBitmap> Numbered(int w, int h, int tag) {
  // Sizes must stay below 256, since each coordinate has to fit an 8-bit channel. Every pixel is
  // opaque, so a blit that uses the source alpha at full weight equals a plain copy.
  auto bm = std::make_unique<LICE_MemBitmap>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) *LICE_PixelAt(bm.get(), x, y) = LICE_ARGB(255, x, y, tag);
  return bm;
}

// Compares every pixel of dest with what a blit of (w x h at srcx, srcy) to (dstx, dsty)
// should leave: copied pixels where both rectangles and both bitmaps overlap, the old value
// (0) elsewhere.
void ExpectBlit(LICE_IBitmap* dest, LICE_IBitmap* src, int dstx, int dsty, int srcx, int srcy, int w, int h) {
  for (int y = 0; y < dest->getHeight(); ++y) {
    for (int x = 0; x < dest->getWidth(); ++x) {
      // Widened because a case below has dstx -2000000000 and srcx 2000000000: column 0 then maps
      // to source column 4000000000, which no int holds.
      const long long sx = static_cast<long long>(x) - dstx + srcx, sy = static_cast<long long>(y) - dsty + srcy;
      const bool inside = x >= dstx && x < static_cast<long long>(dstx) + w && y >= dsty &&
                          y < static_cast<long long>(dsty) + h && sx >= 0 && sy >= 0 && sx < src->getWidth() &&
                          sy < src->getHeight();
      // The destination must have been cleared before the blit, since pixels outside the overlap
      // are expected to be 0. Reading through LICE_PixelAt makes the check hold for flipped and
      // padded bitmaps too.
      const LICE_pixel expected = inside ? *LICE_PixelAt(src, static_cast<int>(sx), static_cast<int>(sy)) : 0u;
      ASSERT_EQ(*LICE_PixelAt(dest, x, y), expected) << "at " << x << "," << y;
    }
  }
}

}  // namespace

TEST(LiceBitmap, OwnsClearedPixelsAndResizes) {
  LICE_SysBitmap bm(3, 2);
  EXPECT_EQ(bm.getWidth(), 3);
  EXPECT_EQ(bm.getHeight(), 2);
  // Three pixels wide but 16 per row, so two rows take the 32 words checked next.
  EXPECT_EQ(bm.getRowSpan(), 16) << "rows padded as the window system pads them";
  for (int i = 0; i < 32; ++i) EXPECT_EQ(bm.getBits()[i], 0u);
  // The return value tells whether the size changed, so asking for the present size gives false.
  EXPECT_FALSE(bm.resize(3, 2));
  EXPECT_TRUE(bm.resize(5, 4));
  EXPECT_EQ(bm.getWidth() * bm.getHeight(), 20);
  // A negative side leaves an empty bitmap without memory. That still counts as a change, and
  // asking for a pixel then gives null.
  EXPECT_TRUE(bm.resize(-1, 4));
  EXPECT_EQ(bm.getWidth(), 0);
  EXPECT_EQ(bm.getBits(), nullptr);
  EXPECT_EQ(LICE_PixelAt(&bm, 0, 0), nullptr);
}

TEST(LiceBitmap, TheSystemsBitmapPadsItsRowsAndClearsThemForANewWidth) {
  for (int w : {1, 15, 16, 17, 616, 1232}) {
    SCOPED_TRACE(w);
    LICE_SysBitmap bm(w, 3);
    EXPECT_EQ(bm.getWidth(), w);
    EXPECT_GT(bm.getRowSpan(), w) << "at least one spare pixel";
    EXPECT_LE(bm.getRowSpan(), w + 16);
    // Together the three bounds allow one span per width, the next multiple of 16 above it: 15
    // gives 16, 16 gives 32, 616 gives 624 and 1232 gives 1248.
    EXPECT_EQ(bm.getRowSpan() % 16, 0) << "rows start on 64-byte boundaries";
    // The last pixel of a row and the first of the next are a row span apart.
    EXPECT_EQ(LICE_PixelAt(&bm, 0, 1) - LICE_PixelAt(&bm, w - 1, 0), bm.getRowSpan() - w + 1);
  }
  // Another width in the same rows still clears them.
  LICE_SysBitmap bm(616, 2);
  // Widths 616 and 617 both need a span of 624, so the memory could serve again as it is. A pixel
  // left over from the old picture would show if resize did not clear it.
  const int span = bm.getRowSpan();
  *LICE_PixelAt(&bm, 600, 1) = LICE_ARGB(255, 1, 2, 3);
  EXPECT_TRUE(bm.resize(617, 2));
  EXPECT_EQ(bm.getRowSpan(), span);
  EXPECT_EQ(*LICE_PixelAt(&bm, 600, 1), 0u);
  EXPECT_FALSE(bm.resize(617, 2));
}

TEST(LiceBitmap, PixelBytesAreAlphaRedGreenBlue) {
  LICE_MemBitmap bm(1, 1);
  *bm.getBits() = LICE_ARGB(1, 2, 3, 4);
  unsigned char bytes[4];
  // Copied out as bytes because the order in memory is what counts here, whatever order the
  // channels have inside the word.
  std::memcpy(bytes, bm.getBits(), 4);
  EXPECT_EQ(bytes[0], 1);
  EXPECT_EQ(bytes[1], 2);
  EXPECT_EQ(bytes[2], 3);
  EXPECT_EQ(bytes[3], 4);
  EXPECT_EQ(LICE_GETA(*bm.getBits()), 1);
  EXPECT_EQ(LICE_GETB(*bm.getBits()), 4);
}

TEST(LiceBitmap, WrapperWithSpanAndFlippedRows) {
  // Three rows of four pixels, of which the bitmaps use three; the fourth is slack. Both wrappers
  // look at the same memory, so each write can be checked in the vector.
  std::vector<LICE_pixel> pixels(4 * 3, 0);
  LICE_WrapperBitmap top(pixels.data(), 3, 3, 4, false);
  LICE_WrapperBitmap flipped(pixels.data(), 3, 3, 4, true);
  *LICE_PixelAt(&top, 2, 0) = 7;
  EXPECT_EQ(pixels[2], 7u);
  *LICE_PixelAt(&flipped, 1, 0) = 9;
  // Row 0 of the flipped view is memory row 2, so pixel (1, 0) sits at 2 * 4 + 1 = 9.
  EXPECT_EQ(pixels[2 * 4 + 1], 9u) << "row 0 of a flipped bitmap is the last in memory";
  // The memory belongs to the vector, so a wrapper refuses another size.
  EXPECT_FALSE(top.resize(5, 5));
  EXPECT_EQ(LICE_PixelAt(&top, 3, 0), nullptr) << "the span's slack is no pixel";
}

TEST(LiceBlit, CopiesClipToBothBitmaps) {
  auto src = Numbered(6, 5, 1);
  // clang-format off
  struct Case { int dstx, dsty, srcx, srcy, w, h; const char* what; } cases[] = {
      {1, 1, 0, 0, 6, 5, "past the destination's right and bottom edges"},
      {-2, -3, 0, 0, 6, 5, "negative destination"},
      {0, 0, -2, -1, 6, 5, "negative source"},
      {2, 1, 3, 2, 10, 10, "past the source's edges"},
      {-1, 0, 4, -2, 3, 4, "both negative"},
      {0, 0, 6, 0, 2, 2, "source starting at its right edge"},
      {7, 0, 0, 0, 2, 2, "destination beyond its right edge"},
      {0, 0, 0, 0, 0, 3, "no width"},
      {0, 0, 0, 0, -4, -4, "negative size"},
      {-2000000000, 0, 2000000000, 0, 2100000000, 3, "offsets near the int limits"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh bitmap for each case, since ExpectBlit takes uncopied pixels to be 0. For instance,
    // from (3, 2) the 6 x 5 source has 3 x 3 pixels left, which land on columns 2 to 4 and rows 1
    // to 3.
    LICE_MemBitmap dest(7, 4);
    LICE_Blit(&dest, src.get(), c.dstx, c.dsty, c.srcx, c.srcy, c.w, c.h, 1.0f, LICE_BLIT_MODE_COPY);
    // The blit gets the raw sizes, while the model gets negative ones as 0: a negative size must
    // copy nothing and not mirror the picture.
    ExpectBlit(&dest, src.get(), c.dstx, c.dsty, c.srcx, c.srcy, std::max(c.w, 0), std::max(c.h, 0));
  }
}

TEST(LiceBlit, IntoAndFromWrappedAndFlippedBitmaps) {
  auto src = Numbered(4, 4, 2);
  std::vector<LICE_pixel> pixels(5 * 4, 0);
  LICE_WrapperBitmap flipped(pixels.data(), 4, 4, 5, true);
  // The source column at -1 is cut off, so destination (0, 1) receives source (1, 0).
  LICE_Blit(&flipped, src.get(), -1, 1, 0, 0, 4, 4, 1.0f, LICE_BLIT_USE_ALPHA);
  ExpectBlit(&flipped, src.get(), -1, 1, 0, 0, 4, 4);
  for (int y = 0; y < 4; ++y) EXPECT_EQ(pixels[y * 5 + 4], 0u) << "the span's slack stays untouched";
  LICE_MemBitmap back(4, 4);
  // Reads back out of the flipped view, so the row order is tried on the source side as well.
  LICE_Blit(&back, &flipped, 0, 0, 0, 0, 4, 4, 1.0f, 0);
  ExpectBlit(&back, &flipped, 0, 0, 0, 0, 4, 4);
}

TEST(LiceBlit, SourceAlphaAtTheWeightsTheEditorUses) {
  // Opaque white, half-transparent white and transparent pixels onto opaque black.
  LICE_MemBitmap src(3, 1);
  src.getBits()[0] = LICE_ARGB(255, 255, 255, 255);
  src.getBits()[1] = LICE_ARGB(128, 255, 255, 255);
  src.getBits()[2] = LICE_ARGB(0, 255, 255, 255);
  // clang-format off
  struct Case { float weight; int red[3]; } cases[] = {
      {1.0f, {255, 128, 0}},
      {0.25f, {64, 32, 0}},
  };
  // clang-format on
  for (const Case& c : cases) {
    LICE_MemBitmap dest(3, 1);
    // The blend starts from opaque black, so each result is simply 255 times the source alpha
    // times the weight: 255 x 128 / 255 x 0.25 = 32.
    LICE_FillRect(&dest, 0, 0, 3, 1, LICE_ARGB(255, 0, 0, 0), 1.0f, 0);
    LICE_Blit(&dest, &src, 0, 0, 0, 0, 3, 1, c.weight, LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA);
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(LICE_GETR(dest.getBits()[i]), c.red[i], 1) << "weight " << c.weight << " pixel " << i;
      EXPECT_EQ(LICE_GETA(dest.getBits()[i]), 255) << "an opaque destination stays opaque";
    }
  }
  // Onto a transparent destination the alpha grows as one layer over another.
  LICE_MemBitmap clear(1, 1);
  // Starts at source column 1, the half-transparent pixel. With nothing beneath it, its alpha of
  // 128 is the result.
  LICE_Blit(&clear, &src, 0, 0, 1, 0, 1, 1, 1.0f, LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA);
  EXPECT_NEAR(LICE_GETA(clear.getBits()[0]), 128, 1);
}

TEST(LiceBlit, OtherModesByTheirDescription) {
  // At weight 0.5 the copy lies half way between the two: blue (40 + 255) / 2 = 148 and alpha (255
  // + 128) / 2 = 192, rounded. Adding by the source alpha brings in 128 / 255 of each channel: red
  // 100 + 50 = 150, blue 40 + 128 = 168.
  const LICE_pixel under = LICE_ARGB(255, 100, 200, 40);
  const LICE_pixel over = LICE_ARGB(128, 100, 100, 255);
  // clang-format off
  struct Case { int mode; float weight; int r, g, b, a; const char* what; } cases[] = {
      {LICE_BLIT_MODE_COPY, 1.0f, 100, 100, 255, 128, "copy ignores the source alpha, alpha and all"},
      {LICE_BLIT_MODE_COPY, 0.5f, 100, 150, 148, 192, "copy weighed by the call's alpha"},
      {LICE_BLIT_MODE_ADD | LICE_BLIT_USE_ALPHA, 1.0f, 150, 250, 168, 255, "add, weighed by the source alpha"},
      {LICE_BLIT_MODE_ADD, 1.0f, 200, 255, 255, 255, "add without alpha saturates"},
      // Dodge: d / (1 - s) = 100 x 256 / 156 = 164, 200 x 256 / 156 = 328 -> 255, 40 x 256 / 1 -> 255,
      // then half way there by the source alpha.
      {LICE_BLIT_MODE_DODGE | LICE_BLIT_USE_ALPHA, 1.0f, 132, 228, 148, 255, "colour dodge"},
  };
  // clang-format on
  for (const Case& c : cases) {
    LICE_MemBitmap dest(1, 1), src(1, 1);
    *dest.getBits() = under;
    *src.getBits() = over;
    LICE_Blit(&dest, &src, 0, 0, 0, 0, 1, 1, c.weight, c.mode);
    const LICE_pixel p = *dest.getBits();
    EXPECT_NEAR(LICE_GETR(p), c.r, 1) << c.what;
    EXPECT_NEAR(LICE_GETG(p), c.g, 1) << c.what;
    EXPECT_NEAR(LICE_GETB(p), c.b, 1) << c.what;
    EXPECT_NEAR(LICE_GETA(p), c.a, 1) << c.what;
  }
  LICE_MemBitmap dest(1, 1), src(1, 1);
  *dest.getBits() = under;
  *src.getBits() = over;
  // A weight of zero, below zero or not a number must count as nothing to draw. NaN fails every
  // comparison, so a test for weight <= 0 alone would let it through.
  for (float weight : {0.0f, -1.0f, std::nanf("")}) {
    LICE_Blit(&dest, &src, 0, 0, 0, 0, 1, 1, weight, LICE_BLIT_MODE_COPY);
    EXPECT_EQ(*dest.getBits(), under) << "weight " << weight << " leaves the destination";
  }
  // A null source or destination makes the call do nothing.
  LICE_Blit(&dest, nullptr, 0, 0, 0, 0, 1, 1, 1.0f, 0);
  LICE_Blit(nullptr, &src, 0, 0, 0, 0, 1, 1, 1.0f, 0);
  EXPECT_EQ(*dest.getBits(), under);
}

// Blits and fills take shortcuts over whole rows; LICE_PutPixel combines one pixel by the
// general formula. Both must agree for every source alpha, over destinations of every alpha.
TEST(LiceBlit, RowsMatchThePixelByPixelFormula) {
  // One column for each value of an 8-bit alpha, so the index can serve as the alpha.
  constexpr int kN = 256;
  // Row 0 holds every alpha, row 1 runs of transparent, opaque and partial pixels.
  LICE_MemBitmap src(kN, 2), under(kN, 1), one(1, 1);
  // Each entry covers 32 pixels. The two neighbouring 255s make a run of 64 opaque pixels, and the
  // changes between runs fall inside the row, where a shortcut has to stop and another begin.
  const int runs[] = {0, 255, 0, 128, 255, 255, 1, 0};
  for (int i = 0; i < kN; ++i) {
    src.getBits()[i] = LICE_ARGB(i, (i * 7) & 255, 255 - i, (i * 13 + 5) & 255);
    src.getBits()[kN + i] = LICE_ARGB(runs[i / 32], i, (i * 5) & 255, 255 - i);
    // 37 is odd, so i * 37 & 255 passes through all 256 alphas in a scattered order, and the
    // destination alpha does not simply follow the source alpha. Blue stays between 73 and 200.
    under.getBits()[i] = LICE_ARGB((i * 37) & 255, (i * 11) & 255, (i * 3 + 1) & 255, 200 - (i & 127));
  }
  const int modes[] = {LICE_BLIT_MODE_COPY, LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA, LICE_BLIT_MODE_ADD,
                       LICE_BLIT_MODE_ADD | LICE_BLIT_USE_ALPHA, LICE_BLIT_MODE_DODGE | LICE_BLIT_USE_ALPHA};
  // 0.004 and 0.998 lie close to nothing and to full weight, where rounding matters most. 1.5 goes
  // beyond full weight, where both ways must still agree.
  const float weights[] = {0.0f, 0.004f, 0.1f, 0.25f, 0.5f, 0.75f, 0.998f, 1.0f, 1.5f};
  for (int mode : modes) {
    for (float weight : weights) {
      for (int y = 0; y < 2; ++y) {
        LICE_MemBitmap blit(kN, 1);
        std::memcpy(blit.getBits(), under.getBits(), kN * sizeof(LICE_pixel));
        LICE_Blit(&blit, &src, 0, 0, 0, y, kN, 1, weight, mode);
        for (int i = 0; i < kN; ++i) {
          *one.getBits() = under.getBits()[i];
          // The single pixel is reset to the old destination value before each call, because
          // LICE_PutPixel blends into what is there.
          LICE_PutPixel(&one, 0, 0, src.getBits()[y * kN + i], weight, mode);
          ASSERT_EQ(blit.getBits()[i], *one.getBits())
              << "blit mode " << mode << " weight " << weight << " row " << y << " pixel " << i;
        }
      }
      // A fill with each alpha of the colour.
      for (int a = 0; a < kN; ++a) {
        // The alpha is the lowest byte of the word on a little-endian machine, so the mask swaps
        // it and leaves red, green and blue alone.
        const LICE_pixel color = (src.getBits()[a] & ~0xffu) | static_cast<LICE_pixel>(a);
        LICE_MemBitmap fill(kN, 1);
        std::memcpy(fill.getBits(), under.getBits(), kN * sizeof(LICE_pixel));
        LICE_FillRect(&fill, 0, 0, kN, 1, color, weight, mode);
        for (int i = 0; i < kN; ++i) {
          *one.getBits() = under.getBits()[i];
          LICE_PutPixel(&one, 0, 0, color, weight, mode);
          // An assertion ends the test at the first mismatch. Otherwise one wrong formula could
          // report up to 5 x 9 x 256 x 256 = 2949120 pixels.
          ASSERT_EQ(fill.getBits()[i], *one.getBits())
              << "fill mode " << mode << " weight " << weight << " alpha " << a << " over " << i;
        }
      }
    }
  }
}

TEST(LiceFillRect, ClipsToItsBitmap) {
  // clang-format off
  struct Case { int x, y, w, h; } cases[] = {
      {-3, -2, 5, 4}, {4, 2, 10, 10}, {-100, 1, 300, 1}, {6, 0, 3, 3}, {0, 4, 3, 3}, {2, 1, 0, 2},
      {-2000000000, -2000000000, 2100000000, 2100000000},
  };
  // clang-format on
  const LICE_pixel red = LICE_ARGB(255, 255, 0, 0);
  for (const Case& c : cases) {
    LICE_MemBitmap bm(6, 4);
    LICE_FillRect(&bm, c.x, c.y, c.w, c.h, red, 1.0f, LICE_BLIT_MODE_COPY | LICE_BLIT_USE_ALPHA);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 6; ++x) {
        // The edges are half-open: a rectangle at x = 4 with width 10 covers columns 4 and 5 of
        // the six. The last case ends at 100000000 in both directions and so fills the whole
        // bitmap.
        const bool inside = static_cast<long long>(x) >= c.x && x < static_cast<long long>(c.x) + c.w &&
                            static_cast<long long>(y) >= c.y && y < static_cast<long long>(c.y) + c.h;
        ASSERT_EQ(*LICE_PixelAt(&bm, x, y), inside ? red : 0u) << c.x << "," << c.y << " at " << x << "," << y;
      }
  }
  // Null bitmaps are ignored, as are the single pixels beyond the edges below.
  LICE_FillRect(nullptr, 0, 0, 1, 1, red, 1.0f, 0);
  LICE_PutPixel(nullptr, 0, 0, red, 1.0f, 0);
  LICE_MemBitmap bm(2, 2);
  LICE_PutPixel(&bm, 2, 0, red, 1.0f, 0);
  LICE_PutPixel(&bm, -1, 0, red, 1.0f, 0);
  LICE_PutPixel(&bm, 1, 1, red, 1.0f, 0);
  EXPECT_EQ(bm.getBits()[0], 0u);
  // Index 3 is pixel (1, 1), as the rows of this bitmap follow each other without padding.
  EXPECT_EQ(bm.getBits()[3], red);
}

TEST(LicePNG, WritesAndReadsBackTheSamePixels) {
  // The process id keeps test runs at the same time from writing to each other's file.
  const std::string path = (std::filesystem::temp_directory_path() / ("lice-" + std::to_string(getpid()) + ".png"));
  auto picture = Numbered(9, 7, 200);
  *LICE_PixelAt(picture.get(), 3, 3) = LICE_ARGB(10, 20, 30, 40);
  ASSERT_TRUE(LICE_WritePNG(path.c_str(), picture.get()));
  // Without a bitmap to fill, the loader makes one and the caller has to delete it.
  std::unique_ptr<LICE_IBitmap> back(LICE_LoadPNG(path.c_str()));
  ASSERT_NE(back, nullptr);
  ASSERT_EQ(back->getWidth(), 9);
  ASSERT_EQ(back->getHeight(), 7);
  for (int y = 0; y < 7; ++y)
    for (int x = 0; x < 9; ++x) ASSERT_EQ(*LICE_PixelAt(back.get(), x, y), *LICE_PixelAt(picture.get(), x, y));
  LICE_MemBitmap into;
  // Given a bitmap, the loader resizes and fills it and returns the same pointer, so nothing new
  // is there to delete.
  EXPECT_EQ(LICE_LoadPNG(path.c_str(), &into), &into);
  EXPECT_EQ(into.getWidth(), 9);
  std::filesystem::remove(path);
  EXPECT_EQ(LICE_LoadPNG(path.c_str()), nullptr) << "a missing file";
  EXPECT_FALSE(LICE_WritePNG("/nonexistent-folder/x.png", picture.get()));
  LICE_MemBitmap empty;
  // A bitmap without pixels cannot be written, and the call reports that.
  EXPECT_FALSE(LICE_WritePNG(path.c_str(), &empty));
}

namespace {

// Ink of a colour other than the background inside and outside a rectangle.
struct Ink {
  int inside = 0;
  int outside = 0;
  // The bounds start inverted and take in ink on both sides of the rectangle. Without ink minX
  // stays above maxX.
  int minX = 1 << 30, maxX = -1, minY = 1 << 30, maxY = -1;
};

Ink InkOf(LICE_IBitmap* bm, const RECT& r) {
  Ink ink;
  for (int y = 0; y < bm->getHeight(); ++y)
    for (int x = 0; x < bm->getWidth(); ++x) {
      // Any word other than 0 counts as ink, so the bitmap must start cleared. Opaque black text
      // counts too, because its alpha is 255.
      if (*LICE_PixelAt(bm, x, y) == 0u) continue;
      // The right and bottom edges are outside, as usual for a RECT.
      const bool in = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
      (in ? ink.inside : ink.outside)++;
      ink.minX = std::min(ink.minX, x);
      ink.maxX = std::max(ink.maxX, x);
      ink.minY = std::min(ink.minY, y);
      ink.maxY = std::max(ink.maxY, y);
    }
  return ink;
}

}  // namespace

TEST(LiceText, MeasuresAndPlacesALineOfText) {
  LICE_CachedFont font;
  HFONT hf = CreateFont(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, DEFAULT_QUALITY, 0, "Verdana");
  ASSERT_NE(hf, nullptr) << "fontconfig finds a face for any family";
  // With this flag the cached font deletes the handle, so the test must not.
  font.SetFromHFont(hf, LICE_FONT_FLAG_OWNS_HFONT);
  EXPECT_EQ(font.GetLineHeight(), 20) << "a positive height is the cell height";
  font.SetTextColor(LICE_ARGB(255, 0, 0, 0));

  // Measuring needs no bitmap. It keeps left and top and sets the other two edges from them: 7 +
  // 20 gives the bottom of 27.
  RECT measure = {5, 7, 0, 0};
  EXPECT_EQ(font.DrawText(nullptr, "Level", -1, &measure, LICE_DT_MEASURE), 20);
  const int width = measure.right - 5;
  EXPECT_GT(width, 20);
  EXPECT_LT(width, 80);
  EXPECT_EQ(measure.bottom, 27);
  RECT part = {0, 0, 0, 0};
  font.DrawText(nullptr, "Level", 2, &part, LICE_DT_MEASURE);
  EXPECT_LT(part.right, width) << "a count takes the first characters";

  // clang-format off
  struct Case { unsigned int flags; const char* what; } cases[] = {
      {0, "left top"}, {LICE_DT_CENTER | LICE_DT_VCENTER, "centred"}, {LICE_DT_RIGHT | LICE_DT_BOTTOM, "right bottom"},
  };
  // clang-format on
  const RECT box = {20, 10, 180, 70};
  // The expected places follow from the box: its centre is ((20 + 180) / 2, (10 + 70) / 2) = (100,
  // 40), and its last column and row are 179 and 69. The vertical tolerance is wider because the
  // letters do not fill the height of the cell.
  for (const Case& c : cases) {
    LICE_MemBitmap bm(200, 80);
    RECT r = box;
    font.DrawText(&bm, "Level", -1, &r, c.flags);
    const Ink ink = InkOf(&bm, box);
    EXPECT_GT(ink.inside, 30) << c.what;
    EXPECT_EQ(ink.outside, 0) << c.what;
    if (c.flags & LICE_DT_CENTER) {
      EXPECT_NEAR((ink.minX + ink.maxX) / 2.0, 100.0, 3.0) << c.what;
      EXPECT_NEAR((ink.minY + ink.maxY) / 2.0, 40.0, 6.0) << c.what;
    } else if (c.flags & LICE_DT_RIGHT) {
      EXPECT_NEAR(ink.maxX, 179, 3) << c.what;
      EXPECT_NEAR(ink.maxY, 69, 6) << c.what;
    } else {
      EXPECT_NEAR(ink.minX, 20, 3) << c.what;
      EXPECT_NEAR(ink.minY, 10, 6) << c.what;
    }
  }
}

TEST(LiceText, HeightsAtTheIntLimitsMakeFontsOfTheLargestSize) {
  // clang-format off
  struct Case { int height; } cases[] = {{INT_MAX}, {INT_MIN}, {-INT_MAX}, {LICE_MAX_BITMAP_SIDE * 4}, {-100000}};
  // clang-format on
  for (const Case& c : cases) {
    LICE_CachedFont font;
    HFONT hf = CreateFont(c.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, DEFAULT_QUALITY, 0, "Verdana");
    ASSERT_NE(hf, nullptr) << c.height;
    font.SetFromHFont(hf, LICE_FONT_FLAG_OWNS_HFONT);
    // The line height is checked against a range because the size is cut down to a limit while the
    // face decides the exact height.
    EXPECT_GT(font.GetLineHeight(), LICE_MAX_BITMAP_SIDE / 2) << c.height;
    EXPECT_LE(font.GetLineHeight(), LICE_MAX_BITMAP_SIDE * 2) << c.height;
    RECT measure = {0, 0, 0, 0};
    font.DrawText(nullptr, "Level Level Level", -1, &measure, LICE_DT_MEASURE);
    // A width that overflowed could come out negative or small, so the text has to measure wider
    // than the longest bitmap.
    EXPECT_GT(measure.right, LICE_MAX_BITMAP_SIDE) << c.height << ": measured, not wrapped round";
  }
}

TEST(LiceText, ClipsToTheRectangleUnlessToldNotTo) {
  LICE_CachedFont font;
  font.SetFromHFont(CreateFont(24, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, ANTIALIASED_QUALITY, 0, "DejaVu Sans"),
                    LICE_FONT_FLAG_OWNS_HFONT);
  font.SetTextColor(LICE_ARGB(255, 255, 255, 255));
  // 20 x 10 pixels for text 24 high, so it overflows to the right and at the bottom, and clipping
  // has something to cut.
  const RECT narrow = {10, 10, 30, 20};
  LICE_MemBitmap clipped(100, 40);
  RECT r = narrow;
  font.DrawText(&clipped, "Wide text", -1, &r, 0);
  EXPECT_EQ(InkOf(&clipped, narrow).outside, 0);
  EXPECT_GT(InkOf(&clipped, narrow).inside, 0);
  LICE_MemBitmap free(100, 40);
  // The rectangle is handed over by pointer, so it is set again before the second call.
  r = narrow;
  font.DrawText(&free, "Wide text", -1, &r, LICE_DT_NOCLIP);
  EXPECT_GT(InkOf(&free, narrow).outside, 0);
  // Unclipped text at the bitmap's edges stays inside the bitmap.
  LICE_MemBitmap tiny(6, 5);
  // The text starts left of and above the bitmap and runs past its right edge. There is no
  // expectation after the call: a write outside the 6 x 5 pixels is for AddressSanitizer to catch.
  RECT edge = {-8, -6, 4, 3};
  font.DrawText(&tiny, "Wide text", -1, &edge, LICE_DT_NOCLIP);
}

TEST(LiceText, ColourAlphaOnlyWhenAsked) {
  LICE_CachedFont font;
  // Without antialiasing each pixel is either covered or not, so the brightest red shows the
  // blending weight and not a partly covered edge.
  font.SetFromHFont(CreateFont(40, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, NONANTIALIASED_QUALITY, 0, "DejaVu Sans"),
                    LICE_FONT_FLAG_OWNS_HFONT);
  font.SetTextColor(LICE_ARGB(64, 255, 0, 0));
  const LICE_pixel black = LICE_ARGB(255, 0, 0, 0);
  int reds[2] = {0, 0};
  for (int asked = 0; asked < 2; ++asked) {
    LICE_MemBitmap bm(60, 50);
    LICE_FillRect(&bm, 0, 0, 60, 50, black, 1.0f, 0);
    RECT r = {0, 0, 60, 50};
    font.DrawText(&bm, "I", -1, &r, LICE_DT_CENTER | LICE_DT_VCENTER | (asked ? LICE_DT_USEFGALPHA : 0));
    // The strongest red anywhere belongs to a fully covered pixel. Over black that is 255 for an
    // opaque colour and 255 x 64 / 255 = 64 when the alpha counts.
    for (int i = 0; i < 60 * 50; ++i) reds[asked] = std::max(reds[asked], LICE_GETR(bm.getBits()[i]));
  }
  EXPECT_EQ(reds[0], 255) << "without the flag the colour is opaque";
  EXPECT_NEAR(reds[1], 64, 1) << "with it the text is weighed by the colour's alpha";
}

TEST(SwellFont, RecordsRequestsAndTakesScriptedAnswers) {
  // The record of requests is shared by the whole program, so what other tests asked for has to go
  // before counting.
  SWELL_ClearFontRequests();
  // The first function may answer with a line height, or with nullopt to leave it to the font. The
  // second refuses a font by its face, which makes CreateFont return null.
  SWELL_SetFontScript(
      {[](const SWELL_FontRequest& r) { return r.height == 11 ? std::optional<int>(13) : std::nullopt; },
       [](const SWELL_FontRequest& r) { return std::strcmp(r.face, "Refused") == 0; }});
  HFONT scripted = CreateFont(11, 0, 900, 900, FW_BOLD, 1, 0, 0, 0, 0, 0, NONANTIALIASED_QUALITY, 0, "Any");
  EXPECT_EQ(CreateFont(11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Refused"), nullptr);
  EXPECT_EQ(CreateFont(11, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, nullptr), nullptr);
  // The script is shared too and is removed so that it cannot affect later fonts. The font made
  // under it keeps its scripted height of 13, as read below.
  SWELL_SetFontScript({});
  LICE_CachedFont font;
  font.SetFromHFont(scripted, LICE_FONT_FLAG_OWNS_HFONT);
  EXPECT_EQ(font.GetLineHeight(), 13);
  const auto requests = SWELL_FontRequests();
  // Requests that yielded no font are recorded as well: the scripted one, the refused one and the
  // one without a face.
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].height, 11);
  EXPECT_EQ(requests[0].escapement, 900);
  EXPECT_EQ(requests[0].weight, FW_BOLD);
  EXPECT_TRUE(requests[0].italic);
  EXPECT_EQ(requests[0].quality, NONANTIALIASED_QUALITY);
  EXPECT_STREQ(requests[0].face, "Any");

  // A font given without ownership is left to its maker.
  HFONT kept = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, "Any");
  {
    // The borrower is destroyed at the end of this block without deleting the handle, so
    // DeleteObject below is the one release.
    LICE_CachedFont borrower;
    borrower.SetFromHFont(kept);
    // A character height leaves out the extra space of the cell, so the line comes out higher than
    // the 12 asked for.
    EXPECT_GT(borrower.GetLineHeight(), 12) << "a negative height is the character height";
  }
  DeleteObject(kept);
  LICE_CachedFont none;
  // Without a font the height is 0, and measuring gives 0 too.
  EXPECT_EQ(none.GetLineHeight(), 0);
  RECT r = {0, 0, 10, 10};
  EXPECT_EQ(none.DrawText(nullptr, "x", -1, &r, LICE_DT_MEASURE), 0);
}

namespace {

// A PNG file of a signature, a header claiming w x h 8-bit RGBA pixels, a short data chunk
// and the end chunk: 69 bytes.
std::vector<unsigned char> PngClaiming(uint32_t w, uint32_t h) {
  std::vector<unsigned char> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // Appends one chunk: length, type, data and checksum. The length counts the data alone while the
  // checksum covers type and data. The sizes add up to 8 for the signature, 12 + 13 for the
  // header, 12 + 12 for the data and 12 for the end, 69 bytes in all.
  auto chunk = [&file](const char* type, std::vector<unsigned char> data) {
    std::vector<unsigned char> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    uint32_t crc = 0xffffffffu;
    for (unsigned char byte : body) {
      crc ^= byte;
      // The CRC-32 that PNG prescribes, one bit at a time. 0u - (crc & 1u) is all ones when the
      // lowest bit is set and 0 otherwise, so the polynomial is applied just when a one is shifted
      // out.
      for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    crc ^= 0xffffffffu;
    const uint32_t n = static_cast<uint32_t>(data.size());
    // PNG stores its numbers with the highest byte first, so they are taken apart by shifts and do
    // not depend on the machine's byte order.
    file.insert(file.end(), {uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)});
    file.insert(file.end(), body.begin(), body.end());
    file.insert(file.end(), {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)});
  };
  chunk("IHDR", {uint8_t(w >> 24), uint8_t(w >> 16), uint8_t(w >> 8), uint8_t(w), uint8_t(h >> 24), uint8_t(h >> 16),
                 uint8_t(h >> 8), uint8_t(h), 8, 6, 0, 0, 0});
  chunk("IDAT", {0x78, 0x9c, 0x63, 0x60, 0x00, 0x00, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00});
  chunk("IEND", {});
  return file;
}

}  // namespace

TEST(LiceBitmap, SizesBeyondTheLimitOrWithoutMemoryAreRefusedAndChangeNothing) {
  // clang-format off
  struct Case { int w, h; } cases[] = {
      {100000, 100000}, {LICE_MAX_BITMAP_SIDE + 1, 1}, {1, LICE_MAX_BITMAP_SIDE + 1}, {INT_MAX, INT_MAX},
  };
  // clang-format on
  for (const Case& c : cases) {
    auto bm = Numbered(4, 3, 7);
    const LICE_pixel* bits = bm->getBits();
    // False also stands for an unchanged size, so a caller who needs to know whether the new size
    // was taken has to look at the width and height.
    EXPECT_FALSE(bm->resize(c.w, c.h)) << c.w << " x " << c.h;
    EXPECT_EQ(bm->getWidth(), 4);
    EXPECT_EQ(bm->getHeight(), 3);
    // The same address and the same pixels show that the old memory is given up no earlier than
    // the new size is accepted.
    EXPECT_EQ(bm->getBits(), bits);
    EXPECT_EQ(*LICE_PixelAt(bm.get(), 3, 2), LICE_ARGB(255, 3, 2, 7)) << "the pixels stay";
    LICE_SysBitmap made(c.w, c.h);
    EXPECT_EQ(made.getWidth(), 0) << "a new bitmap of a refused size stays empty";
    EXPECT_EQ(made.getBits(), nullptr);
  }
  LICE_MemBitmap longest(1, 1);
  EXPECT_TRUE(longest.resize(LICE_MAX_BITMAP_SIDE, 1)) << "the limit itself is taken";
  EXPECT_EQ(longest.getWidth(), LICE_MAX_BITMAP_SIDE);

  // Skipping leaves the test at once, so this part comes after the size checks, which need no
  // failing allocation.
  if (!FailingAllocation::Available()) GTEST_SKIP() << "no allocation can be made to fail here";
  auto bm = Numbered(4, 3, 9);
  const LICE_pixel* bits = bm->getBits();
  // Armed after Numbered has its memory, so that the failure falls on the resize. 8 x 8 is well
  // within the limit, which leaves the lack of memory as the reason for the refusal.
  FailingAllocation fail(0);
  EXPECT_FALSE(bm->resize(8, 8)) << "memory ran out";
  EXPECT_TRUE(fail.Failed());
  EXPECT_EQ(bm->getWidth(), 4);
  EXPECT_EQ(bm->getBits(), bits);
  EXPECT_EQ(*LICE_PixelAt(bm.get(), 1, 1), LICE_ARGB(255, 1, 1, 9));
}

TEST(LicePNG, AHeaderClaimingAPictureBeyondTheLimitIsRefused) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("lice-huge-" + std::to_string(getpid()) + ".png"));
  // At four bytes a pixel the header asks for 40000000000 bytes, while the file itself is tiny.
  // The loader has to judge the size from the header before it allocates.
  const std::vector<unsigned char> bytes = PngClaiming(100000, 100000);
  // Checks the builder itself, so that a malformed file is not mistaken for a refused size.
  ASSERT_EQ(bytes.size(), 69u);
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  EXPECT_EQ(LICE_LoadPNG(path.c_str()), nullptr);
  // Filled beforehand, so a loader that resized or cleared the bitmap before refusing would be
  // noticed.
  auto into = Numbered(5, 4, 3);
  EXPECT_EQ(LICE_LoadPNG(path.c_str(), into.get()), nullptr);
  EXPECT_EQ(into->getWidth(), 5) << "the bitmap handed in stays as it was";
  EXPECT_EQ(*LICE_PixelAt(into.get(), 4, 3), LICE_ARGB(255, 4, 3, 3));
  std::filesystem::remove(path);
}

TEST(LiceText, RectanglesNearTheIntLimitsPlaceAndMeasureWithoutWrappingRound) {
  LICE_CachedFont font;
  font.SetFromHFont(CreateFont(20, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, ANTIALIASED_QUALITY, 0, "DejaVu Sans"),
                    LICE_FONT_FLAG_OWNS_HFONT);
  font.SetTextColor(LICE_ARGB(255, 255, 255, 255));
  // Only 5 units are left up to the limit, while the text is wider than that and 20 high. Both
  // sums must stop at INT_MAX, as a wrapped edge would lie far to the left of the start.
  RECT measure = {INT_MAX - 5, INT_MAX - 5, 0, 0};
  font.DrawText(nullptr, "Level", -1, &measure, LICE_DT_MEASURE);
  EXPECT_EQ(measure.right, INT_MAX) << "the extent stops at the limit";
  EXPECT_EQ(measure.bottom, INT_MAX);

  // Centred on the whole int range, the text sits about x = 0 and y = 0: its right and lower
  // halves show at the top left.
  LICE_MemBitmap bm(100, 40);
  // The width of this rectangle is 4294967295, too large for an int, so centring has to be worked
  // out in a wider type.
  RECT all = {INT_MIN, INT_MIN, INT_MAX, INT_MAX};
  font.DrawText(&bm, "Level", -1, &all, LICE_DT_CENTER | LICE_DT_VCENTER);
  const Ink ink = InkOf(&bm, RECT{0, 0, 100, 40});
  EXPECT_GT(ink.inside, 0);
  EXPECT_EQ(ink.minX, 0);
  EXPECT_LT(ink.maxX, 40);
  // About half of the 20-pixel line lies below y = 0, so ink is expected in roughly the first ten
  // rows.
  EXPECT_LT(ink.maxY, 12);
  // Right and bottom at the lower limit: nothing lands in the bitmap.
  LICE_MemBitmap none(100, 40);
  RECT low = {INT_MIN, INT_MIN, INT_MIN + 10, INT_MIN + 10};
  // The text's left and top edges would lie below INT_MIN, and wrapping round could carry them to
  // large positive values. LICE_DT_NOCLIP matters here: clipping to the rectangle would keep the
  // bitmap blank wherever the text was placed.
  font.DrawText(&none, "Level", -1, &low, LICE_DT_RIGHT | LICE_DT_BOTTOM | LICE_DT_NOCLIP);
  EXPECT_EQ(InkOf(&none, RECT{0, 0, 100, 40}).inside, 0);
}
