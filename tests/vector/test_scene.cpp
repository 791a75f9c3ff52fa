// The scene model: colour texts, frame counts, lookups, text atoms, defaults and ownership.
#include <gtest/gtest.h>

#include "vector_test_support.h"

namespace {

struct ColorCase {
  const char* text;
  int alpha;
  IColor expected;
};

void ExpectColor(const IColor& c, const IColor& expected, const char* text) {
  EXPECT_EQ(c.A, expected.A) << text;
  EXPECT_EQ(c.R, expected.R) << text;
  EXPECT_EQ(c.G, expected.G) << text;
  EXPECT_EQ(c.B, expected.B) << text;
}

TEST(ColourText, ReadsHexAfterTheFirstCharacterWithoutMaskingTheChannels) {
  const ColorCase cases[] = {
      {"#ffc245", 0, IColor(0, 255, 194, 69)},
      {"#ffc245", 255, IColor(255, 255, 194, 69)},
      {"", 0, IColor(255, 0, 0, 0)},                  // empty: opaque black, the alpha ignored
      {"#", 77, IColor(77, 0, 0, 0)},                 // no digits: value 0 with the alpha
      {"#zz", 10, IColor(10, 0, 0, 0)},               // unreadable
      {"#fff", 255, IColor(255, 0, 15, 255)},         // three digits are not expanded
      {"xffc245", 1, IColor(1, 255, 194, 69)},        // the first character goes whatever it is
      {"ffc245", 1, IColor(1, 15, 194, 69)},          // ... even a digit
      {"# 0xFFC245", 2, IColor(2, 255, 194, 69)},     // spaces and "0x" as strtoul skips them
      {"#12ab34zz", 3, IColor(3, 0x12, 0xab, 0x34)},  // reading stops at the first non-digit
      {"#1ff0000", 4, IColor(4, 511, 0, 0)},          // seven digits: red above 255
      {"#7fffffff", 5, IColor(5, 32767, 255, 255)},
      {"#ffffffff", 6, IColor(6, 0, 0, -1)},   // as a signed 32-bit value: -1
      {"#123456789", 7, IColor(7, 0, 0, -1)},  // overflow reads as all ones
      {"#-1", 8, IColor(8, 0, 0, -1)},         // strtoul negates modulo 2^32
  };
  for (const ColorCase& c : cases) ExpectColor(SVG_NAtom_Color::ConvertStr2Color(c.text, c.alpha), c.expected, c.text);
  ExpectColor(SVG_NAtom_Color::ConvertStr2Color(nullptr, 0), IColor(255, 0, 0, 0), "null");
}

TEST(SceneModel, FrameCountIsTheLargestAtomCountOfALayerWhenItWasAdded) {
  SVG_Element element;
  EXPECT_EQ(element.mNFrames, 0);

  // Added while empty: atoms that come later do not count.
  SVG_Layer* late = new SVG_Layer;
  element.AddLayer(late);
  late->AddAtom(Shape(SVG_KIND_ROUND_RECT));
  late->AddAtom(Shape(SVG_KIND_ROUND_RECT));
  EXPECT_EQ(element.mNFrames, 0);

  // Filled with two atoms first: two frames.
  SVG_Layer* filled = new SVG_Layer;
  filled->AddAtom(Shape(SVG_KIND_ROUND_RECT));
  filled->AddAtom(Shape(SVG_KIND_ROUND_RECT));
  element.AddLayer(filled);
  EXPECT_EQ(element.mNFrames, 2);

  // A smaller layer never lowers it.
  SVG_Layer* one = new SVG_Layer;
  one->AddAtom(Shape(SVG_KIND_ROUND_RECT));
  element.AddLayer(one);
  EXPECT_EQ(element.mNFrames, 2);
  EXPECT_EQ(element.mLayers.GetSize(), 3);
}

TEST(SceneModel, ElementsAreFoundByTheirIndexAndNullOutsideTheList) {
  SVG_Element_List list;
  SVG_Element* first = new SVG_Element;
  SVG_Element* second = new SVG_Element;
  list.Add(first);
  list.Add(second);
  EXPECT_EQ(list.Get(0), first);
  EXPECT_EQ(list.Get(1), second);
  EXPECT_EQ(list.Get(-1), nullptr);
  EXPECT_EQ(list.Get(2), nullptr);
  EXPECT_EQ(SVG_Element_List().Get(0), nullptr);
}

TEST(SceneModel, CairoTextAtomsTakeTheirStyleAndDefaultToVerdana) {
  SVG_Layer layer;
  WDL_String text("-12.5 dB");
  SVG_NAtom* atom = layer.CreateTextCairo(text, nullptr, 8, SVG_NAtom_Text::SVG_WEIGHT_BOLD,
                                          SVG_NAtom_Text::SVG_SLANT_OBLIQUE, SVG_NAtom_Text::SVG_HALIGN_RIGHT,
                                          SVG_NAtom_Text::SVG_VALIGN_MIDDLE, SVG_NAtom_Text::SVG_QUALITY_DEFAULT);
  ASSERT_EQ(layer.mAtoms.GetSize(), 1);
  EXPECT_EQ(layer.mAtoms.Get(0), atom);
  EXPECT_EQ(atom->mKind, SVG_KIND_TEXT_CAIRO);
  EXPECT_STREQ(atom->mFontFamily, "Verdana");
  EXPECT_EQ(atom->mFontSize, 8);
  EXPECT_EQ(atom->mFontWeight, SVG_NAtom_Text::SVG_WEIGHT_BOLD);
  EXPECT_EQ(atom->mFontSlant, SVG_NAtom_Text::SVG_SLANT_OBLIQUE);
  EXPECT_EQ(atom->mTextHAlign, SVG_NAtom_Text::SVG_HALIGN_RIGHT);
  EXPECT_EQ(atom->mTextVAlign, SVG_NAtom_Text::SVG_VALIGN_MIDDLE);
  EXPECT_EQ(atom->mTextQuality, SVG_NAtom_Text::SVG_QUALITY_DEFAULT);
  // The atom has its own copy of the text.
  text.Set("changed");
  EXPECT_STREQ(atom->mText.Get(), "-12.5 dB");

  static const char kFamily[] = "DejaVu Serif";
  SVG_NAtom* named = layer.CreateTextCairo(WDL_String(), kFamily, 10, SVG_NAtom_Text::SVG_WEIGHT_NORMAL,
                                           SVG_NAtom_Text::SVG_SLANT_NORMAL, SVG_NAtom_Text::SVG_HALIGN_LEFT,
                                           SVG_NAtom_Text::SVG_VALIGN_TOP, SVG_NAtom_Text::SVG_QUALITY_DEFAULT);
  EXPECT_EQ(named->mFontFamily, kFamily);  // pointed to, not copied
  EXPECT_STREQ(named->mText.Get(), "");
  SVG_NAtom* empty = layer.CreateTextCairo(WDL_String(), "", 10, SVG_NAtom_Text::SVG_WEIGHT_NORMAL,
                                           SVG_NAtom_Text::SVG_SLANT_NORMAL, SVG_NAtom_Text::SVG_HALIGN_LEFT,
                                           SVG_NAtom_Text::SVG_VALIGN_TOP, SVG_NAtom_Text::SVG_QUALITY_DEFAULT);
  EXPECT_STREQ(empty->mFontFamily, "");  // stays empty: the font backend's default family
  EXPECT_EQ(layer.mAtoms.GetSize(), 3);
}

TEST(SceneModel, ANewAtomHasEveryMemberSet) {
  SVG_NAtom atom;
  EXPECT_EQ(atom.mKind, 0);
  // Text members are set even for atoms not made as cairo texts, so a rescale or a text kind
  // set by hand reads defined values: the text style's family and size.
  EXPECT_STREQ(atom.mFontFamily, "Verdana");
  EXPECT_EQ(atom.mFontSize, 12);
  EXPECT_EQ(atom.mFontWeight, SVG_NAtom_Text::SVG_WEIGHT_NORMAL);
  EXPECT_EQ(atom.mFontSlant, SVG_NAtom_Text::SVG_SLANT_NORMAL);
  EXPECT_STREQ(atom.mIText.mFont, "Verdana");
  EXPECT_EQ(atom.mIText.mSize, 12);
  EXPECT_EQ(atom.mIText.mAlign, 1);
  EXPECT_EQ(atom.mIText.mCached, nullptr);
  EXPECT_EQ(atom.mArcValue, 0.0);
  EXPECT_EQ(atom.mTickValue, 0.0);
  EXPECT_EQ(atom.mColorValue, 0.0);
  // A few defaults the drawing depends on.
  EXPECT_EQ(atom.mArcEnd, 360.0);
  EXPECT_EQ(atom.mArcClosed, 1.0);
  EXPECT_EQ(atom.mTickCount, 45.0);
  EXPECT_EQ(atom.mTickInnerInset, 100.0);
  EXPECT_EQ(atom.mStarPoints, 8.0);
  EXPECT_TRUE(atom.mStarRounded);
  EXPECT_EQ(atom.mLineCap, 1);
  EXPECT_EQ(atom.mLineJoin, 0);
  EXPECT_TRUE(atom.mEffects);
  EXPECT_TRUE(atom.mShadowBlurOn);
  EXPECT_EQ(atom.mShadowColor.A, 255);
  EXPECT_EQ(atom.mColor.R, 255);
  EXPECT_EQ(atom.mColorTo.B, 255);
  EXPECT_EQ(atom.mRotateAngleTo, 90.0);
  EXPECT_EQ(atom.mTranslateToX, 100.0);
  EXPECT_EQ(atom.mPattern, nullptr);
  // Nothing to draw until a kind is set.
  EXPECT_TRUE(RenderAtom(atom, 20, 20)->Empty());
}

TEST(SceneModel, DeletingTheListDeletesTheWholeTree) {
  // The leak checker of the sanitizer build reports anything left behind.
  SVG_Element_List* list = new SVG_Element_List;
  for (int e = 0; e < 3; ++e) {
    SVG_Element* element = new SVG_Element;
    for (int l = 0; l < 2; ++l) {
      SVG_Layer* layer = new SVG_Layer;
      SVG_NAtom* atom = Shape(SVG_KIND_CURVE);
      atom->mText.Set("some text that needs storage of its own, longer than a short-string buffer");
      atom->mGradientStops.Add(new SVG_GradientStop);
      atom->mGradientStops.Add(new SVG_GradientStop);
      atom->mCurvePoints.Add(new SVG_CurvePoint);
      layer->AddAtom(atom);
      layer->CreateTextCairo(WDL_String("t"), nullptr, 9, SVG_NAtom_Text::SVG_WEIGHT_NORMAL,
                             SVG_NAtom_Text::SVG_SLANT_NORMAL, SVG_NAtom_Text::SVG_HALIGN_LEFT,
                             SVG_NAtom_Text::SVG_VALIGN_TOP, SVG_NAtom_Text::SVG_QUALITY_DEFAULT);
      element->AddLayer(layer);
    }
    list->Add(element);
  }
  EXPECT_EQ(list->GetSize(), 3);
  delete list;
}

}  // namespace
