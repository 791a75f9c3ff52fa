// Atoms drawn again from the pictures the editor kept: any change of what a draw reads gives the
// picture a fresh draw gives, wherever it is blitted and however the redraw is clipped.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "IGraphicsHeadless.h"
#include "SVGDrawKey.h"
#include "vector_test_support.h"

namespace {

// A window with a background of a colour the test may change and atoms drawn through the
// engine's controls.
class Window {
 public:
  // The background is attached before any atom, so it is painted first and the atoms blend over
  // it. The lambda holds this and reads mBackground when it draws, not when it is attached, so a
  // colour set between two redraws counts from the next one. It also means a Window must stay at
  // the address where it was built.
  Window(int w, int h) : mGraphics(nullptr, w, h) {
    mGraphics.PrepDraw();
    Add(IRECT(0, 0, w, h), [this](IGraphics* g, IRECT rect) { g->FillIRect(&mBackground, &rect, nullptr); });
  }
  // The draw function is moved into the control and runs at each redraw that reaches it, so
  // whatever it captured must live at least until the last redraw.
  void Add(IRECT r, std::function<void(IGraphics*, IRECT)> draw) {
    mGraphics.AttachControl(new DrawingControl(r, std::move(draw)));
  }
  // The atom is held by pointer and read anew at each draw. A test can therefore change the atom
  // between two redraws and see the change without attaching it again.
  void AddAtom(IRECT r, SVG_NAtom* atom) {
    Add(r, [atom](IGraphics* g, IRECT rect) { atom->DrawInternal(g, rect, nullptr); });
  }
  // The right and bottom edges of an area are exclusive: IRECT(40, 49, 41, 50) is the one pixel at
  // (40, 49).
  void Redraw(IRECT area) { mGraphics.Draw(&area); }
  void Redraw() { Redraw(IRECT(0, 0, mGraphics.GetWidth(), mGraphics.GetHeight())); }
  // Draws anew, as without kept pictures, keeping what is kept.
  void Bypass(bool bypass) { mGraphics.GetBitmapCache()->SetBypass(bypass); }
  // Copies the window row by row, so pixel (x, y) lies at index y * width + x. FirstDifference
  // turns an index back into a place by the same rule and must be given the same width.
  std::vector<LICE_pixel> Pixels() const {
    std::vector<LICE_pixel> out;
    for (int y = 0; y < mGraphics.GetHeight(); ++y)
      for (int x = 0; x < mGraphics.GetWidth(); ++x) out.push_back(mGraphics.Pixel(x, y));
    return out;
  }
  IBitmapCache* Cache() { return mGraphics.GetBitmapCache(); }
  // Handed to the fill by address at each draw. Setting it changes nothing on screen until an area
  // is redrawn, which the clipped redraw test relies on.
  IColor mBackground = IColor(255, 40, 60, 80);

 private:
  IGraphicsHeadless mGraphics;
};

// Where two pictures first differ, for the failure message; empty when they are equal.
std::string FirstDifference(const std::vector<LICE_pixel>& a, const std::vector<LICE_pixel>& b, int w) {
  // This must come before the loop, which indexes b by the length of a.
  if (a.size() != b.size()) return "sizes differ";
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      char text[96];
      // Undoes the row order of Pixels: in a window 100 wide, index 912 is 912 % 100 = 12 across
      // and 912 / 100 = 9 down. The words "kept" and "fresh" are fixed, so callers pass the kept
      // picture first.
      std::snprintf(text, sizeof(text), "(%zu, %zu): %08x kept, %08x fresh", i % w, i / w, a[i], b[i]);
      return text;
    }
  }
  return "";
}

// Sets just the kind and the colour and leaves the other members as constructed. The alpha of 230
// lets some of the background through, so a picture blended wrongly over it would differ too.
void Solid(SVG_NAtom* a, int kind) {
  a->mKind = kind;
  a->mColor = IColor(230, 200, 40, 120);
}

// A stroke 4 wide in pixel units. Callers that want another width set it after this call, because
// this call overwrites it.
void Stroked(SVG_NAtom* a, int kind) {
  Solid(a, kind);
  a->mFill = false;
  a->mPixelUnits = true;
  a->mLineWidth = 4;
}

// Centred both ways, so that moving the text to the right or to the top shows. mFontFamily is a
// plain pointer, which string literals suit because they live as long as the program.
void Text(SVG_NAtom* a) {
  a->mKind = SVG_KIND_TEXT_CAIRO;
  a->mText.Set("-12.5");
  a->mFontFamily = "DejaVu Sans";
  a->mFontSize = 14;
  a->mTextHAlign = SVG_NAtom_Text::SVG_HALIGN_CENTER;
  a->mTextVAlign = SVG_NAtom_Text::SVG_VALIGN_MIDDLE;
  a->mColor = IColor(255, 250, 250, 240);
}

// Two stops at the ends, 0.0 and 1.0. The rows of Changes() reach them by index, 0 for the first
// and 1 for the last, so their order matters. Solid's colour stays set underneath for the row that
// switches the gradient off.
void Gradient(SVG_NAtom* a) {
  Solid(a, SVG_KIND_ROUND_RECT);
  a->mGradient = true;
  a->mGradientHorizontal = true;
  a->mGradientStops.Add(new SVG_GradientStop{IColor(255, 240, 170, 60), 0.0});
  a->mGradientStops.Add(new SVG_GradientStop{IColor(255, 240, 90, 90), 1.0});
}

