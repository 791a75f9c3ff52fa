// The editor's vector scene and the layout of its 177 controls, as the constructor builds them.
#include <set>
#include <typeinfo>

#include "IGraphicsHeadless.h"
#include "SVGPresetMenu.h"
#include "editor_test_support.h"

using namespace plugin_test;
using namespace editor_test;

namespace {

// Builds a fresh plug-in for every test and looks at the scene and controls its constructor made,
// without opening a window. A test may resize or change them freely.
class EditorScene : public ::testing::Test {
 protected:
  void SetUp() override { mPlug = NewPlug(); }

  // Gives null for an index past the end, so the callers keep to the known element count.
  SVG_Element* Element(int i) { return mPlug->mSVGScene.Get(i); }
  // Atom f of layer l of element e.
  SVG_NAtom* Atom(int e, int l, int f = 0) { return Element(e)->mLayers.Get(l)->mAtoms.Get(f); }

  // Every atom of the scene.
  template <class Fn>
  void ForEachAtom(Fn fn) {
    // Visits elements, layers and frames in scene order, handing fn the element index with the
    // atom. Elements without layers are passed over, and the size checks keep Atom from meeting a
    // null layer.
    for (int e = 0; e < mPlug->mSVGScene.GetSize(); ++e)
      for (int l = 0; l < Element(e)->mLayers.GetSize(); ++l)
        for (int a = 0; a < Element(e)->mLayers.Get(l)->mAtoms.GetSize(); ++a) fn(e, Atom(e, l, a));
  }

