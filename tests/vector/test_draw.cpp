// Elements and atoms drawn through the editor engine into its back buffer.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <vector>

#include "IGraphicsHeadless.h"
#include "vector_test_support.h"

namespace {

class Editor {
 public:
  Editor(int w, int h) : mGraphics(nullptr, w, h) { mGraphics.PrepDraw(); }

  void Add(IRECT r, std::function<void(IGraphics*, IRECT)> draw) {
    mGraphics.AttachControl(new DrawingControl(r, std::move(draw)));
  }
  void AddAtom(IRECT r, SVG_NAtom* atom, const IChannelBlend* blend = nullptr) {
    Add(r, [atom, blend](IGraphics* g, IRECT rect) { atom->DrawInternal(g, rect, blend); });
  }
  void Background(IColor c) {
    Add(IRECT(0, 0, mGraphics.GetWidth(), mGraphics.GetHeight()),
        [c](IGraphics* g, IRECT rect) { g->FillIRect(&c, &rect, nullptr); });
  }
  void Redraw() {
    IRECT all(0, 0, mGraphics.GetWidth(), mGraphics.GetHeight());
    mGraphics.Draw(&all);
  }
  // The back buffer's pixel as A, R, G, B.
  IColor At(int x, int y) const {
    const LICE_pixel p = mGraphics.Pixel(x, y);
    return IColor(LICE_GETA(p), LICE_GETR(p), LICE_GETG(p), LICE_GETB(p));
  }
  const unsigned char* Bytes(int x, int y) const {
    return reinterpret_cast<const unsigned char*>(LICE_PixelAt(mGraphics.GetDrawBitmap(), x, y));
  }
  IGraphicsHeadless& Graphics() { return mGraphics; }

 private:
  IGraphicsHeadless mGraphics;
};

void ExpectColor(const IColor& c, int a, int r, int g, int b, int tolerance = 0) {
  EXPECT_NEAR(c.A, a, tolerance);
  EXPECT_NEAR(c.R, r, tolerance);
  EXPECT_NEAR(c.G, g, tolerance);
  EXPECT_NEAR(c.B, b, tolerance);
}

SVG_NAtom* Rect(IColor c) { return Shape(SVG_KIND_ROUND_RECT, c); }

TEST(AtomBlit, ARectangleLandsInItsColourInTheEnginesByteOrderAndNowhereElse) {
  Editor editor(100, 60);
  SVG_NAtom atom;
  atom.mKind = SVG_KIND_ROUND_RECT;
  atom.mColor = IColor(255, 10, 200, 30);
  editor.AddAtom(IRECT(10, 20, 50, 40), &atom);
  editor.Redraw();
  for (int y = 0; y < 60; ++y) {
    for (int x = 0; x < 100; ++x) {
      const bool inside = x >= 10 && x < 50 && y >= 20 && y < 40;
      const unsigned char* b = editor.Bytes(x, y);
      if (inside) {
        ASSERT_EQ(b[0], 255) << x << "," << y;  // alpha first, then red, green, blue
        ASSERT_EQ(b[1], 10);
        ASSERT_EQ(b[2], 200);
        ASSERT_EQ(b[3], 30);
      } else {
        ASSERT_EQ(editor.Graphics().Pixel(x, y), 0u) << x << "," << y;
      }
    }
  }
}

TEST(AtomBlit, TranslucentColoursReachTheEngineUnpremultiplied) {
  // Half-opaque blue over white: straight alpha blends to (127, 127, 255).
  Editor editor(20, 20);
  editor.Background(COLOR_WHITE);
  SVG_NAtom atom;
  atom.mKind = SVG_KIND_ROUND_RECT;
  atom.mColor = IColor(128, 0, 0, 255);
  editor.AddAtom(IRECT(0, 0, 10, 20), &atom);
  // An emboss strength skips the conversion even with the effects off: the premultiplied
  // blue (128) is taken as straight.
  SVG_NAtom skipped;
  skipped.mKind = SVG_KIND_ROUND_RECT;
  skipped.mColor = IColor(128, 0, 0, 255);
  skipped.mEmboss = 1;
  skipped.mEffects = false;
  editor.AddAtom(IRECT(10, 0, 20, 20), &skipped);
  editor.Redraw();
  ExpectColor(editor.At(5, 10), 255, 127, 127, 255, 2);
  ExpectColor(editor.At(15, 10), 255, 127, 127, 191, 2);
}

TEST(AtomBlit, TheBlendGivenIsIgnored) {
  // Grayed out (weight 0.25) and adding: the same pixels as with no blend.
  const IChannelBlend grayed(BLEND_NONE, 0.25f);
  const IChannelBlend add(BLEND_ADD, 1.0f);
  SVG_NAtom atom;
  atom.mKind = SVG_KIND_ELLIPSE;
  atom.mColor = IColor(200, 40, 90, 160);
  Editor blended(30, 10), plain(30, 10);
  for (Editor* e : {&blended, &plain}) e->Background(IColor(255, 10, 20, 30));
  blended.AddAtom(IRECT(0, 0, 15, 10), &atom, &grayed);
  blended.AddAtom(IRECT(15, 0, 30, 10), &atom, &add);
  plain.AddAtom(IRECT(0, 0, 15, 10), &atom);
  plain.AddAtom(IRECT(15, 0, 30, 10), &atom);
  blended.Redraw();
  plain.Redraw();
  EXPECT_NE(plain.Graphics().Pixel(7, 5), plain.Graphics().Pixel(0, 0));
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 30; ++x) ASSERT_EQ(blended.Graphics().Pixel(x, y), plain.Graphics().Pixel(x, y));
}