// Three points on an open line. The rows that move a point take the middle one, index 1, which has
// a neighbour on either side, and the line is left open so that closing it makes a difference.
void Curve(SVG_NAtom* a) {
  Stroked(a, SVG_KIND_CURVE);
  a->mCurveClosed = false;
  a->mCurvePoints.Add(new SVG_CurvePoint{20, 200, 20, 220, 60, 180});
  a->mCurvePoints.Add(new SVG_CurvePoint{120, 40, 128, 30, 140, 20});
  a->mCurvePoints.Add(new SVG_CurvePoint{200, 200, 230, 230, 240, 240});
}

// The blur is off, so the shadow is a plain offset copy; the rows about blur switch it on
// themselves. The offsets of 2 and 3 carry the shadow past the right and bottom edges of the
// control.
void Shadowed(SVG_NAtom* a) {
  Solid(a, SVG_KIND_ROUND_RECT);
  a->mCornerRadius = 30;
  a->mShadow = true;
  a->mPixelUnits = true;
  a->mShadowX = 2;
  a->mShadowY = 3;
  a->mShadowOpacity = 60;
  a->mShadowBlurOn = false;
}

// The width of 1 has to follow the call to Stroked, which sets 4.
void Ticks(SVG_NAtom* a) {
  Stroked(a, SVG_KIND_TICKS);
  a->mLineWidth = 1;
  a->mTickInnerInset = 70;
  a->mTickCount = 9;
}

// With the value at 0.5 the draw lies between the resting angles and their targets, so changing
// either the start target or the end target moves the ticks.
void AnimatedTicks(SVG_NAtom* a) {
  Ticks(a);
  a->mTickAnimate = true;
  a->mTickEndTo = 90;
  a->mTickValue = 0.5;
}

// Sets the spacing of both raster kinds, so one helper serves SVG_KIND_HLINES and SVG_KIND_VLINES.
void Lines(SVG_NAtom* a, int kind) {
  Stroked(a, kind);
  a->mLineWidth = 1;
  a->mHLinesSpacing = a->mVLinesSpacing = 30;
}

// Both switches are needed: one turns the scale on, the other lets the value and the targets in.
// At 0.5 a changed target counts by a part of its amount.
void AnimatedShapeScale(SVG_NAtom* a) {
  Solid(a, SVG_KIND_ELLIPSE);
  a->mShapeScale = a->mShapeScaleAnimate = true;
  a->mShapeScaleValue = 0.5;
}

void AnimatedTranslation(SVG_NAtom* a) {
  Solid(a, SVG_KIND_ELLIPSE);
  a->mTranslate = a->mTranslateAnimate = true;
  a->mTranslateValue = 0.5;
}

// A change of one input of an atom's draw, from a first state the cache has kept. The
// framework text's style, which goes straight into the back buffer, is held to the key below.
struct Change {
  // Names the row in failure messages; nothing is chosen by it.
  const char* what;
  // Run on a newly built atom, and run twice for each row, on two atoms whose pictures must be
  // alike. It has to give the same state each time.
  std::function<void(SVG_NAtom*)> first;
  // Run on an atom already in the first state. It has to alter the picture visibly, since the test
  // checks that as well.
  std::function<void(SVG_NAtom*)> change;
};

