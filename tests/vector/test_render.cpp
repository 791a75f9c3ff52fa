// The cairo side of the renderer: shapes, transforms, colour sources, strokes, shadows and
// effects, probed on the atom's surface.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "cairo_reach.h"
#include "vector_test_support.h"

namespace {

void ExpectPoint(const cairo_matrix_t& m, double x, double y, double ex, double ey) {
  cairo_matrix_transform_point(&m, &x, &y);
  EXPECT_NEAR(x, ex, 1e-9);
  EXPECT_NEAR(y, ey, 1e-9);
}

TEST(Renderer, AnAxisAlignedRectangleFillsItsShapeBoxInItsColour) {
  SVG_NAtom atom;
  atom.mKind = SVG_KIND_ROUND_RECT;
  atom.mColor = IColor(255, 10, 200, 30);
  atom.mRectAspect = 50;  // half the width, centred
  const auto s = RenderAtom(atom, 40, 20);
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 10 && x < 30;
      EXPECT_EQ(s->At(x, y), inside ? 0xff0ac81eu : 0u) << x << "," << y;
    }
  }
  // A negative aspect lowers the height instead.
  atom.mRectAspect = -50;
  const auto low = RenderAtom(atom, 40, 20);
  EXPECT_EQ(low->At(20, 4), 0u);
  EXPECT_EQ(low->At(20, 5), 0xff0ac81eu);
  EXPECT_EQ(low->At(20, 14), 0xff0ac81eu);
  EXPECT_EQ(low->At(20, 15), 0u);
}

TEST(Renderer, TransformsApplyScaleThenTranslationThenRotation) {
  SVG_NAtom atom;
  atom.mShapeScale = true;
  atom.mShapeScaleX = 200;
  atom.mShapeScaleY = 50;
  atom.mTranslate = true;
  atom.mTranslateX = 10;  // percent of the shape width
  atom.mTranslateY = -20;
  atom.mRotate = true;
  atom.mRotateAngle = 90;
  cairo_matrix_t m;
  cairo_matrix_init_identity(&m);
  const double cx = 50, cy = 25, w = 100, h = 50;
  atom.MakeTransform(&m, cx, cy, w, h, false);
  // (60, 30): scaled about the centre to (70, 27.5), moved by (10, -10) to (80, 17.5), turned
  // a quarter clockwise about the centre to (57.5, 55).
  ExpectPoint(m, 60, 30, 57.5, 55);
  ExpectPoint(m, cx, cy, 60, 35);  // the centre moves by the offset (10, -10), turned

  // Animated values blend from start to target.
  atom.mShapeScale = false;
  atom.mRotate = false;
  atom.mTranslateAnimate = true;
  atom.mTranslateToX = 30;
  atom.mTranslateToY = 0;
  atom.mTranslateValue = 0.5;
  cairo_matrix_init_identity(&m);
  atom.MakeTransform(&m, cx, cy, w, h, false);
  ExpectPoint(m, 0, 0, 20, -5);

  // Pixel units: pivots and offsets in pixels times the GUI scale.
  SVG_NAtom px;
  px.mPixelUnits = true;
  px.mScaleX = px.mScaleY = 2;
  px.mRotate = true;
  px.mRotateAngle = 180;
  px.mRotatePivotX = 10;  // 20 pixels right of the centre
  cairo_matrix_init_identity(&m);
  px.MakeTransform(&m, cx, cy, w, h, true);
  ExpectPoint(m, cx, cy, cx + 40, cy);

  // Keeping upright: the shape travels around the pivot without turning.
  px.mRotateKeepUpright = true;
  px.mRotateAngle = 90;
  cairo_matrix_init_identity(&m);
  px.MakeTransform(&m, cx, cy, w, h, true);
  double x0 = cx, y0 = cy, x1 = cx + 5, y1 = cy;
  cairo_matrix_transform_point(&m, &x0, &y0);
  cairo_matrix_transform_point(&m, &x1, &y1);
  EXPECT_NEAR(x0, cx + 20, 1e-9);  // the centre went a quarter round the pivot...
  EXPECT_NEAR(y0, cy - 20, 1e-9);
  EXPECT_NEAR(x1 - x0, 5, 1e-9);  // ...and a horizontal stays horizontal
  EXPECT_NEAR(y1 - y0, 0, 1e-9);
}