  // Declared before mPlug, so it is set up first and destroyed last; the plug-in has its folder
  // for its whole life.
  UserFolder mFolder;
  std::unique_ptr<Vexlora3> mPlug;
};

// 21 of the 60 elements; the other 39 must have at least one layer.
const std::set<int> kWithoutLayers = {3,  14, 15, 16, 17, 18, 19, 27, 28, 29, 36,
                                      37, 38, 39, 42, 44, 49, 56, 57, 58, 59};
// This set and the next do not overlap. The 43 elements in neither are expected to report 0
// frames.
const std::set<int> kTwoFrames = {5, 6, 13, 21, 35, 43};
const std::set<int> kOneFrame = {22, 30, 31, 32, 33, 34, 41, 47, 48, 52, 53};
const std::set<int> kUnscalable = {0, 1, 50};

TEST_F(EditorScene, SixtyElementsWithTheirLayersFramesAndScaling) {
  // An ASSERT, since the loop below indexes all sixty.
  ASSERT_EQ(mPlug->mSVGScene.GetSize(), 60);
  EXPECT_EQ(mPlug->mSVGScene.Get(60), nullptr);
  for (int e = 0; e < 60; ++e) {
    SCOPED_TRACE(e);
    const SVG_Element* element = Element(e);
    ASSERT_NE(element, nullptr);
    EXPECT_TRUE(element->mVisible);
    // Compares two truth values, so it fails both when a listed element has layers and when an
    // unlisted one has none.
    EXPECT_EQ(element->mLayers.GetSize() == 0, kWithoutLayers.count(e) == 1);
    const int frames = kTwoFrames.count(e) ? 2 : kOneFrame.count(e) ? 1 : 0;
    EXPECT_EQ(element->mNFrames, frames);
    EXPECT_EQ(element->mScalable, kUnscalable.count(e) == 0);
  }
}

TEST_F(EditorScene, FinalSweepsLeaveNoEffectsOrBlurredShadowsAndNoColourAnimation) {
  // Counts the visits so that the test cannot pass by looking at nothing.
  int atoms = 0;
  ForEachAtom([&](int e, SVG_NAtom* a) {
    SCOPED_TRACE(e);
    ++atoms;
    EXPECT_FALSE(a->mEffects);
    EXPECT_FALSE(a->mShadowBlurOn);
    EXPECT_FALSE(a->mColorAnimate);
    EXPECT_EQ(a->mColorTo, COLOR_BLACK);
  });
  // With 21 elements empty, more than 60 atoms also means that some elements hold several.
  EXPECT_GT(atoms, 60);
}

// The palette and the colours of their own, as drawn.
TEST_F(EditorScene, ElementsCarryTheirColoursShapesAndTexts) {
  // Layer and frame find the atom within its element: rows 5/0/0 and 5/0/1 are the same text in
  // its two frames, in different colours.
  struct Row {
    int element, layer, frame;
    int kind;
    // Alpha comes first, then red, green and blue, so the pill of element 21 is white at alpha 150
    // over what lies below.
    IColor color;
  };
  // clang-format off
  const Row rows[] = {
    {0,  0, 0, SVG_KIND_ROUND_RECT, IColor(255, 0xf0, 0x91, 0x35)},
    {50, 0, 0, SVG_KIND_ROUND_RECT, IColor(255, 0x4e, 0x79, 0xa3)},
    {1,  0, 0, SVG_KIND_HLINES,     IColor(255, 127, 127, 127)},
    {2,  0, 0, SVG_KIND_ROUND_RECT, IColor(255, 0xe2, 0xd4, 0xb7)},
    {51, 0, 0, SVG_KIND_ROUND_RECT, IColor(255, 0xcf, 0xd1, 0xc7)},
    {4,  0, 0, SVG_KIND_ROUND_RECT, IColor(255, 33, 34, 35)},
    {4,  1, 0, SVG_KIND_TEXT_CAIRO, IColor(255, 181, 185, 188)},
    {5,  0, 0, SVG_KIND_TEXT_CAIRO, IColor(255, 0xef, 0xef, 0xef)},
    {5,  0, 1, SVG_KIND_TEXT_CAIRO, IColor(255, 0x8f, 0x8f, 0x8f)},
    {7,  0, 0, SVG_KIND_TEXT_CAIRO, IColor(255, 0xff, 0xe2, 0x68)},
    {11, 0, 0, SVG_KIND_ELLIPSE,    IColor(255, 61, 62, 63)},
    {21, 0, 0, SVG_KIND_ROUND_RECT, IColor(150, 255, 255, 255)},
    {21, 1, 0, SVG_KIND_ROUND_RECT, IColor(64, 0, 0, 0)},
    {21, 2, 1, SVG_KIND_TEXT_CAIRO, IColor(255, 0x60, 0x5d, 0x56)},
    {22, 0, 0, SVG_KIND_ROUND_RECT, IColor(255, 0x5b, 0x58, 0x51)},
    {22, 1, 0, SVG_KIND_TEXT_CAIRO, IColor(255, 0xff, 0xff, 0xe4)},
    {30, 0, 0, SVG_KIND_ROUND_RECT, IColor(255, 0xea, 0xe7, 0xd4)},
    {34, 0, 0, SVG_KIND_ROUND_RECT, IColor(255, 0xec, 0xe2, 0xa6)},
    {32, 0, 0, SVG_KIND_ROUND_RECT, IColor(255, 0x24, 0x24, 0x24)},
    {35, 1, 1, SVG_KIND_TEXT_CAIRO, IColor(255, 127, 127, 127)},
    {41, 0, 0, SVG_KIND_TEXT_CAIRO, IColor(255, 0x3c, 0x3c, 0x3a)},
    {47, 0, 0, SVG_KIND_ROUND_RECT, IColor(255, 0xf7, 0xf5, 0xee)},
    {47, 1, 0, SVG_KIND_ROUND_RECT, IColor(255, 0x95, 0x94, 0x90)},
    {54, 0, 0, SVG_KIND_ROUND_RECT, IColor(255, 0xe2, 0xd4, 0xb7)},
  };
  // clang-format on
  for (const Row& r : rows) {
    SCOPED_TRACE(::testing::Message() << "element " << r.element << " layer " << r.layer << " frame " << r.frame);
    const SVG_NAtom* a = Atom(r.element, r.layer, r.frame);
    // Stops before the atom is read if the layer has fewer frames than the row says.
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->mKind, r.kind);
    EXPECT_EQ(a->mColor, r.color);
  }