// Built once, on the first call, and shared by later ones. A row's first state must switch on
// whatever makes the changed member count: the "arc value" row turns on mArcAnimate and sets an
// end target of 90 before the value goes from 0.2 to 0.7, for without them the value would move
// nothing.
const std::vector<Change>& Changes() {
  using A = SVG_NAtom*;
  // The first state of the rows that need no more than a plain filled shape. Each row copies it
  // into its own std::function, so it may go out of scope with this call.
  auto rect = [](A a) { Solid(a, SVG_KIND_ROUND_RECT); };
  // clang-format off
  static const std::vector<Change> changes = {
    {"kind",                   rect,     [](A a) { a->mKind = SVG_KIND_ELLIPSE; }},
    {"colour",                 rect,     [](A a) { a->mColor.G = 41; }},
    {"opacity",                rect,     [](A a) { a->mColor.A = 90; }},
    {"colour animation value", [](A a) { Solid(a, SVG_KIND_ROUND_RECT); a->mColorAnimate = true; a->mColorValue = 0; },
                               [](A a) { a->mColorValue = 0.5; }},
    {"colour target",          [](A a) { Solid(a, SVG_KIND_ROUND_RECT); a->mColorAnimate = true; a->mColorValue = 1; },
                               [](A a) { a->mColorTo = IColor(255, 0, 0, 255); }},
    {"gradient stop colour",   Gradient, [](A a) { a->mGradientStops.Get(1)->mColor.B = 200; }},
    {"gradient stop offset",   Gradient, [](A a) { a->mGradientStops.Get(0)->mOffset = 0.5; }},
    {"gradient stop added",    Gradient, [](A a) { a->mGradientStops.Add(new SVG_GradientStop{IColor(255, 0, 0, 0), 0.5}); }},
    {"gradient direction",     Gradient, [](A a) { a->mGradientHorizontal = false; }},
    {"gradient switched off",  Gradient, [](A a) { a->mGradient = false; }},
    {"fill to stroke",         rect,     [](A a) { a->mFill = false; }},
    {"line width",             [](A a) { Stroked(a, SVG_KIND_ROUND_RECT); }, [](A a) { a->mLineWidth = 7; }},
    {"line cap",               [](A a) { Stroked(a, SVG_KIND_NEEDLE); a->mLineWidth = 9; a->mNeedleLength = 50; },
                               [](A a) { a->mLineCap = CAIRO_LINE_CAP_BUTT; }},
    {"line join",              [](A a) { Stroked(a, SVG_KIND_TRIANGLE); a->mLineWidth = 9; a->mTriangleHeight = a->mTriangleHalfBase = 60; },
                               [](A a) { a->mLineJoin = CAIRO_LINE_JOIN_BEVEL; }},
    {"pixel units",            [](A a) { Stroked(a, SVG_KIND_ROUND_RECT); }, [](A a) { a->mPixelUnits = false; }},
    {"corner radius",          rect,     [](A a) { a->mCornerRadius = 40; }},
    {"a corner squared",       [](A a) { Solid(a, SVG_KIND_ROUND_RECT); a->mCornerRadius = 40; },
                               [](A a) { a->mCornerBottomLeft = false; }},
    {"rectangle aspect",       rect,     [](A a) { a->mRectAspect = 30; }},
    {"ellipse aspect",         [](A a) { Solid(a, SVG_KIND_ELLIPSE); }, [](A a) { a->mEllipseAspect = -30; }},
    {"arc value",              [](A a) { Solid(a, SVG_KIND_ARC); a->mArcAnimate = true; a->mArcEndTo = 90; a->mArcValue = 0.2; },
                               [](A a) { a->mArcValue = 0.7; }},
    {"arc end",                [](A a) { Solid(a, SVG_KIND_ARC); }, [](A a) { a->mArcEnd = 200; }},
    {"arc left open",          [](A a) { Stroked(a, SVG_KIND_ARC); a->mArcEnd = 200; }, [](A a) { a->mArcClosed = 0; }},
    {"star points",            [](A a) { Solid(a, SVG_KIND_STAR); a->mStarInnerInset = 50; }, [](A a) { a->mStarPoints = 5; }},
    {"star straight",          [](A a) { Solid(a, SVG_KIND_STAR); a->mStarInnerInset = 50; }, [](A a) { a->mStarRounded = false; }},
    {"triangle height",        [](A a) { Solid(a, SVG_KIND_TRIANGLE); }, [](A a) { a->mTriangleHeight = 60; }},
    {"needle length",          [](A a) { Stroked(a, SVG_KIND_NEEDLE); }, [](A a) { a->mNeedleLength = 40; }},
    {"tick count",             [](A a) { Stroked(a, SVG_KIND_TICKS); a->mLineWidth = 1; a->mTickInnerInset = 70; },
                               [](A a) { a->mTickCount = 9; }},
    {"tick value",             [](A a) { Stroked(a, SVG_KIND_TICKS); a->mTickAnimate = true; a->mTickEndTo = 90; a->mTickCount = 6; },
                               [](A a) { a->mTickValue = 0.5; }},
    {"line raster spacing",    [](A a) { Stroked(a, SVG_KIND_HLINES); a->mLineWidth = 1; }, [](A a) { a->mHLinesSpacing = 30; }},
    {"column raster length",   [](A a) { Stroked(a, SVG_KIND_VLINES); a->mLineWidth = 1; a->mVLinesSpacing = 30; },
                               [](A a) { a->mVLinesLength = 50; }},
    {"curve point moved",      Curve,    [](A a) { a->mCurvePoints.Get(1)->mY = 120; }},
    {"curve closed",           Curve,    [](A a) { a->mCurveClosed = true; }},
    {"text",                   Text,     [](A a) { a->mText.Set("-12.6"); }},
    {"text emptied",           Text,     [](A a) { a->mText.Set(""); }},
    {"font family",            Text,     [](A a) { a->mFontFamily = "DejaVu Serif"; }},
    {"font size",              Text,     [](A a) { a->mFontSize = 15; }},
    {"font weight",            Text,     [](A a) { a->mFontWeight = SVG_NAtom_Text::SVG_WEIGHT_BOLD; }},
    {"font slant",             Text,     [](A a) { a->mFontSlant = SVG_NAtom_Text::SVG_SLANT_ITALIC; }},
    {"text alignment",         Text,     [](A a) { a->mTextHAlign = SVG_NAtom_Text::SVG_HALIGN_RIGHT; }},
    {"text vertical place",    Text,     [](A a) { a->mTextVAlign = SVG_NAtom_Text::SVG_VALIGN_TOP; }},
    {"GUI scale of a text",    Text,     [](A a) { a->mScaleX = a->mScaleY = 1.5; }},
    {"GUI scale of a shadow",  Shadowed, [](A a) { a->mScaleX = a->mScaleY = 2; }},
    {"shadow offset",          Shadowed, [](A a) { a->mShadowX = 4; }},
    {"shadow opacity",         Shadowed, [](A a) { a->mShadowOpacity = 20; }},
    {"shadow colour",          Shadowed, [](A a) { a->mShadowColor = IColor(255, 0, 90, 0); }},
    {"shadow blur",            [](A a) { Shadowed(a); a->mShadowBlurOn = true; }, [](A a) { a->mShadowBlur = 8; }},
    {"shadow switched off",    Shadowed, [](A a) { a->mShadow = false; }},
    {"shape scale value",      [](A a) { Solid(a, SVG_KIND_ELLIPSE); a->mShapeScale = a->mShapeScaleAnimate = true; a->mShapeScaleToX = 50; },
                               [](A a) { a->mShapeScaleValue = 0.5; }},
    {"shape scale pivot",      [](A a) { Solid(a, SVG_KIND_ELLIPSE); a->mShapeScale = true; a->mShapeScaleX = 50; },
                               [](A a) { a->mShapeScalePivotX = 20; }},
    {"translation value",      [](A a) { Solid(a, SVG_KIND_ELLIPSE); a->mTranslate = a->mTranslateAnimate = true; a->mTranslateToX = 30; },
                               [](A a) { a->mTranslateValue = 0.5; }},
    {"translation",            [](A a) { Solid(a, SVG_KIND_ELLIPSE); a->mTranslate = true; }, [](A a) { a->mTranslateY = 10; }},
    {"rotation angle",         [](A a) { Stroked(a, SVG_KIND_NEEDLE); a->mRotate = true; }, [](A a) { a->mRotateAngle = 30; }},
    {"rotation value",         [](A a) { Stroked(a, SVG_KIND_NEEDLE); a->mRotate = a->mRotateAnimate = true; },
                               [](A a) { a->mRotateValue = 0.25; }},
    {"rotation kept upright",  [](A a) { Solid(a, SVG_KIND_TRIANGLE); a->mRotate = true; a->mRotateAngle = 60; a->mRotatePivotY = 10; },
                               [](A a) { a->mRotateKeepUpright = true; }},
    {"hidden",                 rect,     [](A a) { a->mVisible = false; }},
    {"blur",                   rect,     [](A a) { a->mBlur = 6; }},
    {"emboss",                 Gradient, [](A a) { a->mEmboss = 3; }},
    {"edge",                   Gradient, [](A a) { a->mEdge = 4; }},
    {"effects switched off",   [](A a) { Solid(a, SVG_KIND_ROUND_RECT); a->mBlur = 6; }, [](A a) { a->mEffects = false; }},
    {"framework text",         [](A a) { a->mKind = SVG_KIND_TEXT_ITEXT; a->mText.Set("abc"); }, [](A a) { a->mText.Set("xyz"); }},
    {"top left corner",        [](A a) { Solid(a, SVG_KIND_ROUND_RECT); a->mCornerRadius = 40; }, [](A a) { a->mCornerTopLeft = false; }},
    {"top right corner",       [](A a) { Solid(a, SVG_KIND_ROUND_RECT); a->mCornerRadius = 40; }, [](A a) { a->mCornerTopRight = false; }},
    {"bottom right corner",    [](A a) { Solid(a, SVG_KIND_ROUND_RECT); a->mCornerRadius = 40; }, [](A a) { a->mCornerBottomRight = false; }},
    {"arc start",              [](A a) { Solid(a, SVG_KIND_ARC); }, [](A a) { a->mArcStart = 90; }},
    {"arc aspect",             [](A a) { Solid(a, SVG_KIND_ARC); a->mArcEnd = 200; }, [](A a) { a->mArcAspect = 30; }},
    {"arc animated",           [](A a) { Solid(a, SVG_KIND_ARC); a->mArcEndTo = 90; a->mArcValue = 0.5; }, [](A a) { a->mArcAnimate = true; }},
    {"arc start target",       [](A a) { Solid(a, SVG_KIND_ARC); a->mArcAnimate = true; a->mArcEndTo = 270; a->mArcValue = 0.5; },
                               [](A a) { a->mArcStartTo = 90; }},
    {"arc end target",         [](A a) { Solid(a, SVG_KIND_ARC); a->mArcAnimate = true; a->mArcEndTo = 270; a->mArcValue = 0.5; },
                               [](A a) { a->mArcEndTo = 180; }},
    {"triangle half base",     [](A a) { Solid(a, SVG_KIND_TRIANGLE); }, [](A a) { a->mTriangleHalfBase = 50; }},
    {"tick start",             Ticks,    [](A a) { a->mTickStart = 90; }},
    {"tick end",               Ticks,    [](A a) { a->mTickEnd = 180; }},
    {"tick inner inset",       Ticks,    [](A a) { a->mTickInnerInset = 40; }},
    {"tick outer inset",       Ticks,    [](A a) { a->mTickOuterInset = 20; }},
    {"tick aspect",            Ticks,    [](A a) { a->mTickAspect = 40; }},
    {"ticks animated",         [](A a) { Ticks(a); a->mTickEndTo = 90; a->mTickValue = 0.5; }, [](A a) { a->mTickAnimate = true; }},
    {"tick start target",      AnimatedTicks, [](A a) { a->mTickStartTo = 45; }},
    {"tick end target",        AnimatedTicks, [](A a) { a->mTickEndTo = 180; }},
    {"star aspect",            [](A a) { Solid(a, SVG_KIND_STAR); a->mStarInnerInset = 50; }, [](A a) { a->mStarAspect = 40; }},
    {"star inner inset",       [](A a) { Solid(a, SVG_KIND_STAR); a->mStarInnerInset = 50; }, [](A a) { a->mStarInnerInset = 20; }},
    {"line raster aspect",     [](A a) { Lines(a, SVG_KIND_HLINES); }, [](A a) { a->mHLinesAspect = 40; }},
    {"line raster length",     [](A a) { Lines(a, SVG_KIND_HLINES); }, [](A a) { a->mHLinesLength = 50; }},
    {"line raster one-sided",  [](A a) { Lines(a, SVG_KIND_HLINES); }, [](A a) { a->mHLinesOneSided = true; }},
    {"column raster aspect",   [](A a) { Lines(a, SVG_KIND_VLINES); }, [](A a) { a->mVLinesAspect = -40; }},
    {"column raster spacing",  [](A a) { Lines(a, SVG_KIND_VLINES); }, [](A a) { a->mVLinesSpacing = 50; }},
    {"column raster one-sided", [](A a) { Lines(a, SVG_KIND_VLINES); }, [](A a) { a->mVLinesOneSided = true; }},
    {"curve point added",      Curve,    [](A a) { a->mCurvePoints.Add(new SVG_CurvePoint{220, 60, 230, 50, 240, 40}); }},
    {"curve point entered",    Curve,    [](A a) { a->mCurvePoints.Get(1)->mInX = 60; }},
    {"curve point entered from below", Curve, [](A a) { a->mCurvePoints.Get(1)->mInY = 120; }},
    {"curve point moved across", Curve,  [](A a) { a->mCurvePoints.Get(1)->mX = 160; }},
    {"curve point left",       Curve,    [](A a) { a->mCurvePoints.Get(1)->mOutX = 200; }},
    {"curve point left upwards", Curve,  [](A a) { a->mCurvePoints.Get(1)->mOutY = 120; }},
    {"GUI scale across",       Shadowed, [](A a) { a->mScaleX = 2; }},
    {"GUI scale down",         Shadowed, [](A a) { a->mScaleY = 2; }},
    {"colour animated",        [](A a) { Solid(a, SVG_KIND_ROUND_RECT); a->mColorTo = IColor(255, 0, 0, 255); a->mColorValue = 0.5; },
                               [](A a) { a->mColorAnimate = true; }},
    {"shadow offset down",     Shadowed, [](A a) { a->mShadowY = 6; }},
    {"shadow blur switched off", [](A a) { Shadowed(a); a->mShadowBlurOn = true; a->mShadowBlur = 8; }, [](A a) { a->mShadowBlurOn = false; }},
    {"shape scale switched on", [](A a) { Solid(a, SVG_KIND_ELLIPSE); a->mShapeScaleX = 50; }, [](A a) { a->mShapeScale = true; }},
    {"shape scale across",     [](A a) { Solid(a, SVG_KIND_ELLIPSE); a->mShapeScale = true; }, [](A a) { a->mShapeScaleX = 50; }},
    {"shape scale down",       [](A a) { Solid(a, SVG_KIND_ELLIPSE); a->mShapeScale = true; }, [](A a) { a->mShapeScaleY = 50; }},
    {"shape scale pivot down", [](A a) { Solid(a, SVG_KIND_ELLIPSE); a->mShapeScale = true; a->mShapeScaleY = 50; },
                               [](A a) { a->mShapeScalePivotY = 20; }},
    {"shape scale animated",   [](A a) { Solid(a, SVG_KIND_ELLIPSE); a->mShapeScale = true; a->mShapeScaleToX = 50; a->mShapeScaleValue = 0.5; },
                               [](A a) { a->mShapeScaleAnimate = true; }},
    {"shape scale target across", AnimatedShapeScale, [](A a) { a->mShapeScaleToX = 50; }},
    {"shape scale target down", AnimatedShapeScale, [](A a) { a->mShapeScaleToY = 50; }},
    {"translation switched on", [](A a) { Solid(a, SVG_KIND_ELLIPSE); a->mTranslateX = 20; }, [](A a) { a->mTranslate = true; }},
    {"translation across",     [](A a) { Solid(a, SVG_KIND_ELLIPSE); a->mTranslate = true; }, [](A a) { a->mTranslateX = 10; }},
    {"translation animated",   [](A a) { Solid(a, SVG_KIND_ELLIPSE); a->mTranslate = true; a->mTranslateToX = 30; a->mTranslateValue = 0.5; },
                               [](A a) { a->mTranslateAnimate = true; }},
    {"translation target across", AnimatedTranslation, [](A a) { a->mTranslateToX = 30; }},
    {"translation target down", AnimatedTranslation, [](A a) { a->mTranslateToY = 30; }},
    {"rotation switched on",   [](A a) { Stroked(a, SVG_KIND_NEEDLE); a->mRotateAngle = 30; }, [](A a) { a->mRotate = true; }},
    {"rotation pivot across",  [](A a) { Stroked(a, SVG_KIND_NEEDLE); a->mRotate = true; a->mRotateAngle = 30; },
                               [](A a) { a->mRotatePivotX = 20; }},
    {"rotation pivot down",    [](A a) { Stroked(a, SVG_KIND_NEEDLE); a->mRotate = true; a->mRotateAngle = 30; },
                               [](A a) { a->mRotatePivotY = 20; }},
    {"rotation animated",      [](A a) { Stroked(a, SVG_KIND_NEEDLE); a->mRotate = true; a->mRotateValue = 0.5; },
                               [](A a) { a->mRotateAnimate = true; }},
    {"rotation target",        [](A a) { Stroked(a, SVG_KIND_NEEDLE); a->mRotate = a->mRotateAnimate = true; a->mRotateValue = 0.5; },
                               [](A a) { a->mRotateAngleTo = 30; }},
  };
  // clang-format on
  return changes;
}

}  // namespace