TEST(Renderer, ColourAnimationTruncatesEachChannelTowardsZero) {
  SVG_NAtom atom;
  atom.mColor = IColor(255, 0, 255, 100);
  atom.mColorTo = IColor(0, 255, 0, 101);
  atom.mColorAnimate = true;
  atom.mColorValue = 0.5;
  Surface s(4, 4);
  cairo_t* cr = cairo_create(s.get());
  atom.MakeCairoColor(cr, 4, 4);
  double r, g, b, a;
  ASSERT_EQ(cairo_pattern_get_rgba(cairo_get_source(cr), &r, &g, &b, &a), CAIRO_STATUS_SUCCESS);
  EXPECT_DOUBLE_EQ(r * 255, 127);  // 0 + int(127.5)
  EXPECT_DOUBLE_EQ(g * 255, 128);  // 255 + int(-127.5)
  EXPECT_DOUBLE_EQ(b * 255, 100);  // 100 + int(0.5)
  EXPECT_DOUBLE_EQ(a * 255, 128);
  cairo_destroy(cr);
}

TEST(Renderer, AVerticalGradientRunsFromTheBottomAndChangesAtItsStops) {
  SVG_NAtom atom;
  atom.mKind = SVG_KIND_ROUND_RECT;
  atom.mGradient = true;
  atom.mGradientHorizontal = false;
  atom.mGradientStops.Add(Stop(0, IColor(255, 0, 200, 0)));
  atom.mGradientStops.Add(Stop(0.75, IColor(255, 0, 200, 0)));
  atom.mGradientStops.Add(Stop(0.7501, IColor(255, 200, 0, 0)));
  const auto s = RenderAtom(atom, 10, 100);
  EXPECT_EQ(s->At(5, 99), 0xff00c800u);
  EXPECT_EQ(s->At(5, 27), 0xff00c800u);  // below 75 % from the bottom: the first colour
  EXPECT_EQ(s->At(5, 23), 0xffc80000u);  // above it: the second
  EXPECT_EQ(s->At(5, 0), 0xffc80000u);
  EXPECT_EQ(atom.mPattern, nullptr);  // not kept after the draw
}

TEST(Renderer, TheGradientIsFixedToTheSurfaceNotToTheShape) {
  SVG_NAtom atom;
  atom.mKind = SVG_KIND_ROUND_RECT;
  atom.mGradient = true;
  atom.mGradientStops.Add(Stop(0, IColor(255, 0, 0, 0)));
  atom.mGradientStops.Add(Stop(1, IColor(255, 0, 0, 250)));
  const auto still = RenderAtom(atom, 100, 10);
  atom.mTranslate = true;
  atom.mTranslateX = 50;
  const auto moved = RenderAtom(atom, 100, 10);
  EXPECT_EQ(moved->At(40, 5), 0u);                // the shape moved right...
  EXPECT_EQ(moved->At(75, 5), still->At(75, 5));  // ...through a gradient that stayed
  EXPECT_NEAR(still->Blue(75, 5), 188, 2);
}

TEST(Renderer, StrokeWidthsAreDevicePixelsWhateverTheShapeScale) {
  SVG_NAtom atom;
  atom.mKind = SVG_KIND_NEEDLE;
  atom.mPixelUnits = true;
  atom.mLineWidth = 4;
  atom.mLineCap = CAIRO_LINE_CAP_BUTT;
  atom.mShapeScale = true;
  atom.mShapeScaleX = atom.mShapeScaleY = 300;
  const auto s = RenderAtom(atom, 40, 40);
  // The needle at x = 20, 4 pixels wide: columns 18 to 21.
  EXPECT_EQ(s->Alpha(17, 30), 0);
  EXPECT_EQ(s->Alpha(18, 30), 255);
  EXPECT_EQ(s->Alpha(21, 30), 255);
  EXPECT_EQ(s->Alpha(22, 30), 0);
  // Scaled by the GUI scale with pixel units; in percent of half the width without.
  atom.mScaleX = atom.mScaleY = 2;
  EXPECT_EQ(RenderAtom(atom, 40, 40)->Alpha(16, 30), 255);
  atom.mPixelUnits = false;
  atom.mShapeScale = false;
  atom.mLineWidth = 50;  // 50 % of 20: 10 pixels, columns 15 to 24
  const auto pct = RenderAtom(atom, 40, 40);
  EXPECT_EQ(pct->Alpha(15, 30), 255);
  EXPECT_EQ(pct->Alpha(24, 30), 255);
  EXPECT_EQ(pct->Alpha(25, 30), 0);
}