  // The switch toggles between "OFF" and a bold "ON" over the pill and its outline.
  EXPECT_STREQ(Atom(21, 2, 0)->mText.Get(), "OFF");
  // Frame 0 is off and frame 1 is on, both in layer 2, above the two background layers.
  EXPECT_STREQ(Atom(21, 2, 1)->mText.Get(), "ON");
  EXPECT_EQ(Atom(21, 2, 1)->mFontWeight, SVG_NAtom_Text::SVG_WEIGHT_BOLD);
  EXPECT_FALSE(Atom(21, 1)->mFill) << "the outline is stroked";
  EXPECT_EQ(Atom(21, 1)->mLineWidth, 1.0);
  // Pixel units, one rounded corner and the pixel shadow of the band.
  const SVG_NAtom* band = Atom(2, 0);
  EXPECT_TRUE(band->mPixelUnits);
  EXPECT_EQ(band->mCornerRadius, 10.0);
  EXPECT_TRUE(band->mCornerBottomLeft);
  // One check for the three corners that must stay square; any of them being rounded fails it.
  EXPECT_FALSE(band->mCornerTopLeft || band->mCornerTopRight || band->mCornerBottomRight);
  EXPECT_TRUE(band->mShadow);
  EXPECT_EQ(band->mShadowX, 2.0);
  EXPECT_EQ(band->mShadowOpacity, 20.0);
  // The readout value: bold, right-aligned, scaled to 80 % and moved by nothing.
  const SVG_NAtom* value = Atom(32, 1);
  EXPECT_EQ(value->mFontSize, 30);
  EXPECT_EQ(value->mTextHAlign, SVG_NAtom_Text::SVG_HALIGN_RIGHT);
  EXPECT_EQ(value->mTextVAlign, SVG_NAtom_Text::SVG_VALIGN_MIDDLE);
  EXPECT_TRUE(value->mShapeScale);
  // In percent, and horizontal: the digits are narrowed without lowering the font size.
  EXPECT_EQ(value->mShapeScaleX, 80.0);
  EXPECT_TRUE(value->mTranslate);
  EXPECT_EQ(value->mTranslateX, 0.0);
  EXPECT_EQ(value->mTranslateY, 0.0);
  // Element 53 carries the same kind of value in a smaller size.
  EXPECT_EQ(Atom(53, 1)->mFontSize, 24);
  // The grip's raster and the rotated caption.
  const SVG_NAtom* grip = Atom(1, 0);
  EXPECT_EQ(grip->mHLinesLength, 200.0);
  EXPECT_EQ(grip->mHLinesSpacing, 50.0);
  EXPECT_TRUE(grip->mHLinesOneSided);
  EXPECT_EQ(grip->mLineWidth, 30.0);
  EXPECT_EQ(grip->mRotateAngle, -45.0);
  EXPECT_EQ(Atom(41, 0)->mRotateAngle, -90.0);
  EXPECT_EQ(Atom(0, 0)->mLineWidth, 0.0);
}

TEST_F(EditorScene, OnlyThePresetNameDrawsInTheDefaultFamily) {
  ForEachAtom([&](int e, SVG_NAtom* a) {
    // Returns from the lambda alone, so the walk goes on with the next atom.
    if (a->mKind != SVG_KIND_TEXT_CAIRO) return;
    SCOPED_TRACE(e);
    // Inside the lambda a failed ASSERT leaves just this atom, and the ones after it are still
    // checked.
    ASSERT_NE(a->mFontFamily, nullptr);
    EXPECT_STREQ(a->mFontFamily, e == 4 ? "" : "Verdana");
  });
}