// For each row, draws the first state so that it is kept, changes one input and redraws with the
// cache in use, then compares with a draw that bypasses the cache. If the key missed the changed
// input, the second redraw would blit the old picture and the comparison would fail.
TEST(KeptPictures, EveryChangeOfWhatTheDrawReadsGivesTheFreshPicture) {
  // A control of 64 by 40 away from the window's edges, which leaves room for shadows, blurs and
  // moved shapes to spill over its bounds and still be compared.
  const IRECT where(12, 9, 12 + 64, 9 + 40);
  for (const Change& c : Changes()) {
    // Declared before the window and so destroyed after it, which keeps the pointer held by the
    // control valid for the window's whole life.
    SVG_NAtom atom;
    c.first(&atom);
    Window window(100, 64);
    window.AddAtom(where, &atom);
    window.Redraw();
    const std::vector<LICE_pixel> before = window.Pixels();
    // Without a kept picture the comparisons below would pair one fresh draw with another and pass
    // for nothing. Being an ASSERT, it ends the whole test, so the rows after a failing one do not
    // run.
    ASSERT_GT(window.Cache()->Count(), 0) << c.what << ": the first picture is kept";
    c.change(&atom);
    window.Redraw();
    const std::vector<LICE_pixel> kept = window.Pixels();
    // Must come after the kept pixels are read: from here on the same atom is drawn anew.
    window.Bypass(true);
    window.Redraw();
    const std::vector<LICE_pixel> fresh = window.Pixels();
    // Guards the row itself. A change that shows nowhere would make kept and fresh agree even if
    // the key ignored it.
    EXPECT_TRUE(fresh != before) << c.what << ": the change shows";
    EXPECT_EQ(FirstDifference(kept, fresh, 100), "") << c.what;
    // And back: the first picture, kept, is the first state's.
    window.Bypass(false);
    // A second atom in the first state rather than the old one changed back, so a match has to
    // come from equal contents and not from the identity of the atom.
    SVG_NAtom again;
    c.first(&again);
    // The changed atom stays attached, so the window now draws both, one over the other. That is
    // why this picture is compared with a fresh draw of the same pair and not with the pixels
    // saved in "before".
    window.AddAtom(where, &again);
    window.Redraw();
    const std::vector<LICE_pixel> back = window.Pixels();
    window.Bypass(true);
    window.Redraw();
    EXPECT_EQ(FirstDifference(back, window.Pixels(), 100), "") << c.what << ", after the first state again";
  }
}