TEST(Renderer, RectangleCornersAreRoundedWhereFlaggedButTheShadowRoundsThemAll) {
  SVG_NAtom atom;
  atom.mKind = SVG_KIND_ROUND_RECT;
  atom.mCornerRadius = 50;  // percent of half the geometric mean of 20 x 20: 5 pixels
  atom.mCornerTopLeft = false;
  const auto shape = RenderAtom(atom, 20, 20);
  EXPECT_EQ(shape->Alpha(0, 0), 255);  // square corner
  EXPECT_EQ(shape->Alpha(19, 0), 0);   // rounded ones
  EXPECT_EQ(shape->Alpha(0, 19), 0);
  EXPECT_EQ(shape->Alpha(10, 10), 255);

  // Only the shadow visible: transparent shape, opaque shadow in place.
  atom.mColor = IColor(0, 0, 0, 0);
  atom.mShadow = true;
  atom.mShadowOpacity = 100;
  atom.mShadowColor = IColor(0, 0, 0, 255);  // its A is not used
  const auto shadow = RenderAtom(atom, 20, 20);
  EXPECT_EQ(shadow->Alpha(0, 0), 0);
  EXPECT_EQ(shadow->At(10, 10), 0xff0000ffu);
}

TEST(Renderer, EllipsesAndArcsAreSqueezedByTheirAspect) {
  SVG_NAtom ellipse;
  ellipse.mKind = SVG_KIND_ELLIPSE;
  ellipse.mEllipseAspect = 50;
  const auto s = RenderAtom(ellipse, 40, 40);
  EXPECT_EQ(s->Alpha(20, 1), 255);
  EXPECT_EQ(s->Alpha(8, 20), 0);  // x radius 10
  EXPECT_EQ(s->Alpha(12, 20), 255);

  // A closed arc from 12 to 3 o'clock: the chord, not a pie.
  SVG_NAtom arc;
  arc.mKind = SVG_KIND_ARC;
  arc.mArcEnd = 90;
  const auto a = RenderAtom(arc, 40, 40);
  EXPECT_EQ(a->Alpha(32, 8), 255);  // between chord and rim
  EXPECT_EQ(a->Alpha(22, 18), 0);   // beside the centre, inside a pie but not the chord
  EXPECT_EQ(a->Alpha(6, 34), 0);
}

TEST(Renderer, StarsHaveTheirPointCountAndThreeAtMost3ButTheShadowItsOwnCount) {
  // Spikes to the outer radius; the inner points on a 1-pixel circle.
  auto star = [](double points, bool shadowOnly) {
    SVG_NAtom atom;
    atom.mKind = SVG_KIND_STAR;
    atom.mStarPoints = points;
    atom.mStarRounded = false;
    atom.mStarInnerInset = 50;
    if (shadowOnly) {
      atom.mColor = IColor(0, 0, 0, 0);
      atom.mShadow = true;
      atom.mShadowOpacity = 100;
    }
    return RenderAtom(atom, 81, 81);
  };
  // Point 0 is straight below the centre; two points put the other one straight above, three
  // at 120 and 240 degrees, up left and up right. The shadow steps by 360 / points (at least
  // 3 degrees); only a count that leaves no step (0) takes the shape's three points.
  // clang-format off
  struct Case { double points; bool shadow; bool up, sides; } cases[] = {
      {2, false, false, true}, {0, false, false, true}, {-5, false, false, true}, {3, false, false, true},
      {2, true,  true,  false}, {0, true,  false, true}, {3, true,  false, true},
  };
  // clang-format on
  for (const Case& c : cases) {
    const auto s = star(c.points, c.shadow);
    const std::string what = std::to_string(c.points) + (c.shadow ? " shadow" : "");
    if (c.points == 2) s->WritePng(c.shadow ? "star-2-shadow.png" : "star-2.png");
    EXPECT_GT(s->Alpha(40, 75), 100) << what;  // downward spike
    EXPECT_EQ(s->Alpha(40, 5) > 100, c.up) << what;
    EXPECT_EQ(s->Alpha(40 - 27, 40 - 15) > 100, c.sides) << what;
    EXPECT_EQ(s->Alpha(40 + 27, 40 - 15) > 100, c.sides) << what;
  }
  const auto four = star(4, false);
  EXPECT_GT(four->Alpha(40, 5), 100);
  EXPECT_GT(four->Alpha(5, 40), 100);
  // Huge or endless point counts are bounded: the draw ends.
  star(1e12, false);
  star(INFINITY, true);
  star(NAN, false);
  star(NAN, true);
}

