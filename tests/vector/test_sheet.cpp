// A sheet with every atom kind drawn through the engine, written as a picture to look at.
#include <gtest/gtest.h>

#include <cmath>

#include "IGraphicsHeadless.h"
#include "vector_test_support.h"

namespace {

// Lets the engine draw a scene element as one of its controls. IRECTResize is given left, top,
// width and height, so the far edges of r are turned into sizes. The element is borrowed: nothing
// here deletes it, and it must still exist whenever the control is drawn.
class ElementControl : public IControl {
 public:
  ElementControl(IRECT r, SVG_Element* element)
      : IControl(nullptr, IRECTResize(r.L, r.T, r.R - r.L, r.B - r.T)), mElement(element) {}
  bool Draw(IGraphics* g) override { return mElement->Draw(g, mRECT, 0, nullptr); }

 private:
  SVG_Element* mElement;
};

// The offsets are in pixels because mPixelUnits is set, and that flag covers the atom's
// translation as well. The examples below therefore use either a shadow or a translation, not both
// on one atom.
void Shadow(SVG_NAtom* a, double x, double y, double blur) {
  a->mShadow = true;
  a->mPixelUnits = true;
  a->mShadowX = x;
  a->mShadowY = y;
  a->mShadowOpacity = 45;
  a->mShadowBlur = blur;
}

// One atom of each kind, each showing some of what its kind can do.
SVG_NAtom* Example(int kind) {
  // The caller takes over the new atom and has to hand it to a layer. A kind without a case below
  // would come back in this plain blue.
  SVG_NAtom* a = Shape(kind, IColor(255, 40, 90, 160));
  switch (kind) {
    case SVG_KIND_ROUND_RECT:
      a->mCornerRadius = 40;
      a->mCornerTopLeft = false;
      a->mRectAspect = 20;
      a->mGradient = true;
      a->mGradientHorizontal = false;
      a->mGradientStops.Add(Stop(0, IColor(255, 20, 40, 120)));
      a->mGradientStops.Add(Stop(1, IColor(255, 120, 200, 255)));
      Shadow(a, 3, 3, 8);
      break;
    case SVG_KIND_ELLIPSE:
      a->mEllipseAspect = -30;
      a->mColor = IColor(255, 230, 120, 30);
      Shadow(a, 2, 4, 10);
      break;
    case SVG_KIND_ARC:
      a->mArcStart = -135;
      a->mArcEnd = 90;
      a->mFill = false;
      a->mLineWidth = 12;
      a->mColor = IColor(255, 200, 40, 60);
      break;
    case SVG_KIND_STAR:
      a->mStarPoints = 6;
      a->mStarInnerInset = 55;
      a->mColor = IColor(255, 240, 190, 20);
      Shadow(a, 2, 2, 6);
      break;
    case SVG_KIND_TRIANGLE:
      a->mTriangleHalfBase = 70;
      a->mColor = IColor(255, 40, 160, 80);
      a->mRotate = true;
      a->mRotateAngle = 180;
      break;
    case SVG_KIND_NEEDLE:
      a->mNeedleLength = 50;
      a->mLineWidth = 8;
      a->mColor = IColor(255, 200, 30, 30);
      a->mRotate = true;
      a->mRotateAngle = 35;
      a->mRotatePivotY = 0;
      a->mTranslate = true;
      a->mTranslateY = 0;
      break;
    case SVG_KIND_TICKS:
      a->mTickStart = -135;
      a->mTickEnd = 135;
      // 27 intervals over the 270 degrees from -135 to 135 put a tick at every tenth degree, 28
      // ticks in all. The insets let them run from 70 % to 95 % of the radius.
      a->mTickCount = 27;
      a->mTickInnerInset = 30;
      a->mTickOuterInset = 5;
      a->mColor = IColor(255, 30, 30, 30);
      break;
    case SVG_KIND_HLINES:
      a->mHLinesSpacing = 20;
      a->mHLinesLength = 80;
      a->mColor = IColor(255, 90, 90, 90);
      break;
    case SVG_KIND_VLINES:
      a->mVLinesSpacing = 15;
      a->mVLinesOneSided = true;
      a->mColor = IColor(255, 90, 90, 90);
      break;
    case SVG_KIND_CURVE:
      // A drop: design (128, 128) is the cell's top-left corner, so the curve is moved to the
      // middle.
      a->mCurvePoints.Add(Node(192, 130, 150, 200, 234, 200));
      a->mCurvePoints.Add(Node(192, 246, 250, 246, 134, 246));
      a->mTranslate = true;
      // The drop's axis at x = 192 lands at (192 - 128) / 256, a quarter of the width, and 25 more
      // brings it to the half.
      a->mTranslateX = 25;
      a->mTranslateY = 0;
      a->mColor = IColor(255, 30, 140, 200);
      break;
    case SVG_KIND_TEXT_CAIRO:
      // Built by hand and not by CreateTextCairo, so the font family stays at the atom's default
      // while the size, weight and alignment are set here.
      a->mText.Set("-23.0 LUFS");
      a->mFontSize = 18;
      a->mFontWeight = SVG_NAtom_Text::SVG_WEIGHT_BOLD;
      a->mTextHAlign = SVG_NAtom_Text::SVG_HALIGN_CENTER;
      a->mTextVAlign = SVG_NAtom_Text::SVG_VALIGN_MIDDLE;
      a->mColor = IColor(255, 20, 20, 20);
      Shadow(a, 2, 2, 4);
      break;
    case SVG_KIND_TEXT_ITEXT:
      a->mText.Set("Framework text");
      a->mIText.mSize = 14;
      a->mIText.mVAlign = 3;
      a->mColor = IColor(255, 150, 20, 120);
      break;
    default:
      break;
  }
  return a;
}

// Indexed by kind, and the loop below starts at 1, so entry 0 is a filler. A further kind needs a
// name here, a case in Example and room in the grid.
const char* const kNames[] = {"",           "1 round rect",  "2 ellipse",     "3 arc",     "4 star",
                              "5 triangle", "6 needle",      "7 ticks",       "8 h-lines", "9 v-lines",
                              "10 curve",   "11 cairo text", "12 engine text"};

TEST(VectorSheet, EveryAtomKindDrawsIntoTheBackBuffer) {
  const int cellW = 150, cellH = 130, columns = 4, rows = 3;
  IGraphicsHeadless g(nullptr, cellW * columns, cellH * rows);
  g.PrepDraw();
  // Collects the elements that the controls merely point at, so it has to live until g.Draw has
  // returned.
  SVG_Element_List scene;

  // A light background element under everything.
  SVG_Element* back = new SVG_Element;
  SVG_Layer* backLayer = new SVG_Layer;
  // The check at the end of the test compares pixels with this colour, so the two must be changed
  // together.
  backLayer->AddAtom(Shape(SVG_KIND_ROUND_RECT, IColor(255, 236, 236, 232)));
  back->AddLayer(backLayer);
  scene.Add(back);
  g.AttachControl(new ElementControl(IRECT(0, 0, cellW * columns, cellH * rows), back));

  std::vector<IRECT> shapes;
  for (int kind = 1; kind <= 12; ++kind) {
    // Kind 7, for example, gets column 6 % 4 = 2 and row 6 / 4 = 1, so its cell spans 300 to 450
    // across and 130 to 260 down.
    const int col = (kind - 1) % columns, row = (kind - 1) / columns;
    const IRECT cell(col * cellW, row * cellH, (col + 1) * cellW, (row + 1) * cellH);
    // Leaves 120 x 90 pixels for the shape. The caption starts 4 pixels below it, so its letters
    // are not counted as the shape's ink.
    const IRECT shape(cell.L + 15, cell.T + 10, cell.R - 15, cell.B - 30);
    const IRECT caption(cell.L, cell.B - 26, cell.R, cell.B - 4);
    shapes.push_back(shape);

    SVG_Element* element = new SVG_Element;
    SVG_Layer* layer = new SVG_Layer;
    layer->AddAtom(Example(kind));
    element->AddLayer(layer);
    scene.Add(element);
    g.AttachControl(new ElementControl(shape, element));

    SVG_Element* label = new SVG_Element;
    SVG_Layer* labelLayer = new SVG_Layer;
    SVG_NAtom* text = labelLayer->CreateTextCairo(
        WDL_String(kNames[kind]), nullptr, 11, SVG_NAtom_Text::SVG_WEIGHT_NORMAL, SVG_NAtom_Text::SVG_SLANT_NORMAL,
        SVG_NAtom_Text::SVG_HALIGN_CENTER, SVG_NAtom_Text::SVG_VALIGN_MIDDLE, SVG_NAtom_Text::SVG_QUALITY_DEFAULT);
    text->mColor = IColor(255, 60, 60, 60);
    label->AddLayer(labelLayer);
    scene.Add(label);
    g.AttachControl(new ElementControl(caption, label));
  }

  IRECT all(0, 0, g.GetWidth(), g.GetHeight());
  g.Draw(&all);
  // Written before the pixels are checked, so the picture is there to look at when a shape fails.
  const std::string path = g.WritePNG("vector-sheet");
  EXPECT_FALSE(path.empty());

  // Every shape put ink into its rectangle that differs from the background.
  for (size_t i = 0; i < shapes.size(); ++i) {
    const IRECT& r = shapes[i];
    int inked = 0;
    for (int y = r.T; y < r.B; ++y)
      for (int x = r.L; x < r.R; ++x) {
        const LICE_pixel p = g.Pixel(x, y);
        // The three channel differences are summed. A faint edge pixel of (216, 216, 212) gives 60
        // and is not counted, while the line grey (90, 90, 90) gives 434.
        if (std::abs(LICE_GETR(p) - 236) + std::abs(LICE_GETG(p) - 236) + std::abs(LICE_GETB(p) - 232) > 60) ++inked;
      }
    EXPECT_GT(inked, 100) << kNames[i + 1];
  }
}

}  // namespace