// Checks that the size and the text tell pictures apart while the position does not, and that a
// picture kept for one place is right when blitted at another, including one partly outside the
// window.
TEST(KeptPictures, OneAtomAtOtherPlacesAndSizesGivesEachItsFreshPicture) {
  // One atom shared by controls, as the meter's texts and fields share theirs, each with its
  // own text written before it draws.
  SVG_NAtom atom;
  // The shadow added below makes the picture reach beyond the control's rectangle, so the blit has
  // to place that margin correctly as well.
  Text(&atom);
  atom.mShadow = true;
  atom.mShadowX = 3;
  atom.mShadowY = 4;
  atom.mShadowOpacity = 50;
  // clang-format off
  struct Place { IRECT rect; const char* text; };
  // Five places but three pictures: "-3.0" at 50 by 20 serves the first, second and last, "-30.0"
  // at 50 by 20 the third, and "-3.0" at 70 by 30 the fourth. The fourth also runs past the right
  // edge of the 120 wide window and the last past the bottom.
  const Place places[] = {
    {IRECT(0, 0, 50, 20),   "-3.0"},
    {IRECT(60, 0, 110, 20), "-3.0"},   // the same picture elsewhere
    {IRECT(0, 30, 50, 50),  "-30.0"},  // the same place and size, another text
    {IRECT(60, 30, 130, 60), "-3.0"},  // another size
    {IRECT(-20, 62, 30, 82), "-3.0"},  // cut off by the window's left edge
  };
  // clang-format on
  Window window(120, 80);
  for (const Place& p : places) {
    const char* text = p.text;
    // The text is written right before the draw because all the controls share the atom; written
    // any earlier, the last one set would appear everywhere. The atom is captured by reference,
    // while the text pointer is copied because the variable ends with each pass of the loop.
    window.Add(p.rect, [&atom, text](IGraphics* g, IRECT rect) {
      atom.mText.Set(text);
      atom.DrawInternal(g, rect, nullptr);
    });
  }
  window.Redraw();
  // The first pass fills the cache and the second finds a picture for each place, so the pixels
  // read next come from kept pictures throughout.
  window.Redraw();
  const std::vector<LICE_pixel> kept = window.Pixels();
  // More than three would mean that the position had entered the key, fewer that two different
  // pictures had been taken for one.
  EXPECT_EQ(window.Cache()->Count(), 3) << "one picture for each size and text";
  window.Bypass(true);
  window.Redraw();
  EXPECT_EQ(FirstDifference(kept, window.Pixels(), 120), "");
}