TEST(AtomBlit, APixelUnitShadowGrowsTheSurfaceByFourTimesItsOffset) {
  // A 20 x 20 control with a shadow 2 pixels right and down, blurred so that its fade would
  // reach 11 pixels past the shadow: the surface ends 8 pixels past the control.
  auto make = [](SVG_NAtom* atom, bool pixelUnits) {
    atom->mKind = SVG_KIND_ROUND_RECT;
    atom->mColor = IColor(255, 255, 0, 0);
    atom->mShadow = true;
    atom->mPixelUnits = pixelUnits;
    atom->mShadowX = atom->mShadowY = pixelUnits ? 2 : 10;  // 10 % of 20: also 2 pixels
    atom->mShadowOpacity = 100;
    atom->mShadowColor = IColor(255, 0, 0, 255);
  };
  SVG_NAtom pixels, percent;
  make(&pixels, true);
  make(&percent, false);
  Editor editor(120, 60);
  editor.AddAtom(IRECT(10, 10, 30, 30), &pixels);
  editor.AddAtom(IRECT(60, 10, 80, 30), &percent);
  editor.Redraw();
  ExpectColor(editor.At(20, 20), 255, 255, 0, 0);
  ExpectColor(editor.At(31, 31), 255, 0, 0, 255);  // past the control: the shadow
  EXPECT_EQ(editor.At(32, 20).A, 0);
  // In percent the surface keeps the control's size: the shadow is cut off.
  ExpectColor(editor.At(79, 29), 255, 255, 0, 0);
  EXPECT_EQ(editor.At(81, 20).A, 0);
  EXPECT_EQ(editor.At(80, 31).A, 0);

  pixels.mShadowBlur = 46;  // radius 23
  Editor blurred(120, 60);
  blurred.AddAtom(IRECT(10, 10, 30, 30), &pixels);
  blurred.Redraw();
  EXPECT_GT(blurred.At(37, 20).A, 0);
  EXPECT_EQ(blurred.At(38, 20).A, 0);
  EXPECT_GT(blurred.At(20, 37).A, 0);
  EXPECT_EQ(blurred.At(20, 38).A, 0);
  // The GUI scale scales the offset: 2 x 1.5 truncates to 3, the surface grows by 12.
  pixels.mScaleX = pixels.mScaleY = 1.5;
  Editor scaled(120, 60);
  scaled.AddAtom(IRECT(10, 10, 30, 30), &pixels);
  scaled.Redraw();
  EXPECT_GT(scaled.At(41, 20).A, 0);
  EXPECT_EQ(scaled.At(42, 20).A, 0);
}