TEST(Renderer, TrianglesAndNeedlesStandOnTheTopCentre) {
  SVG_NAtom tri;
  tri.mKind = SVG_KIND_TRIANGLE;
  tri.mTriangleHeight = 50;
  const auto t = RenderAtom(tri, 40, 40);
  EXPECT_EQ(t->Alpha(20, 3), 255);
  EXPECT_EQ(t->Alpha(3, 3), 0);
  EXPECT_EQ(t->Alpha(3, 19), 255);  // the base's left end at (0, 20)
  EXPECT_EQ(t->Alpha(20, 22), 0);

  SVG_NAtom needle;
  needle.mKind = SVG_KIND_NEEDLE;
  needle.mNeedleLength = 50;
  needle.mLineCap = CAIRO_LINE_CAP_BUTT;
  needle.mFill = true;  // always stroked anyway
  const auto n = RenderAtom(needle, 40, 40);
  EXPECT_GT(n->Alpha(20, 10), 100);
  EXPECT_EQ(n->Alpha(20, 25), 0);
}

TEST(Renderer, EffectsRunOnTheFinishedSurfaceOnlyWhenSwitchedOn) {
  SVG_NAtom atom;
  atom.mKind = SVG_KIND_ROUND_RECT;
  atom.mRectAspect = 50;
  atom.mBlur = 6;  // radius 3
  atom.mEffects = false;
  EXPECT_EQ(RenderAtom(atom, 40, 20)->Alpha(9, 10), 0);
  atom.mEffects = true;
  const auto blurred = RenderAtom(atom, 40, 20);
  EXPECT_EQ(blurred->Alpha(9, 10), 255 * 77 / 234);
  EXPECT_EQ(blurred->Alpha(20, 10), 255);

  // Emboss on an opaque rectangle clears the surface's border.
  SVG_NAtom emboss;
  emboss.mKind = SVG_KIND_ROUND_RECT;
  emboss.mEmboss = 2;
  const auto e = RenderAtom(emboss, 10, 10);
  EXPECT_EQ(e->At(0, 5), 0u);
  EXPECT_EQ(e->At(5, 5), 0xffffffffu);
}

TEST(Renderer, TheShadowIsOffsetAndBlurredOnItsOwn) {
  SVG_NAtom atom;
  atom.mKind = SVG_KIND_ROUND_RECT;
  atom.mRectAspect = 50;
  atom.mColor = IColor(255, 255, 0, 0);
  atom.mShadow = true;
  atom.mShadowX = 25;  // percent of the width: 10 pixels
  atom.mShadowOpacity = 50;
  atom.mShadowColor = IColor(255, 0, 0, 255);
  const auto s = RenderAtom(atom, 40, 20);
  EXPECT_EQ(s->At(20, 10), 0xffff0000u);  // the shape over its shadow
  // The shadow beside it, half opaque (premultiplied blue).
  const int a = s->Alpha(35, 10);
  EXPECT_NEAR(a, 128, 1);
  EXPECT_EQ(s->Blue(35, 10), a);
  EXPECT_EQ(s->At(39, 10), s->At(35, 10));
  EXPECT_EQ(s->At(5, 10), 0u);
  // Blurred with radius 3 before the shape is drawn: the shape stays sharp, the shadow's
  // outer column loses a tap.
  atom.mShadowBlur = 6;
  const auto blurred = RenderAtom(atom, 40, 20);
  EXPECT_EQ(blurred->At(20, 10), 0xffff0000u);
  EXPECT_EQ(blurred->Alpha(39, 10), a * 157 / 234);
  atom.mShadowBlurOn = false;
  EXPECT_EQ(RenderAtom(atom, 40, 20)->At(39, 10), s->At(39, 10));
}

}  // namespace