// Runs each clip twice, once with kept pictures and once without, and compares the whole window
// and not just the clip. Pixels painted outside the clip would therefore show as well as wrong
// ones inside it.
TEST(KeptPictures, AKeptPictureInAClippedRedrawGivesTheFreshPixels) {
  // A rounded, shadowed picture with partly transparent rows, opaque rows and a shadow margin
  // beyond its control, redrawn over a new background through clips across each.
  // clang-format off
  struct Clip { const char* what; IRECT area; };
  // The control covers 12 to 76 across and 9 to 49 down. The clip from (70, 40) to (100, 64) takes
  // in its lower right corner and the shadow past it, row 49 of the single pixel is the first
  // below the control, and the clip at the top right misses the control altogether.
  const Clip clips[] = {
    {"inside the opaque rows",              IRECT(30, 30, 50, 40)},
    {"across the rounded top rows",         IRECT(20, 5, 60, 16)},
    {"across the left edge",                IRECT(0, 20, 14, 50)},
    {"the shadow margin beyond the control", IRECT(70, 40, 100, 64)},
    {"one pixel",                           IRECT(40, 49, 41, 50)},
    {"beside the picture",                  IRECT(90, 0, 100, 8)},
    {"the whole window",                    IRECT(0, 0, 100, 64)},
  };
  // clang-format on
  for (const Clip& c : clips) {
    // Index 0 holds the kept result and index 1 the fresh one, the order FirstDifference names
    // them in.
    std::vector<LICE_pixel> results[2];
    for (int bypass = 0; bypass < 2; ++bypass) {
      SVG_NAtom atom;
      Shadowed(&atom);
      // Replaces the 30 set by Shadowed, so that more rows have rounded, partly transparent ends.
      atom.mCornerRadius = 60;
      Window window(100, 64);
      // Set before the first draw, so the fresh pass never uses a kept picture at all.
      window.Bypass(bypass == 1);
      window.AddAtom(IRECT(12, 9, 76, 49), &atom);
      window.Redraw();
      // Changed after the full draw, so inside the clip the picture must be blended over the new
      // colour, while outside it the old background has to remain.
      window.mBackground = IColor(255, 200, 210, 220);
      window.Redraw(c.area);
      results[bypass] = window.Pixels();
    }
    EXPECT_EQ(FirstDifference(results[0], results[1], 100), "") << c.what;
  }
}