TEST(AtomBlit, ShadowsThatShrinkOrOverflowTheSurfaceDrawWhatFitsOrNothing) {
  SVG_NAtom atom;
  atom.mKind = SVG_KIND_ROUND_RECT;
  atom.mColor = IColor(255, 255, 0, 0);
  atom.mShadow = true;
  atom.mPixelUnits = true;
  atom.mShadowOpacity = 100;
  struct Case {
    double offset;
    int lastColumn;  // of the drawn shape; -1: nothing drawn
  };
  const Case cases[] = {
      {-2, 21},     // 8 narrower: 12 of 20 columns
      {-4.9, 13},   // truncates to -4: 16 narrower
      {-5, -1},     // no area
      {-100, -1},   //
      {1e6, -1},    // beyond what cairo can make
      {1e300, -1},  // beyond an int
      {INFINITY, -1},
  };
  for (const Case& c : cases) {
    atom.mShadowX = atom.mShadowY = c.offset;
    Editor editor(60, 60);
    editor.AddAtom(IRECT(10, 10, 30, 30), &atom);
    editor.Redraw();
    int last = -1;
    for (int x = 0; x < 60; ++x)
      if (editor.At(x, 12).R == 255) last = x;
    EXPECT_EQ(last, c.lastColumn) << c.offset;
  }
}

TEST(AtomBlit, TheBlitTakesTheSurfacesOwnSizeAndRows) {
  // A 10 x 4 surface with rows of 14 pixels: the padding is neither converted nor shown.
  const int w = 10, h = 4, span = 14;
  std::vector<uint32_t> memory(static_cast<size_t>(span * h), 0xff00ff00u);
  cairo_surface_t* padded = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(memory.data()),
                                                                CAIRO_FORMAT_ARGB32, w, h, span * 4);
  cairo_t* cr = cairo_create(padded);
  cairo_set_source_rgba(cr, 1, 0, 0, 1);
  cairo_paint(cr);
  cairo_destroy(cr);
  cairo_surface_t* failed = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, 4);
  cairo_surface_t* none = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
  Editor editor(30, 10);
  SVG_NAtom atom;
  bool results[3] = {false, false, false};
  editor.Add(IRECT(0, 0, 30, 10), [&](IGraphics* g, IRECT) {
    IRECT wide(2, 3, 28, 9);  // larger than the surface: the blit stops at the bitmap
    results[0] = atom.Draw_Cairo(g, padded, &wide, nullptr, false);
    IRECT r(0, 0, 30, 10);
    results[1] = atom.Draw_Cairo(g, failed, &r, nullptr, false);
    results[2] = atom.Draw_Cairo(g, none, &r, nullptr, false);
  });
  editor.Redraw();
  EXPECT_TRUE(results[0] && results[1] && results[2]);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 30; ++x) {
      const bool inside = x >= 2 && x < 12 && y >= 3 && y < 7;
      ExpectColor(editor.At(x, y), inside ? 255 : 0, inside ? 255 : 0, 0, 0);
    }
  for (int y = 0; y < h; ++y)
    for (int x = w; x < span; ++x) EXPECT_EQ(memory[static_cast<size_t>(y * span + x)], 0xff00ff00u);
  for (cairo_surface_t* s : {padded, failed, none}) cairo_surface_destroy(s);
}