TEST_F(EditorScene, MeterBarIsAGradientUnderASlidingCover) {
  const SVG_Element* bar = Element(45);
  // Fixes the layer count first, because the gradient is read from layer 0 and the cover above it
  // from layer 1.
  ASSERT_EQ(bar->mLayers.GetSize(), 2);
  const SVG_NAtom* gradient = Atom(45, 0);
  EXPECT_TRUE(gradient->mGradient);
  EXPECT_FALSE(gradient->mGradientHorizontal) << "from the bottom up";
  EXPECT_EQ(gradient->mColor, IColor(255, 0xf0, 0xa8, 0x37));
  struct Stop {
    IColor color;
    double offset;
  };
  // Every colour has a stop at both ends of its band, so the bands are flat: orange up to 0.75,
  // white up to 5/6, red above. The steps of 0.0001 between bands make hard edges instead of
  // blends.
  const Stop stops[] = {
      {IColor(255, 0xf0, 0xa9, 0x38), 0.0},
      {IColor(255, 0xf0, 0xa9, 0x38), 0.75},
      {IColor(255, 0xff, 0xff, 0xff), 0.7501},
      {IColor(255, 0xff, 0xff, 0xff), 0.8333333333333334},
      {IColor(255, 0xed, 0x5a, 0x5a), 0.8334333333333334},
      {IColor(255, 0xed, 0x5a, 0x5a), 1.0},
  };
  // Must hold before the loop reads the six stops by index.
  ASSERT_EQ(gradient->mGradientStops.GetSize(), 6);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(gradient->mGradientStops.Get(i)->mColor, stops[i].color);
    // Allows a few units in the last place, as offsets such as 5/6 have no exact binary form.
    EXPECT_DOUBLE_EQ(gradient->mGradientStops.Get(i)->mOffset, stops[i].offset);
  }
  const SVG_NAtom* cover = Atom(45, 1);
  EXPECT_EQ(cover->mColor, IColor(255, 0x3e, 0x3e, 0x3e));
  EXPECT_TRUE(cover->mTranslate);
  EXPECT_TRUE(cover->mTranslateAnimate);
  EXPECT_EQ(cover->mTranslateToX, 0.0);
  // The cover moves along y alone, and negative is upwards, so its movement uncovers the gradient
  // from the bottom.
  EXPECT_EQ(cover->mTranslateToY, -100.0);

  const SVG_NAtom* text = Atom(46, 0);
  EXPECT_EQ(text->mFontSize, 8);
  EXPECT_EQ(text->mTextHAlign, SVG_NAtom_Text::SVG_HALIGN_RIGHT);
  EXPECT_EQ(text->mColor, COLOR_BLACK);
}

TEST_F(EditorScene, OverLEDHasADarkBaseAndATransparentOrLitLight) {
  ASSERT_EQ(Element(43)->mLayers.GetSize(), 2);
  EXPECT_EQ(Atom(43, 0)->mColor, IColor(255, 0x3e, 0x3e, 0x3e));
  ASSERT_EQ(Element(43)->mLayers.Get(1)->mAtoms.GetSize(), 2);
  // Both frames have the same red, green and blue and differ in alpha alone, 0 against 255.
  // Choosing the frame therefore switches the light while the dark base stays.
  EXPECT_EQ(Atom(43, 1, 0)->mColor, IColor(0, 0xff, 0xc2, 0x45));
  EXPECT_EQ(Atom(43, 1, 1)->mColor, IColor(255, 0xff, 0xc2, 0x45));
}

// The scale reaches the atoms of the scalable elements only, with the framework text size.
TEST_F(EditorScene, ResizeScalesTheScalableElementsAtoms) {
  // Setting the parameter leaves the atoms as they are; the scale reaches them in OnWindowResize.
  SetPlain(mPlug.get(), PARAM_GUI_SCALE, 2.0);
  mPlug->OnWindowResize(0);
  EXPECT_EQ(Atom(32, 1)->mScaleY, 1.0) << "keep-controls 0 changes nothing";
  mPlug->OnWindowResize(1);
  ForEachAtom([&](int e, SVG_NAtom* a) {
    SCOPED_TRACE(e);
    const double want = kUnscalable.count(e) ? 1.0 : 2.0;
    EXPECT_EQ(a->mScaleX, want);
    EXPECT_EQ(a->mScaleY, want);
    // Checked on every atom, scalable or not: a font kept from before the resize would go on
    // drawing at the old size.
    EXPECT_EQ(a->mIText.mCached, nullptr);
    if (!kUnscalable.count(e)) {
      // The product is cut to a whole number, as the text size is an int. Font size 30 at scale 2
      // gives 60.
      EXPECT_EQ(a->mIText.mSize, static_cast<int>(a->mFontSize * 2.0));
    }
  });
  EXPECT_EQ(Atom(32, 1)->mIText.mSize, 60) << "the readout value at font size 60";
}