namespace {

// A member on a type's list: where it lies in the object, and the flag that lets the draw read
// it where it is an animation input.
struct Member {
  std::string name;
  // Counted in bytes from the start of the object. For a list or a string the size covers the
  // member itself, not the contents it points to.
  size_t offset, size;
  // False for a member listed with SVGNotRead. It still has to be on the list, but the key test
  // passes over it.
  bool read = true;
  // Signed, with -1 for a member without a flag, because 0 is a possible offset.
  long flag = -1;  // the offset of the animate flag
};

// Records each member on a list with its place in the object.
struct MemberRecord {
  // Points to the caller's vector, so copies of this record made on the way through the list
  // function still write to one place.
  std::vector<Member>* members;
  const char* base;
  size_t At(const void* p) const { return static_cast<size_t>(static_cast<const char*>(p) - base); }
  // The type of the third argument picks the overload: none for a plain member, a bool& for an
  // animation input with its flag, SVGNotRead for one the draw leaves alone.
  template <class M>
  void operator()(const char* name, M& m) {
    members->push_back({name, At(&m), sizeof(m)});
  }
  template <class M>
  void operator()(const char* name, M& m, bool& flag) {
    members->push_back({name, At(&m), sizeof(m), true, static_cast<long>(At(&flag))});
  }
  template <class M>
  void operator()(const char* name, M& m, SVGNotRead) {
    members->push_back({name, At(&m), sizeof(m), false});
  }
};

// Builds a T just to measure it. The result outlives the object because it holds offsets and
// copied names, no pointers into it.
template <class T, class List>
std::vector<Member> Members(List list) {
  T object;
  std::vector<Member> members;
  list(object, MemberRecord{&members, reinterpret_cast<const char*>(&object)});
  return members;
}

// The bytes of a T that its constructor writes: those that come out alike over memory filled
// with zeros and over memory filled with ones. Padding keeps what was there.
template <class T>
std::vector<bool> WrittenBytes() {
  // A bool followed by a double, for example, gives one written byte and then seven of padding,
  // which stay 00 in one copy and ff in the other and so count as unwritten. Bytes that differ
  // between two objects for another reason, such as an address of their own, count as unwritten
  // too.
  std::vector<bool> written(sizeof(T));
  alignas(T) unsigned char zeros[sizeof(T)], ones[sizeof(T)];
  std::memset(zeros, 0x00, sizeof(T));
  std::memset(ones, 0xff, sizeof(T));
  // There are no parentheses after T on purpose: T() can zero the storage of a type without a
  // constructor of its own before initialising it, and then padding would look written in both
  // copies.
  T* a = new (zeros) T;
  T* b = new (ones) T;
  // Compared before the destructors run, since these may alter the bytes. They are called by hand
  // because the objects live in plain arrays.
  for (size_t i = 0; i < sizeof(T); ++i) written[i] = zeros[i] == ones[i];
  a->~T();
  b->~T();
  return written;
}

// Every byte the constructor writes belongs to a member on the list, and the list runs in
// declaration order without overlaps: a member added to the type and left off the list, which
// the key is written from, fails here, whatever its size.
template <class T>
void ExpectEveryMemberListed(const char* type, const std::vector<Member>& members) {
  const std::vector<bool> written = WrittenBytes<T>();
  // For each byte, the listed member that covers it, or null where none does.
  std::vector<const Member*> owner(sizeof(T), nullptr);
  size_t end = 0;
  for (const Member& m : members) {
    // A gap before a member is allowed, as it may be padding, and the byte check below decides
    // whether it is. An overlap is not: after a member at offset 8 of size 8, the next may start
    // at 16 but not at 12.
    EXPECT_GE(m.offset, end) << type << "::" << m.name << " is out of declaration order or overlaps the one before";
    end = m.offset + m.size;
    for (size_t i = m.offset; i < end && i < sizeof(T); ++i) owner[i] = &m;
  }
  const Member* before = nullptr;
  for (size_t i = 0; i < sizeof(T); ++i) {
    // Remembers the last listed member passed, so the failure can say after which one the missing
    // member was declared.
    if (owner[i]) before = owner[i];
    if (written[i] && !owner[i]) {
      ADD_FAILURE() << type << ": byte " << i << " (after " << (before ? before->name : std::string("the start"))
                    << ") belongs to a member that is not on the list";
      // Stops at the first byte without an owner; a forgotten double would otherwise be reported
      // up to eight times.
      return;
    }
  }
}

// The ways the test changes a member of each type, by index; false past the last.
struct Vary {
  int way;
  // The && keeps the value untouched unless the way is 0, and the comma makes the result true once
  // it has changed. The overloads below work the same way, so a result of false means that nothing
  // was altered.
  bool operator()(double& v) const { return way == 0 && (v += 1.5, true); }
  bool operator()(bool& v) const { return way == 0 && (v = !v, true); }
  bool operator()(int& v) const { return way == 0 && (v += 1, true); }
  template <class E, std::enable_if_t<std::is_enum_v<E>, int> = 0>
  bool operator()(E& v) const {
    // The new value need not be a named enumerator. That does no harm here, because these atoms
    // are turned into keys and never drawn.
    return way == 0 && (v = static_cast<E>(static_cast<int>(v) + 1), true);
  }
  bool operator()(IColor& c) const {
    // Ways 0 to 3 raise alpha, red, green and blue by one each, so a key that left out a single
    // channel would be caught.
    int* channels[] = {&c.A, &c.R, &c.G, &c.B};
    return way < 4 && (*channels[way] += 1, true);
  }
  bool operator()(WDL_String& s) const { return way == 0 && (s.Append("x"), true); }
  bool operator()(const char*& s) const { return way == 0 && (s = "Another Family", true); }
  template <size_t N>
  bool operator()(char (&s)[N]) const {
    // Flipping one bit changes the first character whatever it was.
    return way == 0 && (s[0] ^= 1, true);
  }
  // Another element, then each member of the first in turn.
  template <class E>
  bool operator()(WDL_PtrList<E>& list) const {
    // Way 0 lengthens the list. Way k, from 1 on, varies member k - 1 of the first element, so the
    // list must already hold one; WithListElements sees to that.
    if (way == 0) {
      list.Add(new E);
      return true;
    }
    int n = 0;
    bool varied = false;
    // Counts the members as the list function visits them and varies the one whose turn it is.
    // With Vary{0} each member gets a single change, so a stop's colour moves by its alpha alone.
    // Past the last member nothing matches, the result stays false and the caller's loop ends.
    auto each = [&](const char*, auto& m) { varied |= n++ == way - 1 && Vary{0}(m); };
    // Any element type other than a curve point is taken for a gradient stop, so a list of a third
    // type needs a branch of its own.
    if constexpr (std::is_same_v<E, SVG_CurvePoint>) {
      SVGCurvePointMembers(*list.Get(0), each);
    } else {
      SVGGradientStopMembers(*list.Get(0), each);
    }
    return varied;
  }
};

// Applies the way to vary the member at the offset, whatever its type; false past the last way.
struct VaryAt {
  const char* base;
  size_t offset;
  int way;
  // The answer goes out through a pointer because the visitor may be copied on its way through the
  // list function.
  bool* varied;
  // The ellipsis takes entries with an animate flag as well as those without. An entry marked
  // SVGNotRead goes to the overload below, which is the better match, so it is never varied.
  template <class M>
  void operator()(const char*, M& m, ...) {
    if (static_cast<size_t>(reinterpret_cast<const char*>(&m) - base) == offset) *varied = Vary{way}(m);
  }
  template <class M>
  void operator()(const char*, M&, SVGNotRead) {}
};

// The offset may have been measured on another atom, since the layout is the same for all. Returns
// false, with the atom unchanged, when the way is past the member's last.
bool Varied(SVG_NAtom& atom, size_t offset, int way) {
  bool varied = false;
  SVGAtomMembers(atom, VaryAt{reinterpret_cast<const char*>(&atom), offset, way, &varied});
  return varied;
}

// An atom with one curve point and one gradient stop, so that their members can be varied.
void WithListElements(SVG_NAtom* a) {
  a->mCurvePoints.Add(new SVG_CurvePoint{1, 2, 3, 4, 5, 6});
  a->mGradientStops.Add(new SVG_GradientStop{IColor(255, 1, 2, 3), 0.25});
}

// The size is the same for every key, so two keys can differ only through the atom.
std::string KeyOf(const SVG_NAtom& atom) {
  std::string key;
  SVGDrawKey(atom, 64, 40, &key);
  return key;
}

}  // namespace