namespace {

bool AllOpaque(const Surface& s) {
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      if (s.Alpha(x, y) != 255) return false;
  return true;
}

bool SamePixels(const Surface& a, const Surface& b) {
  for (int y = 0; y < a.Height(); ++y)
    for (int x = 0; x < a.Width(); ++x)
      if (a.At(x, y) != b.At(x, y)) return false;
  return true;
}

// Each case sets up an atom drawn on a 40 x 40 surface under a control rectangle of W x H (a
// pixel-unit shadow's offset leaves the surface smaller than the rectangle); a reference,
// where given, is the same atom with a value whose picture the bound one must give. Each draw
// also hands cairo nothing beyond 64 surfaces around the surface, no stroke or font larger than
// that, and at most 16 path steps for each of its pixels, or the fewer a case names.
enum Result { kNothing, kFull, kAsReference };
constexpr double kReachInSurfaces = 64;
constexpr long kStepsPerPixel = 16;
using AtomSetup = std::function<void(SVG_NAtom&)>;
struct BoundCase {
  const char* what;
  AtomSetup setup;
  Result result;
  AtomSetup reference;
  double W = 40, H = 40;
  long steps = kStepsPerPixel * 40 * 40;
};

void ExpectBoundPictures(const std::vector<BoundCase>& cases) {
  for (const BoundCase& c : cases) {
    SVG_NAtom atom;
    atom.mColor = IColor(255, 200, 0, 0);
    c.setup(atom);
    Surface s(40, 40);
    StartWatchingCairo();
    atom.RenderCairo(s.get(), c.W, c.H);
    const CairoReach reach = StopWatchingCairo();
    EXPECT_LE(reach.farthest, kReachInSurfaces) << c.what;
    EXPECT_LE(reach.widest, kReachInSurfaces) << c.what;
    EXPECT_LE(reach.largestFont, kReachInSurfaces) << c.what;
    EXPECT_LE(reach.steps, c.steps) << c.what;
    switch (c.result) {
      case kNothing:
        EXPECT_TRUE(s.Empty()) << c.what;
        break;
      case kFull:
        EXPECT_TRUE(AllOpaque(s)) << c.what;
        break;
      case kAsReference: {
        SVG_NAtom reference;
        reference.mColor = atom.mColor;
        c.reference(reference);
        Surface r(40, 40);
        reference.RenderCairo(r.get(), c.W, c.H);
        if (c.what == std::string("corner radius 1e100 %")) s.WritePng("corner-radius-1e100.png");
        EXPECT_FALSE(r.Empty()) << c.what;
        EXPECT_TRUE(SamePixels(s, r)) << c.what;
        break;
      }
    }
  }
}

AtomSetup ArcFromTo(double start, double end) {
  return [=](SVG_NAtom& a) {
    a.mKind = SVG_KIND_ARC;
    a.mArcStart = start;
    a.mArcEnd = end;
  };
}

}  // namespace

TEST(Renderer, ValuesBeyondTheirRangeDrawBoundedOrNothing) {
  auto corner = [](double radius, bool pixels) {
    return [=](SVG_NAtom& a) {
      a.mKind = SVG_KIND_ROUND_RECT;
      a.mRectAspect = 40;
      a.mCornerRadius = radius;
      a.mPixelUnits = pixels;
      a.mCornerTopLeft = false;
    };
  };
  auto scaled = [](double x, double y) {
    return [=](SVG_NAtom& a) {
      a.mKind = SVG_KIND_ELLIPSE;
      a.mEllipseAspect = 50;
      a.mShapeScale = true;
      a.mShapeScaleX = x;
      a.mShapeScaleY = y;
    };
  };
  ExpectBoundPictures({
      {"arc from NaN", ArcFromTo(NAN, 90), kNothing, nullptr},
      {"arc to infinity", ArcFromTo(0, INFINITY), kNothing, nullptr},
      {"arc from minus infinity", ArcFromTo(-INFINITY, 90), kNothing, nullptr},
      {"arc animated by NaN",
       [&](SVG_NAtom& a) {
         ArcFromTo(0, 90)(a);
         a.mArcAnimate = true;
         a.mArcValue = NAN;
       },
       kNothing, nullptr},
      {"arc animated towards infinity",
       [&](SVG_NAtom& a) {
         ArcFromTo(0, 90)(a);
         a.mArcAnimate = true;
         a.mArcEndTo = INFINITY;
         a.mArcValue = 0.5;
       },
       kNothing, nullptr},
      {"arc shadow from NaN",
       [&](SVG_NAtom& a) {
         ArcFromTo(NAN, 90)(a);
         a.mShadow = true;
         a.mShadowOpacity = 100;
       },
       kNothing, nullptr},
      // Far beyond the surface the picture no longer changes with the radius.
      {"corner radius 1e100 %", corner(1e100, false), kAsReference, corner(1e6, false)},
      {"corner radius -1e100 %", corner(-1e100, false), kAsReference, corner(-1e6, false)},
      {"corner radius 1e300 pixels", corner(1e300, true), kAsReference, corner(2e5, true)},
      {"corner radius NaN", corner(NAN, false), kAsReference, corner(0, false)},
      {"rectangle stroked NaN pixels wide",
       [](SVG_NAtom& a) {
         a.mKind = SVG_KIND_ROUND_RECT;
         a.mFill = false;
         a.mPixelUnits = true;
         a.mLineWidth = NAN;
       },
       kNothing, nullptr},
      // Scaled beyond the surface about its centre, an ellipse covers all of it.
      {"shape scale 1e100 %", scaled(1e100, 1e100), kFull, nullptr},
      {"shape scale -1e100 %", scaled(-1e100, 1e100), kFull, nullptr},
      {"shape scale 1e6 % and 1e300 %", scaled(1e6, 1e300), kFull, nullptr},
      {"shape scale animated to 1e300 %",
       [&](SVG_NAtom& a) {
         scaled(100, 100)(a);
         a.mShapeScaleAnimate = true;
         a.mShapeScaleToX = a.mShapeScaleToY = 1e300;
         a.mShapeScaleValue = 1;
       },
       kFull, nullptr},
      {"shape scale NaN", scaled(NAN, 100), kNothing, nullptr},
      {"rotation NaN",
       [](SVG_NAtom& a) {
         a.mKind = SVG_KIND_ELLIPSE;
         a.mRotate = true;
         a.mRotateAngle = NAN;
       },
       kNothing, nullptr},
      {"tick angles NaN",
       [](SVG_NAtom& a) {
         a.mKind = SVG_KIND_TICKS;
         a.mTickStart = NAN;
       },
       kNothing, nullptr},
  });
}