TEST(ElementDraw, EachLayerClampsTheFrameToItsOwnAtoms) {
  SVG_Element element;
  SVG_Layer* two = new SVG_Layer;
  two->AddAtom(Rect(IColor(255, 255, 0, 0)));
  two->AddAtom(Rect(IColor(255, 0, 255, 0)));
  two->mAtoms.Get(0)->mRectAspect = two->mAtoms.Get(1)->mRectAspect = -50;  // half the height, centred
  element.AddLayer(two);
  SVG_Layer* one = new SVG_Layer;
  one->AddAtom(Rect(IColor(255, 0, 0, 255)));
  one->mAtoms.Get(0)->mRectAspect = 80;  // a narrow bar in the middle
  element.AddLayer(one);
  EXPECT_EQ(element.mNFrames, 2);

  struct Case {
    int frame;
    IColor band;  // of the first layer
  };
  const Case cases[] = {{5, IColor(255, 0, 255, 0)},
                        {1, IColor(255, 0, 255, 0)},
                        {0, IColor(255, 255, 0, 0)},
                        {-3, IColor(255, 255, 0, 0)}};
  for (const Case& c : cases) {
    Editor editor(40, 40);
    bool result = false;
    editor.Add(IRECT(0, 0, 40, 40), [&](IGraphics* g, IRECT r) { result = element.Draw(g, r, c.frame, nullptr); });
    editor.Redraw();
    EXPECT_TRUE(result);
    ExpectColor(editor.At(5, 20), c.band.A, c.band.R, c.band.G, c.band.B);
    ExpectColor(editor.At(20, 20), 255, 0, 0, 255);  // the second layer's only atom, over it
    EXPECT_EQ(editor.At(5, 2).A, 0);
  }
}

TEST(ElementDraw, SkipsInvisibleLayersAndHiddenTextAndReportsAnEmptyLastLayer) {
  SVG_Element element;
  SVG_Layer* shape = new SVG_Layer;
  shape->AddAtom(Rect(IColor(255, 255, 0, 0)));
  element.AddLayer(shape);
  SVG_Layer* text = new SVG_Layer(true, false);
  SVG_NAtom* label = text->CreateTextCairo(WDL_String("MMMM"), nullptr, 30, SVG_NAtom_Text::SVG_WEIGHT_BOLD,
                                           SVG_NAtom_Text::SVG_SLANT_NORMAL, SVG_NAtom_Text::SVG_HALIGN_CENTER,
                                           SVG_NAtom_Text::SVG_VALIGN_MIDDLE, SVG_NAtom_Text::SVG_QUALITY_DEFAULT);
  label->mColor = IColor(255, 0, 0, 255);
  element.AddLayer(text);

  auto draw = [&](bool* result) {
    auto editor = std::make_unique<Editor>(80, 40);
    editor->Add(IRECT(0, 0, 80, 40),
                [&element, result](IGraphics* g, IRECT r) { *result = element.Draw(g, r, 0, nullptr); });
    editor->Redraw();
    return editor;
  };
  auto anyBlue = [](const Editor& e) {
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 80; ++x)
        if (e.At(x, y).B > 128) return true;
    return false;
  };
  bool result = false;
  EXPECT_FALSE(anyBlue(*draw(&result)));  // the text layer is hidden
  EXPECT_TRUE(result);
  text->mShowText = true;
  EXPECT_TRUE(anyBlue(*draw(&result)));
  text->mVisible = false;
  EXPECT_FALSE(anyBlue(*draw(&result)));
  shape->mVisible = false;
  EXPECT_EQ(draw(&result)->At(40, 20).A, 0);
  EXPECT_TRUE(result);

  // A visible empty last layer: false; an invisible one, or an empty layer before the last: true.
  SVG_Layer* empty = new SVG_Layer;
  element.AddLayer(empty);
  draw(&result);
  EXPECT_FALSE(result);
  empty->mVisible = false;
  draw(&result);
  EXPECT_TRUE(result);
  element.AddLayer(new SVG_Layer);
  element.mLayers.Get(3)->AddAtom(Rect(IColor(255, 0, 255, 0)));
  empty->mVisible = true;
  draw(&result);
  EXPECT_TRUE(result);
  // An invisible element draws nothing and succeeds.
  element.mVisible = false;
  result = false;
  EXPECT_EQ(draw(&result)->At(40, 20).A, 0);
  EXPECT_TRUE(result);
  EXPECT_TRUE(SVG_Element().Draw(nullptr, IRECT(), 0, nullptr));
}