TEST(PictureKey, TheListHoldsEveryMemberOfTheAtomOfItsCurvePointsAndOfItsGradientStops) {
  // The atom's list covers a list member as one block of bytes and says nothing of its elements,
  // so the two element types are checked on their own. The lambdas are there because a function
  // template cannot be passed by name alone.
  ExpectEveryMemberListed<SVG_NAtom>("SVG_NAtom", Members<SVG_NAtom>([](auto& a, auto&& v) { SVGAtomMembers(a, v); }));
  ExpectEveryMemberListed<SVG_CurvePoint>(
      "SVG_CurvePoint", Members<SVG_CurvePoint>([](auto& p, auto&& v) { SVGCurvePointMembers(p, v); }));
  ExpectEveryMemberListed<SVG_GradientStop>(
      "SVG_GradientStop", Members<SVG_GradientStop>([](auto& s, auto&& v) { SVGGradientStopMembers(s, v); }));
}

// Tries each way of varying each member the draw reads and expects a different key. For a member
// with an animate flag it also expects the opposite while the flag is off.
TEST(PictureKey, EveryMemberTheDrawReadsChangesTheKeyAndAnAnimationInputOnlyWhileAnimated) {
  const std::vector<Member> members = Members<SVG_NAtom>([](auto& a, auto&& v) { SVGAtomMembers(a, v); });
  for (const Member& m : members) {
    if (!m.read) continue;
    // Each way of varying the member: a colour's four channels one by one, another list
    // element, and each member of the first element in turn.
    for (int way = 0;; ++way) {
      // A new atom for each way, so that each key differs from its "before" by one change and not
      // by the sum of the earlier ones.
      SVG_NAtom atom;
      WithListElements(&atom);
      // Flips the animate flag, which is off in a new atom, before the first key is taken. The
      // change of key then comes from the input and not from the flag.
      if (m.flag >= 0) Varied(atom, static_cast<size_t>(m.flag), 0);
      const std::string before = KeyOf(atom);
      // The loop ends here: a colour succeeds for ways 0 to 3 and stops at 4. Failing at way 0
      // means that the member was never tested, which counts as an error.
      if (!Varied(atom, m.offset, way)) {
        EXPECT_GT(way, 0) << m.name << ": the test has no way to vary it";
        break;
      }
      EXPECT_TRUE(KeyOf(atom) != before) << m.name << ", way " << way;
      if (m.flag < 0) continue;
      // Not animated, the input is no input.
      SVG_NAtom still;
      WithListElements(&still);
      const std::string unvaried = KeyOf(still);
      // The result can be ignored, because the same way has just succeeded on the other atom.
      Varied(still, m.offset, way);
      EXPECT_TRUE(KeyOf(still) == unvaried) << m.name << " varied without its animate flag";
    }
  }
}