// Values that are finite and drawn as given but whose work would grow with them: the work of
// a draw is bounded by the surface it can cover, and each of these finishes at once.
TEST(Renderer, FiniteValuesOfAnySizeDrawInWorkBoundedByTheSurface) {
  auto stroked = [](AtomSetup setup) {
    return [=](SVG_NAtom& a) {
      setup(a);
      a.mFill = false;
      a.mArcClosed = 0;
      a.mLineCap = CAIRO_LINE_CAP_BUTT;
      a.mLineWidth = 10;
    };
  };
  auto aspect = [](int kind, double value) {
    return [=](SVG_NAtom& a) {
      a.mKind = kind;
      a.mEllipseAspect = a.mArcAspect = value;
      a.mArcEnd = 180;  // the right half, mirrored to the left
    };
  };
  // Lines a pixel apart and a pixel wide, centred on the pixels: in view they cover all of it.
  auto lines = [](bool vertical) {
    return [=](SVG_NAtom& a) {
      a.mKind = vertical ? SVG_KIND_VLINES : SVG_KIND_HLINES;
      a.mHLinesSpacing = a.mVLinesSpacing = 0;
      a.mPixelUnits = true;
    };
  };
  constexpr double kWide = INT_MAX;  // a centre of 2^30 - 0.5
  // Moved by half its size, the centre of a huge rectangle lies on the surface's corner.
  auto centred = [](AtomSetup setup) {
    return [=](SVG_NAtom& a) {
      setup(a);
      a.mTranslate = true;
      a.mTranslateX = a.mTranslateY = -50;
    };
  };
  auto kind = [](int k) { return [=](SVG_NAtom& a) { a.mKind = k; }; };
  auto star = [](SVG_NAtom& a) {
    a.mKind = SVG_KIND_STAR;
    a.mFill = false;
    a.mPixelUnits = true;
    a.mScaleX = a.mScaleY = 1e12;
  };
  auto square = [](SVG_NAtom& a) {
    a.mKind = SVG_KIND_CURVE;
    for (auto [x, y] : {std::pair{128, 128}, {256, 128}, {256, 256}, {128, 256}})
      a.mCurvePoints.Add(Node(x, y, x, y, x, y));
  };
  auto text = [](std::string chars, SVG_NAtom_Text::ESVGHAlign1 halign) {
    return [=](SVG_NAtom& a) {
      a.mKind = SVG_KIND_TEXT_CAIRO;
      a.mText.Set(chars.c_str());
      a.mTextHAlign = halign;
      a.mTextVAlign = SVG_NAtom_Text::SVG_VALIGN_MIDDLE;
    };
  };
  auto moved = [](AtomSetup setup, double pixels) {
    return [=](SVG_NAtom& a) {
      setup(a);
      a.mPixelUnits = a.mTranslate = true;
      a.mTranslateX = a.mTranslateY = pixels;
    };
  };
  auto sized = [](AtomSetup setup, int size) {
    return [=](SVG_NAtom& a) {
      setup(a);
      a.mFontSize = size;
    };
  };
  using Text = SVG_NAtom_Text;
  ExpectBoundPictures({
      // An ellipse or an arc takes its radius from the whole rectangle, far from the surface.
      {"ellipse in a 1e20-pixel rectangle", kind(SVG_KIND_ELLIPSE), kNothing, nullptr, 1e20, 1e20},
      {"ellipse in a 1e100-pixel rectangle", kind(SVG_KIND_ELLIPSE), kNothing, nullptr, 1e100, 1e100},
      {"ellipse in an endless rectangle", kind(SVG_KIND_ELLIPSE), kNothing, nullptr, INFINITY, INFINITY},
      {"stroked ellipse in a 1e100-pixel rectangle", stroked(kind(SVG_KIND_ELLIPSE)), kNothing, nullptr, 1e100, 1e100},
      {"arc in a 1e100-pixel rectangle", ArcFromTo(0, 90), kNothing, nullptr, 1e100, 1e100},
      {"arc in an endless rectangle", ArcFromTo(0, 90), kNothing, nullptr, INFINITY, INFINITY},
      {"arc in a 1e100 by 40-pixel rectangle", ArcFromTo(0, 90), kNothing, nullptr, 1e100, 40},
      // About a centre on the surface, the fill covers all of it and the stroke lies far off.
      {"ellipse of a 1e100-pixel rectangle about the surface's corner", centred(kind(SVG_KIND_ELLIPSE)), kFull, nullptr,
       1e100, 1e100},
      {"stroked ellipse of a 1e100-pixel rectangle about the surface's corner",
       centred(stroked(kind(SVG_KIND_ELLIPSE))), kNothing, nullptr, 1e100, 1e100},
      {"arc of a 1e20-pixel rectangle about the surface's corner", centred(ArcFromTo(0, 360)), kFull, nullptr, 1e20,
       1e20},
      // Strokes as wide as any value gives cover the surface.
      {"star stroked at GUI scale 1e12", star, kFull, nullptr},
      {"rectangle stroked 1e12 % wide",
       [](SVG_NAtom& a) {
         a.mKind = SVG_KIND_ROUND_RECT;
         a.mFill = false;
         a.mLineWidth = 1e12;
       },
       kFull, nullptr},
      {"needle stroked 1e300 pixels wide",
       [](SVG_NAtom& a) {
         a.mKind = SVG_KIND_NEEDLE;
         a.mPixelUnits = true;
         a.mLineWidth = 1e300;
       },
       kFull, nullptr},
      // Points far beyond the surface: what lies on it is drawn as it lies.
      {"curve of a 1e20-pixel rectangle, its top-left quarter over the surface", square, kFull, nullptr, 1e20, 1e20},
      {"triangle of a 40 by 1e20-pixel rectangle, its tip on the surface", kind(SVG_KIND_TRIANGLE), kNothing, nullptr,
       40, 1e20},
      {"rounded star of a 1e100-pixel rectangle", kind(SVG_KIND_STAR), kNothing, nullptr, 1e100, 1e100},
      {"vertical lines of an INT_MAX-square rectangle, each INT_MAX long", lines(true), kFull, nullptr, kWide, kWide},
      {"text right-aligned in a 1e20 by 40-pixel rectangle", text("HIH", Text::SVG_HALIGN_RIGHT), kNothing, nullptr,
       1e20, 40},
      {"text moved 1e10 pixels", moved(text("HIH", Text::SVG_HALIGN_CENTER), 1e10), kNothing, nullptr},
      {"text moved -1e300 pixels", moved(text("HIH", Text::SVG_HALIGN_CENTER), -1e300), kNothing, nullptr},
      // The stem of an I as tall as any size gives covers the surface.
      {"capital I at font size INT_MAX", sized(text("I", Text::SVG_HALIGN_CENTER), INT_MAX), kFull, nullptr},
      {"capital I at GUI scale 1e12",
       [&](SVG_NAtom& a) {
         text("I", Text::SVG_HALIGN_CENTER)(a);
         a.mScaleX = a.mScaleY = 1e12;
       },
       kFull, nullptr},
      // What lies beyond the reach of a long text is not drawn; what lies in view is.
      {"20000 capitals from the left edge", text(std::string(20000, 'H'), Text::SVG_HALIGN_LEFT), kAsReference,
       text(std::string(20, 'H'), Text::SVG_HALIGN_LEFT)},
      {"20000 capitals at font size 60 from the left edge",
       sized(text(std::string(20000, 'H'), Text::SVG_HALIGN_LEFT), 60), kAsReference,
       sized(text("H", Text::SVG_HALIGN_LEFT), 60)},
      // Its ink in view, its advance far beyond the reach: the spaces beyond are not handed over,
      // so cairo gets the some 330 glyphs of the reach, not the text's 20001.
      {"a capital and 20000 spaces from the left edge", text("H" + std::string(20000, ' '), Text::SVG_HALIGN_LEFT),
       kAsReference, text("H", Text::SVG_HALIGN_LEFT), 40, 40, 2000},

      // A span beyond a full turn draws one turn from its start (-3.6e6 is 0 turned 10000
      // times, -1e9 is 80).
      {"arc from -3.6e6 to 90 degrees", ArcFromTo(-3.6e6, 90), kAsReference, ArcFromTo(0, 360)},
      {"arc from -1e9 to 90 degrees", ArcFromTo(-1e9, 90), kAsReference, ArcFromTo(80, 440)},
      {"arc from 0 to 1e300 degrees", ArcFromTo(0, 1e300), kAsReference, ArcFromTo(0, 360)},
      {"stroked arc from -1e9 to 90 degrees", stroked(ArcFromTo(-1e9, 90)), kAsReference, stroked(ArcFromTo(80, 440))},
      {"arc animated to -3.6e6 degrees",
       [](SVG_NAtom& a) {
         ArcFromTo(0, 90)(a);
         a.mArcAnimate = true;
         a.mArcStartTo = -3.6e6;
         a.mArcEndTo = 90;
         a.mArcValue = 1;
       },
       kAsReference, ArcFromTo(0, 360)},
      // An aspect beyond the shape scale's bound (10000 times) draws as at the bound.
      {"ellipse at aspect 1e300 %", aspect(SVG_KIND_ELLIPSE, 1e300), kAsReference, aspect(SVG_KIND_ELLIPSE, 1000100)},
      {"ellipse at aspect -1e300 %", aspect(SVG_KIND_ELLIPSE, -1e300), kAsReference,
       aspect(SVG_KIND_ELLIPSE, -1000100)},
      {"arc at aspect 1e300 %", aspect(SVG_KIND_ARC, 1e300), kAsReference, aspect(SVG_KIND_ARC, 1000100)},
      // Rasters of some 2^31 lines, of which those in view are drawn.
      {"vertical lines across an INT_MAX-wide rectangle", lines(true), kFull, nullptr, kWide, 40},
      {"horizontal lines down an INT_MAX-tall rectangle", lines(false), kFull, nullptr, 40, kWide},
      {"vertical lines across a rectangle of width -INT_MAX, mirrored twice as wide",
       [&](SVG_NAtom& a) {
         lines(true)(a);
         a.mVLinesAspect = 300;
       },
       kFull, nullptr, -kWide, 40},
      {"horizontal lines down a rectangle of height -INT_MAX, mirrored twice as tall",
       [&](SVG_NAtom& a) {
         lines(false)(a);
         a.mHLinesAspect = -300;
       },
       kFull, nullptr, 40, -kWide},
      // All of them in view, squeezed by the shape scale into 60 pixels about the middle.
      {"vertical lines of an INT_MAX-wide rectangle squeezed into view",
       [&](SVG_NAtom& a) {
         lines(true)(a);
         a.mShapeScale = true;
         a.mShapeScaleX = 100 * 60 / kWide;
         a.mTranslate = true;
         a.mTranslateX = 20 - kWide / 2;
       },
       kFull, nullptr, kWide, 40},
  });
}