TEST(ElementDraw, RunsEveryAnimationAtValueZero) {
  // A bar's cover animated to move right by its whole width stays where it starts.
  SVG_Element element;
  SVG_Layer* layer = new SVG_Layer;
  SVG_NAtom* cover = Rect(IColor(255, 255, 0, 0));
  cover->mRectAspect = 50;
  cover->mTranslate = cover->mTranslateAnimate = true;
  cover->mTranslateX = -50;
  cover->mTranslateToX = 50;
  cover->mTranslateToY = 0;
  cover->mColorAnimate = true;
  cover->mColorTo = IColor(255, 0, 0, 255);
  layer->AddAtom(cover);
  element.AddLayer(layer);
  cover->mTranslateValue = cover->mColorValue = 1;

  Editor editor(40, 10);
  editor.Add(IRECT(0, 0, 40, 10), [&](IGraphics* g, IRECT r) { element.Draw(g, r, 0, nullptr); });
  editor.Redraw();
  ExpectColor(editor.At(1, 5), 255, 255, 0, 0);  // moved left by half its width, still red
  EXPECT_EQ(editor.At(25, 5).A, 0);
  EXPECT_EQ(cover->mTranslateValue, 0);
  EXPECT_EQ(cover->mColorValue, 0);

  // Drawn directly with value 1 it sits at the right.
  Editor direct(40, 10);
  direct.Add(IRECT(0, 0, 40, 10), [&](IGraphics* g, IRECT r) {
    cover->mTranslateValue = cover->mColorValue = 1;
    cover->DrawInternal(g, r, nullptr);
  });
  direct.Redraw();
  EXPECT_EQ(direct.At(1, 5).A, 0);
  ExpectColor(direct.At(38, 5), 255, 0, 0, 255);
}

TEST(ElementDraw, AnInvisibleAtomDrawsNothingAndKindZeroStaysTransparent) {
  Editor editor(20, 20);
  editor.Background(IColor(255, 1, 2, 3));
  SVG_NAtom hidden;
  hidden.mKind = SVG_KIND_ROUND_RECT;
  hidden.mVisible = false;
  SVG_NAtom none;
  SVG_NAtom beyond;
  beyond.mKind = 13;
  editor.AddAtom(IRECT(0, 0, 20, 20), &hidden);
  editor.AddAtom(IRECT(0, 0, 20, 20), &none);
  editor.AddAtom(IRECT(0, 0, 20, 20), &beyond);
  editor.Redraw();
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) ExpectColor(editor.At(x, y), 255, 1, 2, 3);
}

// Whether any pixel of the rectangle has more red than green and blue.
bool RedInk(const Editor& e, IRECT r, int* maxRed = nullptr) {
  bool any = false;
  for (int y = r.T; y < r.B; ++y)
    for (int x = r.L; x < r.R; ++x) {
      const IColor c = e.At(x, y);
      if (c.A > 0 && c.R > c.G + 60 && c.R > c.B + 60) {
        any = true;
        if (maxRed && c.R > *maxRed) *maxRed = c.R;
      }
    }
  return any;
}

TEST(FrameworkText, KeepsItsBlendedColourAndDrawsInTheEngine) {
  SVG_NAtom atom;
  atom.mKind = SVG_KIND_TEXT_ITEXT;
  atom.mText.Set("Reset");
  atom.mColor = IColor(255, 0, 0, 0);
  atom.mColorTo = IColor(255, 255, 0, 0);
  atom.mColorAnimate = true;
  atom.mIText.mSize = 16;
  const IRECT r(5, 5, 95, 35);
  Editor editor(100, 40);
  editor.Add(r, [&](IGraphics* g, IRECT rect) {
    atom.mColorValue = 0.5;
    atom.DrawInternal(g, rect, nullptr);
  });
  editor.Redraw();
  ExpectColor(atom.mIText.mColor, 255, 127, 0, 0);
  // Dark red ink inside the rectangle, centred as the style says.
  int maxRed = 0;
  EXPECT_TRUE(RedInk(editor, r, &maxRed));
  EXPECT_LE(maxRed, 127 + 2);
  EXPECT_FALSE(RedInk(editor, IRECT(5, 5, 25, 35)));
  EXPECT_FALSE(RedInk(editor, IRECT(75, 5, 95, 35)));

  // Without animation the plain colour goes into the style.
  atom.mColorAnimate = false;
  atom.mColor = IColor(255, 200, 10, 10);
  editor.Redraw();
  ExpectColor(atom.mIText.mColor, 255, 200, 10, 10);
}