// clang-format off
// Control classes and how many of each the editor has.
struct ClassCount {
  const char* name;
  // A plain function pointer, so that instances of the template below can stand in one table for
  // unrelated classes.
  bool (*is)(IControl*);
  int count;
};
// Matches the exact class; a derived control does not count for its base as it would with
// dynamic_cast. The counts in the table can thus add up to 177 with no control counted twice.
template <class T> bool Is(IControl* c) { return typeid(*c) == typeid(T); }
const ClassCount kClassCounts[] = {
  {"ITextControl_SVG1",           Is<ITextControl_SVG1>,           116},
  {"IBitmapControl_SVG1",         Is<IBitmapControl_SVG1>,         27},
  {"ISVGClickControl",            Is<ISVGClickControl>,            9},
  {"ISVGKnobControl",             Is<ISVGKnobControl>,             6},
  {"IMyPopupMenu_SVG1",           Is<IMyPopupMenu_SVG1>,           5},
  {"IParameterButton_SVG1",       Is<IParameterButton_SVG1>,       5},
  {"ISwitchControl_SVG1",         Is<ISwitchControl_SVG1>,         4},
  {"IPanelControlSVG",            Is<IPanelControlSVG>,            2},
  {"IInvisibleClickControl_SVG1", Is<IInvisibleClickControl_SVG1>, 1},
  {"IExtPresetMenu_SVG1",         Is<IExtPresetMenu_SVG1>,         1},
  {"ISVGResizeControl",           Is<ISVGResizeControl>,           1},
};
// clang-format on

std::vector<int> Range(std::vector<std::pair<int, int>> spans) {
  // Both ends of a span belong to it: {0, 0} gives one index and {2, 3} gives two.
  std::vector<int> out;
  for (auto [from, to] : spans)
    for (int i = from; i <= to; ++i) out.push_back(i);
  return out;
}

// Copies the buffer into a vector so that a failing comparison prints the indices.
std::vector<int> List(const WDL_TypedBuf<int>& buf) { return std::vector<int>(buf.Get(), buf.Get() + buf.GetSize()); }

using EditorLayout = EditorScene;

TEST_F(EditorLayout, OneHundredSeventySevenControlsOfTheirClasses) {
  IGraphics* g = mPlug->GetGraphics();
  // Stops here on a wrong count, since the fixed indices below would then name other controls or
  // none.
  ASSERT_EQ(g->GetNControls(), 177);
  for (const ClassCount& c : kClassCounts) {
    int n = 0;
    for (int i = 0; i < g->GetNControls(); ++i) n += c.is(g->GetControl(i)) ? 1 : 0;
    EXPECT_EQ(n, c.count) << c.name;
  }
  // The resize control is attached last. Controls are drawn in attach order, so it lies on top of
  // the others.
  EXPECT_EQ(static_cast<IControl*>(mPlug->mResizeControl), g->GetControl(176));
  EXPECT_EQ(mPlug->mResizeControl->mActionIdx, CMD_RESIZE_DRAG);
  EXPECT_EQ(dynamic_cast<IInvisibleClickControl_SVG1*>(g->GetControl(13))->mActionIdx, CMD_SCALE_RESET);
  EXPECT_EQ(dynamic_cast<ISVGClickControl*>(g->GetControl(24))->mActionIdx, CMD_RESET_METERS);
}

TEST_F(EditorLayout, GroupListsInAttachOrder) {
  // The two lists share no index, so the groups can be shown and hidden independently. Indices in
  // neither list, such as 132 or the channel strips from 152 on, belong to both meter types.
  EXPECT_EQ(List(mPlug->mRMSControls), Range({{0, 0}, {2, 3}, {25, 44}, {56, 89}}));
  EXPECT_EQ(List(mPlug->mEBUControls), Range({{1, 1}, {4, 5}, {45, 55}, {90, 128}}));
  // 1 + 2 + 20 + 34 for RMS, and 1 + 2 + 11 + 39 = 53 for EBU. A control added to a group shifts
  // the spans above as well as these sums.
  EXPECT_EQ(mPlug->mRMSControls.GetSize(), 57);
  EXPECT_EQ(mPlug->mEBUControls.GetSize(), 53);
}

