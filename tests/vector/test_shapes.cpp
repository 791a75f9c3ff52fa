// Ticks, line rasters, curves and cairo text, probed on the atom's surface with a tolerance.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>

#include "cairo_reach.h"
#include "vector_test_support.h"

namespace {

// Runs of ink met walking once round a circle about the centre.
int SpokesOnRing(const Surface& s, double radius) {
  const double cx = s.Width() / 2.0, cy = s.Height() / 2.0;
  int runs = 0;
  bool inRun = false, firstInRun = false;
  for (int i = 0; i < 1440; ++i) {
    const double phi = i * M_PI / 720;
    const int x = static_cast<int>(cx + radius * std::sin(phi)), y = static_cast<int>(cy - radius * std::cos(phi));
    const bool ink = s.Alpha(x, y) > 40;
    if (ink && !inRun) {
      ++runs;
      if (i == 0) firstInRun = true;
    }
    inRun = ink;
  }
  // A run across the starting angle was counted at both ends.
  if (firstInRun && inRun) --runs;
  return runs;
}

// The darkest alpha within two pixels of (x, y).
int InkAround(const Surface& s, int x, int y) {
  int best = 0;
  for (int j = y - 2; j <= y + 2; ++j)
    for (int i = x - 2; i <= x + 2; ++i) best = std::max(best, s.Alpha(i, j));
  return best;
}

void MakeTicks(SVG_NAtom* atom) {
  atom->mKind = SVG_KIND_TICKS;
  atom->mColor = IColor(255, 0, 0, 0);
}

TEST(TickShape, DefaultsGive46SpokesFromTheRimWithTheFirstAndLastAt12) {
  SVG_NAtom atom;
  MakeTicks(&atom);
  const auto s = RenderAtom(atom, 200, 200);
  // 46 ticks 8 degrees apart, the last over the first at 12 o'clock: 45 to be seen.
  EXPECT_EQ(SpokesOnRing(*s, 80), 45);
  EXPECT_EQ(SpokesOnRing(*s, 30), 45);
  EXPECT_NEAR(s->Alpha(100, 20), 128, 6);  // at 12 o'clock, half of two pixels
  EXPECT_EQ(s->Alpha(100, 180), 0);        // 180 is no multiple of 8
  // From the rim to a pixel off the centre.
  EXPECT_GT(s->Alpha(100, 0), 60);
  EXPECT_GT(s->Alpha(100, 98), 60);
  s->WritePng("ticks-defaults.png");

  // n intervals give n + 1 ticks, the last at the end angle.
  atom.mTickEnd = 90;
  atom.mTickCount = 2;
  const auto quarter = RenderAtom(atom, 200, 200);
  EXPECT_EQ(SpokesOnRing(*quarter, 80), 3);
  EXPECT_GT(quarter->Alpha(100, 20), 60);
  EXPECT_GT(quarter->Alpha(180, 100), 60);
  EXPECT_GT(InkAround(*quarter, 157, 43), 60);
}

TEST(TickShape, AnEndBeforeTheStartOrAZeroStepDrawsNoTicks) {
  SVG_NAtom after;
  MakeTicks(&after);
  after.mTickStart = 200;
  after.mTickEnd = 100;
  EXPECT_TRUE(RenderAtom(after, 50, 50)->Empty());

  // Animated with the default targets, value 1 brings both angles to 0: a zero step.
  SVG_NAtom animated;
  MakeTicks(&animated);
  animated.mTickAnimate = true;
  animated.mTickValue = 1;
  EXPECT_TRUE(RenderAtom(animated, 50, 50)->Empty());
  animated.mTickValue = 0.5;  // 0 to 180 degrees: the right half only
  const auto half = RenderAtom(animated, 100, 100);
  EXPECT_GT(SpokesOnRing(*half, 40), 20);
  EXPECT_EQ(half->Alpha(10, 50), 0);
  EXPECT_GT(InkAround(*half, 90, 50), 40);

  SVG_NAtom endless;
  MakeTicks(&endless);
  endless.mTickEnd = INFINITY;
  EXPECT_TRUE(RenderAtom(endless, 50, 50)->Empty());
  endless.mTickEnd = 360;
  endless.mTickCount = NAN;
  EXPECT_TRUE(RenderAtom(endless, 50, 50)->Empty());
}

TEST(TickShape, TheTickLoopEndsWhenTheStepVanishesOrTheCountIsHuge) {
  // Each tick is a move and a line handed to cairo.
  auto steps = [](SVG_NAtom& atom) {
    StartWatchingCairo();
    EXPECT_FALSE(RenderAtom(atom, 50, 50)->Empty());
    return StopWatchingCairo().steps;
  };
  // A step far below the angle's resolution: adding it changes nothing, and the 45 intervals
  // still end the loop.
  SVG_NAtom vanishing;
  MakeTicks(&vanishing);
  vanishing.mTickStart = 1e22;
  vanishing.mTickEnd = std::nextafter(1e22, INFINITY);
  EXPECT_EQ(steps(vanishing), 2 * 46);
  // A tick every tenth of a degree at most.
  SVG_NAtom huge;
  MakeTicks(&huge);
  huge.mTickCount = 1e15;
  EXPECT_LE(steps(huge), 2 * 3601);
}

TEST(TickShape, InsetsCutTheTicksAtBothEnds) {
  SVG_NAtom atom;
  MakeTicks(&atom);
  atom.mTickOuterInset = 20;  // outer end at 80 % of the radius
  atom.mTickInnerInset = 60;  // inner end at 40 %
  atom.mTickCount = 4;
  const auto s = RenderAtom(atom, 100, 100);
  EXPECT_EQ(s->Alpha(49, 5), 0);
  EXPECT_GT(s->Alpha(49, 15), 60);
  EXPECT_GT(s->Alpha(49, 28), 60);
  EXPECT_EQ(s->Alpha(49, 35), 0);
}

// Ink in the centre column of each row, for line rasters.
bool InkNearRow(const Surface& s, int x, double y) {
  for (int row = static_cast<int>(std::floor(y - 1)); row <= static_cast<int>(std::floor(y)); ++row)
    if (row >= 0 && row < s.Height() && s.Alpha(x, row) > 60) return true;
  return false;
}

TEST(LineRasters, HorizontalLinesOneAndTwoSided) {
  SVG_NAtom atom;
  atom.mKind = SVG_KIND_HLINES;
  atom.mColor = IColor(255, 0, 0, 0);
  atom.mHLinesSpacing = 50;  // a quarter of the height
  atom.mHLinesOneSided = true;
  const auto one = RenderAtom(atom, 100, 100);
  // At the centre and a quarter and a half of the height below it.
  for (double y : {50.0, 75.0, 100.0}) EXPECT_TRUE(InkNearRow(*one, 50, y)) << y;
  for (double y : {25.0, 0.0, 62.0, 88.0}) EXPECT_FALSE(InkNearRow(*one, 50, y)) << y;
  EXPECT_TRUE(InkNearRow(*one, 1, 50));  // full width at 100 %

  atom.mHLinesOneSided = false;
  const auto two = RenderAtom(atom, 100, 100);
  for (double y : {0.0, 25.0, 50.0, 75.0, 100.0}) EXPECT_TRUE(InkNearRow(*two, 50, y)) << y;
  EXPECT_FALSE(InkNearRow(*two, 50, 38));
}

TEST(LineRasters, VerticalLinesOneAndTwoSided) {
  SVG_NAtom atom;
  atom.mKind = SVG_KIND_VLINES;
  atom.mColor = IColor(255, 0, 0, 0);
  atom.mVLinesSpacing = 50;
  atom.mVLinesLength = 50;  // half of half the height: rows 25 to 75
  atom.mVLinesOneSided = true;
  const auto one = RenderAtom(atom, 80, 100);
  for (int x : {39, 59}) EXPECT_GT(one->Alpha(x, 50), 60) << x;
  for (int x : {19, 29, 49}) EXPECT_EQ(one->Alpha(x, 50), 0) << x;
  EXPECT_EQ(one->Alpha(39, 20), 0);
  EXPECT_GT(one->Alpha(39, 30), 60);

  atom.mVLinesOneSided = false;
  const auto two = RenderAtom(atom, 80, 100);
  for (int x : {0, 19, 39, 59, 79}) EXPECT_GT(two->Alpha(x, 50), 60) << x;
}

TEST(LineRasters, TheShadowIsSqueezedByTheAspectOnceMore) {
  // Half-width lines: the shape spans 25 to 75, its shadow half of that about the centre.
  SVG_NAtom atom;
  atom.mKind = SVG_KIND_HLINES;
  atom.mHLinesAspect = 50;
  atom.mColor = IColor(255, 0, 0, 0);
  const auto shape = RenderAtom(atom, 100, 100);
  EXPECT_GT(shape->Alpha(30, 49), 60);
  EXPECT_EQ(shape->Alpha(20, 49), 0);
  atom.mColor = IColor(0, 0, 0, 0);
  atom.mShadow = true;
  atom.mShadowOpacity = 100;
  const auto shadow = RenderAtom(atom, 100, 100);
  EXPECT_EQ(shadow->Alpha(30, 49), 0);
  EXPECT_GT(shadow->Alpha(40, 49), 60);
}

TEST(CurveShape, DesignPointsMapWith128AtTheTopLeftCorner) {
  SVG_NAtom atom;
  atom.mKind = SVG_KIND_CURVE;
  atom.mColor = IColor(255, 0, 0, 0);
  // Control points on the nodes: straight edges round the square 128..256.
  for (auto [x, y] : {std::pair{128, 128}, {256, 128}, {256, 256}, {128, 256}})
    atom.mCurvePoints.Add(Node(x, y, x, y, x, y));
  const auto s = RenderAtom(atom, 100, 60);
  // The square lands on the rectangle's top-left quarter.
  EXPECT_EQ(s->Alpha(1, 1), 255);
  EXPECT_EQ(s->Alpha(48, 28), 255);
  EXPECT_EQ(s->Alpha(51, 10), 0);
  EXPECT_EQ(s->Alpha(10, 31), 0);
}

TEST(CurveShape, NeedsTwoNodesAndClosesWithOneMoreCurve) {
  SVG_NAtom atom;
  atom.mKind = SVG_KIND_CURVE;
  atom.mColor = IColor(255, 0, 0, 0);
  atom.mFill = false;
  atom.mLineWidth = 6;
  atom.mCurvePoints.Add(Node(128, 128, 128, 256, 256, 128));
  EXPECT_TRUE(RenderAtom(atom, 100, 100)->Empty());

  // From (0, 0) to (50, 50) bowing up right, and back bowing down left.
  atom.mCurvePoints.Add(Node(256, 256, 256, 128, 128, 256));
  const auto closed = RenderAtom(atom, 100, 100);
  EXPECT_GT(InkAround(*closed, 44, 6), 128);
  EXPECT_GT(InkAround(*closed, 6, 44), 128);
  EXPECT_EQ(closed->Alpha(25, 25), 0);

  atom.mCurveClosed = false;
  const auto open = RenderAtom(atom, 100, 100);
  EXPECT_GT(InkAround(*open, 44, 6), 128);
  EXPECT_EQ(InkAround(*open, 6, 44), 0);
}

// A black text atom as the layer's factory makes it, at 20 points.
void MakeText(SVG_NAtom* atom, const char* text, SVG_NAtom_Text::ESVGHAlign1 halign,
              SVG_NAtom_Text::ESVGVAlign1 valign) {
  SVG_Layer layer;
  SVG_NAtom* made =
      layer.CreateTextCairo(WDL_String(text), nullptr, 20, SVG_NAtom_Text::SVG_WEIGHT_NORMAL,
                            SVG_NAtom_Text::SVG_SLANT_NORMAL, halign, valign, SVG_NAtom_Text::SVG_QUALITY_DEFAULT);
  atom->mKind = made->mKind;
  atom->mText.Set(made->mText.Get());
  atom->mFontFamily = made->mFontFamily;
  atom->mFontSize = made->mFontSize;
  atom->mTextHAlign = made->mTextHAlign;
  atom->mTextVAlign = made->mTextVAlign;
  atom->mColor = IColor(255, 0, 0, 0);
}

TEST(CairoText, SitsInsideItsRectangleAsAligned) {
  const int W = 200, H = 60;
  using T = SVG_NAtom_Text;
  SVG_NAtom centred;
  MakeText(&centred, "HIH", T::SVG_HALIGN_CENTER, T::SVG_VALIGN_MIDDLE);
  const InkBox c(*RenderAtom(centred, W, H));
  ASSERT_TRUE(c.Any());
  EXPECT_NEAR(c.CentreX(), W / 2.0, 2.5);
  EXPECT_NEAR(c.CentreY(), H / 2.0, 1.5);  // capitals: the height of "A" centres them
  EXPECT_NEAR(c.B - c.T + 1, 15, 3);       // 20 points of DejaVu-like capitals

  SVG_NAtom left;
  MakeText(&left, "HIH", T::SVG_HALIGN_LEFT, T::SVG_VALIGN_TOP);
  const InkBox l(*RenderAtom(left, W, H));
  EXPECT_LE(l.L, 4);
  EXPECT_LE(l.T, 1);

  SVG_NAtom right;
  MakeText(&right, "HIH", T::SVG_HALIGN_RIGHT, T::SVG_VALIGN_BOTTOM);
  const InkBox r(*RenderAtom(right, W, H));
  EXPECT_GE(r.R, W - 5);
  EXPECT_LE(r.R, W - 1);
  EXPECT_GE(r.B, H - 2);

  // Everything of a mixed text stays inside with the middle alignment.
  SVG_NAtom level;
  MakeText(&level, "-12.5 dBFS", T::SVG_HALIGN_CENTER, T::SVG_VALIGN_MIDDLE);
  const auto s = RenderAtom(level, W, H);
  const InkBox box(*s, 0);
  EXPECT_GT(box.L, 10);
  EXPECT_LT(box.R, W - 10);
  EXPECT_GT(box.T, 5);
  EXPECT_LT(box.B, H - 5);
  s->WritePng("text-centred.png");

  // The GUI scale scales the font.
  centred.mScaleY = 2;
  const InkBox big(*RenderAtom(centred, W, H * 2));
  EXPECT_NEAR(static_cast<double>(big.B - big.T + 1) / (c.B - c.T + 1), 2.0, 0.2);
}

// A font beyond FreeType's sizes once put cairo's font face in an error that every later text
// at another size shared: it drew nothing, or far off. The cases run in the order that showed
// it (a text far off, then one at INT_MAX points), each followed by a text at a size no other
// test draws, whose glyphs cairo has not drawn before.
TEST(CairoText, NoTextSpoilsTheTextsAfterIt) {
  using T = SVG_NAtom_Text;
  struct Case {
    const char* what;
    std::function<void(SVG_NAtom&)> setup;
    int w, h;
  };
  const Case cases[] = {
      {"moved 1e10 pixels",
       [](SVG_NAtom& a) {
         a.mTranslate = a.mPixelUnits = true;
         a.mTranslateX = a.mTranslateY = 1e10;
       },
       200, 60},
      {"at font size INT_MAX", [](SVG_NAtom& a) { a.mFontSize = INT_MAX; }, 200, 60},
      {"at GUI scale 1e12", [](SVG_NAtom& a) { a.mScaleX = a.mScaleY = 1e12; }, 200, 60},
      // A surface whose reach holds fonts beyond FreeType's sizes.
      {"at font size INT_MAX on a surface 20000 pixels wide", [](SVG_NAtom& a) { a.mFontSize = INT_MAX; }, 20000, 1},
      {"at font size 70000 on a surface 20000 pixels wide", [](SVG_NAtom& a) { a.mFontSize = 70000; }, 20000, 1},
  };
  const int W = 200, H = 60;
  int size = 21;
  for (const Case& c : cases) {
    SVG_NAtom spoiler;
    MakeText(&spoiler, "HIH", T::SVG_HALIGN_CENTER, T::SVG_VALIGN_MIDDLE);
    c.setup(spoiler);
    RenderAtom(spoiler, c.w, c.h);

    SVG_NAtom next;
    MakeText(&next, "HIH", T::SVG_HALIGN_CENTER, T::SVG_VALIGN_MIDDLE);
    next.mFontSize = size++;
    const auto s = RenderAtom(next, W, H);
    const InkBox box(*s);
    ASSERT_TRUE(box.Any()) << c.what;
    EXPECT_NEAR(box.CentreX(), W / 2.0, 2.5) << c.what;
    EXPECT_NEAR(box.CentreY(), H / 2.0, 1.5) << c.what;
    EXPECT_NEAR(box.B - box.T + 1, 0.75 * next.mFontSize, 2) << c.what;
    // The I's stem and the gaps beside it.
    EXPECT_GT(s->Alpha(W / 2 - 1, H / 2), 200) << c.what;
    EXPECT_EQ(s->Alpha(W / 2 - 4, H / 2), 0) << c.what;
    EXPECT_EQ(s->Alpha(W / 2 + 3, H / 2), 0) << c.what;
  }
}

TEST(CairoText, TheShapeIsPlacedByItsAdvanceAndTheShadowByItsInk) {
  const int W = 200, H = 60;
  using T = SVG_NAtom_Text;
  SVG_NAtom text;
  MakeText(&text, "AB ", T::SVG_HALIGN_CENTER, T::SVG_VALIGN_MIDDLE);
  const InkBox shape(*RenderAtom(text, W, H));
  // The trailing space counts in the advance: the ink sits left of the centre.
  EXPECT_LT(shape.CentreX(), W / 2.0 - 2);

  text.mColor = IColor(0, 0, 0, 0);
  text.mShadow = true;
  text.mShadowOpacity = 100;
  const InkBox shadow(*RenderAtom(text, W, H));
  EXPECT_NEAR(shadow.CentreX(), W / 2.0, 2);
  EXPECT_NEAR(shadow.CentreY(), shape.CentreY(), 1);
}

TEST(CairoText, AnEmptyTextDrawsNothing) {
  SVG_NAtom text;
  MakeText(&text, "", SVG_NAtom_Text::SVG_HALIGN_CENTER, SVG_NAtom_Text::SVG_VALIGN_MIDDLE);
  text.mShadow = true;
  text.mShadowOpacity = 100;
  EXPECT_TRUE(RenderAtom(text, 50, 20)->Empty());
  text.mFontFamily = nullptr;  // set by hand: drawn in the default family, not refused
  text.mText.Set("x");
  EXPECT_FALSE(RenderAtom(text, 50, 20)->Empty());
}

TEST(CairoText, ATextKindSetByHandDrawsInTheDefaultStyle) {
  // Not made by the layer's factory: family "Verdana", 12 points, top left.
  SVG_NAtom atom;
  atom.mKind = SVG_KIND_TEXT_CAIRO;
  atom.mColor = IColor(255, 0, 0, 0);
  atom.mText.Set("Hx");
  const InkBox box(*RenderAtom(atom, 60, 30));
  ASSERT_TRUE(box.Any());
  EXPECT_LE(box.L, 3);
  EXPECT_LE(box.T, 1);
  EXPECT_NEAR(box.B - box.T + 1, 9, 2);
}

}  // namespace