TEST(FrameworkText, AChannelAboveItsRangeStaysInItsChannel) {
  // "#1ff0000" reads as red 511: the text is red, green and blue get nothing of it.
  SVG_NAtom atom;
  atom.mKind = SVG_KIND_TEXT_ITEXT;
  atom.mText.Set("HHHH");
  atom.mColor = SVG_NAtom_Color::ConvertStr2Color("#1ff0000", 255);
  atom.mIText.mSize = 20;
  Editor editor(100, 40);
  editor.Add(IRECT(0, 0, 100, 40), [&](IGraphics* g, IRECT rect) { atom.DrawInternal(g, rect, nullptr); });
  editor.Redraw();
  EXPECT_EQ(atom.mIText.mColor.R, 511);
  int maxRed = 0;
  EXPECT_TRUE(RedInk(editor, IRECT(0, 0, 100, 40), &maxRed));
  EXPECT_EQ(maxRed, 255);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 100; ++x) {
      EXPECT_EQ(editor.At(x, y).G, 0);
      EXPECT_EQ(editor.At(x, y).B, 0);
    }
}

}  // namespace

namespace {

TEST(AtomBlit, ARectangleWiderOrTallerThanTheIntRangeMakesNoSurfaceAndDrawsNothing) {
  SVG_NAtom atom;
  atom.mKind = SVG_KIND_ROUND_RECT;
  atom.mColor = IColor(255, 255, 0, 0);
  // clang-format off
  const IRECT huge[] = {
      {INT_MIN, 0, INT_MAX, 30}, {0, INT_MIN, 30, INT_MAX}, {INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {-1, -1, INT_MAX, 30},
  };
  // clang-format on
  for (const IRECT& r : huge) {
    Editor editor(60, 60);
    editor.Add(IRECT(0, 0, 60, 60), [&](IGraphics* g, IRECT) { atom.DrawInternal(g, r, nullptr); });
    editor.Redraw();
    for (int y = 0; y < 60; y += 7)
      for (int x = 0; x < 60; x += 7) ASSERT_EQ(editor.At(x, y).A, 0) << r.L << "," << r.T << "," << r.R << "," << r.B;
  }
}

TEST(FrameworkText, AColourAnimatedByNaNOrHugeValuesKeepsChannelsInsideTheIntRange) {
  // clang-format off
  struct Case { double value; IColor expected; } cases[] = {
      {NAN,    IColor(255, 0, 255, 100)},
      {1e300,  IColor(255, INT_MAX, INT_MIN, INT_MAX)},
      {-1e300, IColor(255, INT_MIN, INT_MAX, INT_MIN)},
  };
  // clang-format on
  for (const Case& c : cases) {
    SVG_NAtom atom;
    atom.mKind = SVG_KIND_TEXT_ITEXT;
    atom.mText.Set("Reset");
    atom.mColor = IColor(255, 0, 255, 100);
    atom.mColorTo = IColor(255, 255, 0, 101);
    atom.mColorAnimate = true;
    Editor editor(100, 40);
    editor.Add(IRECT(0, 0, 100, 40), [&](IGraphics* g, IRECT rect) {
      atom.mColorValue = c.value;
      atom.DrawInternal(g, rect, nullptr);
    });
    editor.Redraw();
    EXPECT_EQ(atom.mIText.mColor, c.expected) << c.value;
  }
}

}  // namespace