TEST_F(EditorLayout, IndexMembersNameTheirControls) {
  // Pairs a member with its expected index; the name makes a failure readable. Inserting a control
  // earlier in the layout moves all the later indices.
  struct Row {
    const char* name;
    int got, want;
  };
  Vexlora3& p = *mPlug;
  // clang-format off
  const Row rows[] = {
    {"RMS IL", p.mRMSILControl, 59},        {"RMS IL unit", p.mRMSILUnitControl, 60},
    {"RMS ML", p.mRMSMLControl, 65},        {"RMS ML unit", p.mRMSMLUnitControl, 66},
    {"RMS ML max", p.mRMSMLMaxControl, 70}, {"RMS ML max unit", p.mRMSMLMaxUnitControl, 71},
    {"RMS peak", p.mRMSPeakMaxControl, 76}, {"RMS peak unit", p.mRMSPeakMaxUnitControl, 77},
    {"RMS TP", p.mRMSTPMaxControl, 82},     {"RMS TP unit", p.mRMSTPMaxUnitControl, 83},
    {"RMS crest", p.mRMSCrestControl, 88},  {"RMS crest unit", p.mRMSCrestUnitControl, 89},
    {"EBU IL", p.mEBUILControl, 93},        {"EBU IL unit", p.mEBUILUnitControl, 94},
    {"EBU SL", p.mEBUSLControl, 99},        {"EBU SL unit", p.mEBUSLUnitControl, 100},
    {"EBU SL max", p.mEBUSLMaxControl, 104}, {"EBU SL max unit", p.mEBUSLMaxUnitControl, 105},
    {"EBU ML", p.mEBUMLControl, 110},       {"EBU ML unit", p.mEBUMLUnitControl, 111},
    {"EBU ML max", p.mEBUMLMaxControl, 115}, {"EBU ML max unit", p.mEBUMLMaxUnitControl, 116},
    {"EBU TP", p.mEBUTPMaxControl, 121},    {"EBU TP unit", p.mEBUTPMaxUnitControl, 122},
    {"EBU LRA", p.mEBULRAControl, 127},     {"EBU LRA unit", p.mEBULRAUnitControl, 128},
    {"bar caption", p.mBarCaptionControl, 132}, {"bar unit", p.mBarUnitControl, 133},
  };
  // clang-format on
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.name;
  // Four controls per channel in a fixed order: label, bar, value, LED. Channel 1 takes 152 to 155
  // and channel 6 takes 172 to 175, right before the resize control at 176.
  for (int c = 0; c < 6; ++c) {
    EXPECT_EQ(p.mChannelLabelControls[c], 152 + 4 * c);
    EXPECT_EQ(p.mBarControls[c], 153 + 4 * c);
    EXPECT_EQ(p.mBarValueControls[c], 154 + 4 * c);
    EXPECT_EQ(p.mLEDControls[c], 155 + 4 * c);
  }
  IGraphics* g = p.GetGraphics();
  EXPECT_EQ(TextOf(g, p.mRMSILControl), "-144.0") << "every numeric value starts at the floor";
  EXPECT_EQ(TextOf(g, p.mBarValueControls[5]), "-144.0");
  EXPECT_EQ(TextOf(g, p.mRMSTPMaxUnitControl), "dBTP");
  EXPECT_EQ(TextOf(g, p.mEBULRAUnitControl), "LU");
  // Addressed by number, as the index members do not cover the title lines.
  EXPECT_EQ(TextOf(g, 86), " ") << "the crest tile's blank first title line";
  EXPECT_EQ(TextOf(g, 87), "PILR");
  const std::vector<std::string> marks = {"12", "0", "12", "24", "36", "48"};
  // Three columns of six marks follow one another: 134 to 139, 140 to 145 and 146 to 151. The
  // marks below zero are written without a sign.
  for (int j = 0; j < 3; ++j)
    for (int k = 0; k < 6; ++k) EXPECT_EQ(TextOf(g, 134 + 6 * j + k), marks[k]);
}