TEST(Renderer, ColourAnimationByValuesBeyondItsRangeStaysInsideTheChannels) {
  // From (255, 0, 255, 100) towards (255, 255, 0, 101): the channels cairo gets, 0 to 255.
  // clang-format off
  struct Case { double value; double a, r, g, b; } cases[] = {
      {NAN,       255, 0,   255, 100},  // the start colour
      {1e300,     255, 255, 0,   255},
      {-1e300,    255, 0,   255, 0},
      {INFINITY,  255, 255, 0,   255},
      {-INFINITY, 255, 0,   255, 0},
      {0.5,       255, 127, 128, 100},
  };
  // clang-format on
  for (const Case& c : cases) {
    SVG_NAtom atom;
    atom.mColor = IColor(255, 0, 255, 100);
    atom.mColorTo = IColor(255, 255, 0, 101);
    atom.mColorAnimate = true;
    atom.mColorValue = c.value;
    Surface s(4, 4);
    cairo_t* cr = cairo_create(s.get());
    atom.MakeCairoColor(cr, 4, 4);
    double r, g, b, a;
    ASSERT_EQ(cairo_pattern_get_rgba(cairo_get_source(cr), &r, &g, &b, &a), CAIRO_STATUS_SUCCESS);
    EXPECT_DOUBLE_EQ(a * 255, c.a) << c.value;
    EXPECT_DOUBLE_EQ(r * 255, c.r) << c.value;
    EXPECT_DOUBLE_EQ(g * 255, c.g) << c.value;
    EXPECT_DOUBLE_EQ(b * 255, c.b) << c.value;
    cairo_destroy(cr);
  }
}