TEST_F(EditorLayout, RectanglesAtScaleOneAndOneAndAHalf) {
  IGraphics* g = mPlug->GetGraphics();
  // Returns a copy, so a rectangle read earlier does not change when the controls are placed
  // again.
  auto rect = [g](int idx) { return *g->GetControl(idx)->GetRECT(); };
  EXPECT_EQ(rect(0), IRECT(0, 0, 616, 352));
  EXPECT_EQ(rect(1), IRECT(0, 0, 616, 352));
  // A square of 16 pixels in the bottom right corner of the 616 by 352 window.
  EXPECT_EQ(rect(176), IRECT(600, 336, 616, 352));
  EXPECT_EQ(rect(153), IRECT(408, 112, 424, 328)) << "the first meter bar";
  EXPECT_EQ(rect(15), IRECT(474, 8, 674, 24)) << "the version caption reaches past the window";
  // The bottom edge, 357, lies below the window's 352; controls may reach outside it.
  EXPECT_EQ(rect(24), IRECT(333, 317, 373, 357));
  EXPECT_EQ(rect(129), IRECT(400, 92, 462, 372));
  EXPECT_EQ(rect(132), IRECT(591, 245, 614, 371));
  // The eleven pairs match RMS controls 25 to 35 with EBU controls 45 to 55, always 20 apart.
  // Twins share one place, so switching the type swaps them without moving anything.
  for (auto [a, b] : std::vector<std::pair<int, int>>{{27, 47},
                                                      {29, 49},
                                                      {32, 52},
                                                      {35, 55},
                                                      {25, 45},
                                                      {26, 46},
                                                      {28, 48},
                                                      {30, 50},
                                                      {31, 51},
                                                      {33, 53},
                                                      {34, 54}})
    EXPECT_EQ(rect(a), rect(b)) << a << " and " << b;

  SetPlain(mPlug.get(), PARAM_GUI_SCALE, 1.5);
  // The call places the existing controls for the new scale; changing the parameter alone does not
  // move them.
  mPlug->InitControls(g, 1);
  EXPECT_EQ(g->GetNControls(), 177) << "status 1 only places the controls again";
  // The window grows to 924 by 528, but the grip keeps its 16 pixels: 924 - 16 = 908 and 528 - 16
  // = 512.
  EXPECT_EQ(rect(176), IRECT(908, 512, 924, 528));
  // Unlike the grip, a tile scales in position and size: all four edges are multiples of 1.5, with
  // 15 coming from 10 and 306 from 204.
  EXPECT_EQ(rect(56), IRECT(15, 147, 210, 306)) << "the first RMS tile";
  EXPECT_EQ(rect(0), IRECT(0, 0, 924, 528));

  // Statuses other than 0 and 1 do nothing at all.
  SetPlain(mPlug.get(), PARAM_GUI_SCALE, 2.0);
  // The parameter now says 2.0, which would put the right edge at 1232. The rectangle left from
  // scale 1.5 proves that nothing was placed.
  for (int status : {2, -1}) {
    mPlug->InitControls(g, status);
    EXPECT_EQ(g->GetNControls(), 177);
    EXPECT_EQ(rect(176), IRECT(908, 512, 924, 528));
  }
  // Graphics without controls: status 1 must neither create any nor reach for the indices it would
  // normally place.
  IGraphicsHeadless empty(mPlug.get(), 616, 352);
  mPlug->InitControls(&empty, 1);
  EXPECT_EQ(empty.GetNControls(), 0);
}

TEST_F(EditorLayout, CaptionsAreCopiedWhenBuilt) {
  IGraphics* g = mPlug->GetGraphics();
  EXPECT_EQ(TextOf(g, 15), "V1.2.0");
  // rfind from position 0 can match at the very start alone, so this is a prefix check; the text
  // after it may differ from build to build.
  EXPECT_EQ(TextOf(g, 16).rfind(" Build: ", 0), 0u);
  // Changes the source string after the control was built. The caption must keep its old text,
  // which shows that the control holds a copy and not a pointer into the member.
  mPlug->mVersionCaption.Set("V9");
  EXPECT_EQ(TextOf(g, 15), "V1.2.0");
}

}  // namespace
