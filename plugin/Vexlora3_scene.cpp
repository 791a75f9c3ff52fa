// The editor's vector scene: 60 elements that the controls draw by index. The look lives in
// the tables below; the builders only turn them into elements, layers and atoms.
#include <iterator>

#include "Vexlora3.h"

namespace {

// InitSVGData creates this many elements up front, and the code then fetches them by index without
// a range check of its own, so the indices in kElements and the three meter constants must stay
// below it. The highest in use is 55.
const int kSceneSize = 60;

// clang-format off
const char* const kPalette[] = {
  "#f09135", "#4e79a3", "#e2d4b7", "#cfd1c7", "#000000", "#404040", "#ffe268", "#ffffff", "#605d56",
  "#6d6a63", "#5b5851", "#ffffe4", "#eae7d4", "#ece2a6", "#404040", "#242424", "#ffffff", "#5c5b57",
};
// clang-format on
const int kPaletteSize = static_cast<int>(std::size(kPalette));

// A colour as the scene gives it: a palette entry, a colour text of its own, or a value.
struct Paint {
  // Minus one lies outside the palette's range and so means no palette entry; ColorOf then tries
  // the text and, if that is null, takes the value.
  int palette = -1;
  const char* text = nullptr;
  IColor value;
};

Paint Pal(int index) { return Paint{index, nullptr, IColor()}; }
Paint Hex(const char* text) { return Paint{-1, text, IColor()}; }
// Alpha comes last here but first in IColor: Rgb(255, 255, 255, 150) becomes IColor(150, 255, 255,
// 255).
Paint Rgb(int r, int g, int b, int a = 255) { return Paint{-1, nullptr, IColor(a, r, g, b)}; }

// The palette array must hold kPaletteSize colours. An index outside it is not read: Pal(18), one
// past the last entry, carries no text either and ends as a default IColor.
IColor ColorOf(const Paint& paint, const IColor* palette) {
  if (paint.palette >= 0 && paint.palette < kPaletteSize) return palette[paint.palette];
  if (paint.text) return SVG_NAtom_Color::ConvertStr2Color(paint.text, 255);
  return paint.value;
}

// Bits, so that corners combine with |: kBottomLeft | kBottomRight is 12. NewAtom takes the mask
// apart into the atom's four separate flags.
enum ECorner : unsigned {
  kTopLeft = 1,
  kTopRight = 2,
  kBottomLeft = 4,
  kBottomRight = 8,
  kAllCorners = 15,
};

enum ETextStyle : unsigned { kPlain = 0, kBold = 1, kItalic = 2 };

// One atom of the table: its kind, colour and the few members the scene sets; everything else
// keeps the atom's defaults.
struct AtomRow {
  int kind = 0;
  Paint color;
  double radius = 0.0;
  unsigned corners = kAllCorners;
  bool pixelUnits = false;
  bool fill = true;
  double lineWidth = 1.0;
  bool shadow = false;
  double shadowX = 0.0, shadowY = 0.0, shadowOpacity = 0.0;
  double scale = 0.0;  // percent; 0 keeps the shape unscaled
  bool translate = false;
  double moveX = 0.0, moveY = 0.0;
  bool rotate = false;
  double turn = 0.0;
  double linesLength = 100.0, linesSpacing = 100.0;
  bool linesOneSided = false;
  // Texts
  int size = 0;
  unsigned style = kPlain;
  SVG_NAtom_Text::ESVGHAlign1 align = SVG_NAtom_Text::SVG_HALIGN_LEFT;
  const char* text = "";
  const char* family = nullptr;  // null is "Verdana"

  // Modifiers for the table, each on the atom it is called on.
  AtomRow& R(double r, unsigned which = kAllCorners) {
    radius = r;
    // Written on each call, so a second R without a mask would bring back all four corners.
    corners = which;
    return *this;
  }
  AtomRow& Px() {
    pixelUnits = true;
    return *this;
  }
  // Turns a filled shape into an outline, whereas LineWidth below leaves the fill as it is:
  // Rect(Pal(0)).Px().LineWidth(0) is still filled.
  AtomRow& Stroke(double width) {
    fill = false;
    lineWidth = width;
    return *this;
  }
  AtomRow& LineWidth(double width) {
    lineWidth = width;
    return *this;
  }
  AtomRow& Shadow(double x, double y, double opacity) {
    shadow = true;
    shadowX = x;
    shadowY = y;
    shadowOpacity = opacity;
    return *this;
  }
  // Zero is the mark for no scaling, so Scale(0) does not shrink a shape to nothing but leaves the
  // atom's scale settings untouched.
  AtomRow& Scale(double percent) {
    scale = percent;
    return *this;
  }
  // Switches translation on even for a zero offset, as Move(0, 0) does in elements 32 and 53.
  AtomRow& Move(double x, double y) {
    translate = true;
    moveX = x;
    moveY = y;
    return *this;
  }
  AtomRow& Turn(double degrees) {
    rotate = true;
    turn = degrees;
    return *this;
  }
  AtomRow& Family(const char* name) {
    family = name;
    return *this;
  }
  // Changes the row it is called on, so a shared constant has to be copied first:
  // AtomRow(kReset).Color(kPressed) makes the pressed frame and leaves kReset alone.
  AtomRow& Color(Paint paint) {
    color = paint;
    return *this;
  }
};

AtomRow Rect(Paint color) {
  AtomRow a;
  a.kind = SVG_KIND_ROUND_RECT;
  a.color = color;
  return a;
}

// Borrows Rect's row and changes only the kind, so a default set in Rect reaches ellipses and line
// rows too.
AtomRow Ellipse(Paint color) {
  AtomRow a = Rect(color);
  a.kind = SVG_KIND_ELLIPSE;
  return a;
}

AtomRow HLines(double length, double spacing, bool oneSided, Paint color) {
  AtomRow a = Rect(color);
  a.kind = SVG_KIND_HLINES;
  a.linesLength = length;
  a.linesSpacing = spacing;
  a.linesOneSided = oneSided;
  return a;
}

// The row keeps the pointer to the text, not a copy, so the characters must still exist when
// InitSVGData reads the table; string literals do.
AtomRow Text(int size, unsigned style, SVG_NAtom_Text::ESVGHAlign1 align, Paint color, const char* text = "") {
  AtomRow a;
  a.kind = SVG_KIND_TEXT_CAIRO;
  a.size = size;
  a.style = style;
  a.align = align;
  a.color = color;
  a.text = text;
  return a;
}

const SVG_NAtom_Text::ESVGHAlign1 kLeft = SVG_NAtom_Text::SVG_HALIGN_LEFT;
const SVG_NAtom_Text::ESVGHAlign1 kCentre = SVG_NAtom_Text::SVG_HALIGN_CENTER;
const SVG_NAtom_Text::ESVGHAlign1 kRight = SVG_NAtom_Text::SVG_HALIGN_RIGHT;

// One layer: one atom, or two frames.
struct LayerRow {
  AtomRow frames[2];
  // Zero marks an unused slot: a table row that lists fewer than three layers gets the rest
  // default-initialised, and InitSVGData skips them.
  int count = 0;
};

LayerRow Layer(const AtomRow& atom) {
  LayerRow l;
  l.frames[0] = atom;
  l.count = 1;
  return l;
}

LayerRow Layer(const AtomRow& frame0, const AtomRow& frame1) {
  LayerRow l;
  l.frames[0] = frame0;
  l.frames[1] = frame1;
  l.count = 2;
  return l;
}

// One element, its layers bottom to top. The frame count it is to end with decides whether a
// one-atom layer is added to the element before its atom (0) or after it (1); a layer of two
// frames is always filled before it is added (2).
struct ElementRow {
  int index;
  // InitSVGData asks only whether this is above zero, and the answer holds for all the element's
  // layers: in element 21 the two one-atom pill layers are also filled before they are added,
  // because the row says 2.
  int frames;
  bool scalable;
  LayerRow layers[3];
};

// Decides whether ScaleSVGScene reaches the element's atoms; it passes over a fixed element, whose
// scale and font size stay as built.
const bool kScalable = true;
const bool kFixed = false;

// The pills of the switches and popups: translucent white with a thin dark outline.
const AtomRow kPill = Rect(Rgb(255, 255, 255, 150)).R(10).Shadow(0, 5, 25).Scale(90);
// Has the same radius and scale as kPill, so that the line follows the edge of the pill beneath
// it; change the two together.
const AtomRow kPillOutline = Rect(Rgb(0, 0, 0, 64)).R(10).Stroke(1).Scale(90);
const AtomRow kPillText = Text(10, kPlain, kCentre, Pal(8));
// The preset arrows and the reset button: light, grey while pressed.
const Paint kPressable = Hex("#efefef");
const Paint kPressed = Hex("#8f8f8f");
// The table takes this row as frame 0 and a recoloured copy as frame 1, so size, scale and offset
// cannot differ between the two states.
const AtomRow kPrevArrow = Text(30, kBold, kCentre, kPressable, "<").Scale(70).Move(0, -4);
const AtomRow kNextArrow = Text(30, kBold, kCentre, kPressable, ">").Scale(70).Move(0, -4);
const AtomRow kReset = Text(12, kBold, kCentre, kPressable, "RESET");
const AtomRow kCalibrate = Text(10, kBold, kCentre, Pal(17), "M");
const Paint kWhite = Pal(7);
const Paint kMarks = Hex("#959490");

// clang-format off
const ElementRow kElements[] = {
  {0,  0, kFixed,    {Layer(Rect(Pal(0)).Px().LineWidth(0))}},
  {1,  0, kFixed,    {Layer(HLines(200, 50, true, Rgb(127, 127, 127)).Stroke(30).Scale(90).Turn(-45))}},
  {2,  0, kScalable, {Layer(Rect(Pal(2)).R(10, kBottomLeft).Px().Shadow(2, 2, 20))}},
  {4,  0, kScalable, {Layer(Rect(Rgb(33, 34, 35)).R(10).Scale(95)),
                      Layer(Text(16, kBold, kCentre, Rgb(181, 185, 188)).Family("").Scale(95))}},
  {5,  2, kScalable, {Layer(kPrevArrow, AtomRow(kPrevArrow).Color(kPressed))}},
  {6,  2, kScalable, {Layer(kNextArrow, AtomRow(kNextArrow).Color(kPressed))}},
  {7,  0, kScalable, {Layer(Text(18, kBold | kItalic, kLeft, Pal(6)).Shadow(1, 10, 25))}},
  {8,  0, kScalable, {Layer(Text(18, kBold | kItalic, kLeft, kWhite).Shadow(1, 10, 25))}},
  {9,  0, kScalable, {Layer(Text(9, kPlain, kLeft, Pal(4)))}},
  {10, 0, kScalable, {Layer(Text(14, kPlain, kRight, Pal(5)))}},
  {11, 0, kScalable, {Layer(Ellipse(Rgb(61, 62, 63)).Shadow(5, 5, 25).Scale(90)),
                      Layer(Text(18, kBold, kCentre, kWhite, "VX"))}},
  {12, 0, kScalable, {Layer(Text(8, kPlain, kRight, Pal(5)))}},
  {13, 2, kScalable, {Layer(kReset, AtomRow(kReset).Color(kPressed))}},
  {20, 0, kScalable, {Layer(Text(10, kPlain, kCentre, Pal(9)))}},
  {21, 2, kScalable, {Layer(kPill), Layer(kPillOutline),
                      Layer(Text(10, kPlain, kCentre, Pal(8), "OFF"), Text(10, kBold, kCentre, Pal(8), "ON"))}},
  {22, 1, kScalable, {Layer(Rect(Pal(10)).R(10).Shadow(0, 5, 25).Scale(90)),
                      Layer(Text(11, kPlain, kCentre, Pal(11)))}},
  {23, 0, kScalable, {Layer(kPill), Layer(kPillOutline), Layer(kPillText)}},
  {24, 0, kScalable, {Layer(kPill), Layer(kPillOutline), Layer(kPillText)}},
  {25, 0, kScalable, {Layer(kPill), Layer(kPillOutline), Layer(kPillText)}},
  {26, 0, kScalable, {Layer(kPill), Layer(kPillOutline), Layer(kPillText)}},
  {30, 1, kScalable, {Layer(Rect(Pal(12)).R(10).Shadow(2, 2, 20).Scale(90))}},
  {31, 1, kScalable, {Layer(Text(14, kPlain, kLeft, Pal(5)).Scale(90))}},
  {32, 1, kScalable, {Layer(Rect(Pal(15)).R(10).Scale(90)),
                      Layer(Text(30, kBold, kRight, kWhite).Scale(80).Move(0, 0))}},
  {33, 1, kScalable, {Layer(Text(12, kPlain, kRight, Pal(17)))}},
  {34, 1, kScalable, {Layer(Rect(Pal(13)).R(10).Shadow(2, 2, 20).Scale(90))}},
  {35, 2, kScalable, {Layer(Rect(Pal(17)).R(50).Stroke(10).Scale(90)),
                      Layer(kCalibrate, AtomRow(kCalibrate).Color(Rgb(127, 127, 127)))}},
  {40, 0, kScalable, {Layer(Rect(Pal(12)).R(10).Px().Shadow(2, 2, 20))}},
  {41, 1, kScalable, {Layer(Text(12, kBold, kLeft, Hex("#3c3c3a")).Turn(-90))}},
  {47, 1, kScalable, {Layer(Rect(Hex("#f7f5ee"))), Layer(Rect(kMarks).Stroke(10)),
                      Layer(Text(10, kBold, kCentre, kMarks))}},
  {48, 1, kScalable, {Layer(Text(10, kBold, kCentre, kMarks))}},
  {50, 0, kFixed,    {Layer(Rect(Pal(1)).Px().LineWidth(0))}},
  {51, 0, kScalable, {Layer(Rect(Pal(3)).R(10, kBottomLeft).Px().Shadow(2, 2, 20))}},
  {52, 1, kScalable, {Layer(Text(12, kPlain, kLeft, Pal(5)).Scale(90))}},
  {53, 1, kScalable, {Layer(Rect(Pal(15)).R(10).Scale(90)),
                      Layer(Text(24, kBold, kRight, kWhite).Scale(80).Move(0, 0))}},
  {54, 0, kScalable, {Layer(Rect(Pal(2)).R(10, kBottomLeft | kBottomRight).Px().Shadow(2, 2, 20))}},
  {55, 0, kScalable, {Layer(Rect(Pal(3)).R(10, kBottomLeft | kBottomRight).Px().Shadow(2, 2, 20))}},
};

// The bar's colours from the bottom up: orange to -6 dB, white to 0 dB, red above, sharp edges.
struct BarStop {
  const char* color;
  double offset;
};
// Each colour has a stop at both ends of its band, which keeps the band flat. The next colour
// starts 0.0001 further on, so the blend between them covers a tenth of a pixel on a bar 1000
// pixels high. With -6 dB at 0.75 and 0 dB at 5/6, 6 dB takes one twelfth of the height; on a
// scale linear in dB that spans -60 to +12.
const BarStop kBarStops[] = {
  {"#f0a938", 0.0},       {"#f0a938", 0.75},
  {"#ffffff", 0.7501},    {"#ffffff", 5.0 / 6.0},
  {"#ed5a5a", 5.0 / 6.0 + 0.0001}, {"#ed5a5a", 1.0},
};
// clang-format on

const int kBarElement = 45;
const int kBarTextElement = 46;
// Elements 43, 45 and 46 have no row in kElements. Giving them one would put its layers beneath
// the meter's own, since the meter builders add to the same element afterwards.
const int kLEDElement = 43;

// Every atom of the scene, or of its scalable elements only.
template <class Fn>
void ForEachAtom(const SVG_Element_List& scene, bool scalableOnly, Fn fn) {
  // Visits atoms by element index, then by layer and atom position. The const on the scene covers
  // the list only: fn receives a plain pointer and may change the atom. Elements are dereferenced
  // unchecked, so each slot needs a real element, even one without layers.
  for (int e = 0; e < scene.GetSize(); ++e) {
    const SVG_Element* element = scene.Get(e);
    if (scalableOnly && !element->mScalable) continue;
    for (int l = 0; l < element->mLayers.GetSize(); ++l) {
      const SVG_Layer* layer = element->mLayers.Get(l);
      for (int a = 0; a < layer->mAtoms.GetSize(); ++a) fn(layer->mAtoms.Get(a));
    }
  }
}

// What every atom the scene makes shares: no colour animation, black as its target.
void SetSceneDefaults(SVG_NAtom* atom) {
  atom->mColorAnimate = false;
  atom->mColorTo = COLOR_BLACK;
}

// Fills one atom from its row inside the given layer. Text comes from the layer's own factory,
// which needs the font details at creation; other kinds start as a bare atom. The settings after
// the branch are common to both.
SVG_NAtom* NewAtom(SVG_Layer* layer, const AtomRow& row, const IColor* palette) {
  SVG_NAtom* atom;
  if (row.kind == SVG_KIND_TEXT_CAIRO) {
    atom = layer->CreateTextCairo(
        WDL_String(row.text), row.family, row.size,
        (row.style & kBold) ? SVG_NAtom_Text::SVG_WEIGHT_BOLD : SVG_NAtom_Text::SVG_WEIGHT_NORMAL,
        (row.style & kItalic) ? SVG_NAtom_Text::SVG_SLANT_ITALIC : SVG_NAtom_Text::SVG_SLANT_NORMAL, row.align,
        SVG_NAtom_Text::SVG_VALIGN_MIDDLE, SVG_NAtom_Text::SVG_QUALITY_DEFAULT);
  } else {
    // The layer gets the pointer first and the fields are set through it afterwards. The row's
    // size, style, alignment, text and family are not read for these kinds.
    atom = new SVG_NAtom;
    atom->mKind = row.kind;
    layer->AddAtom(atom);
  }
  SetSceneDefaults(atom);
  atom->mColor = ColorOf(row.color, palette);
  atom->mRectAspect = 0.0;
  atom->mCornerRadius = row.radius;
  // R(10, kBottomLeft) gives the mask 4, so only the bottom left flag comes out true; a row
  // without R has 15 and sets all four.
  atom->mCornerTopLeft = (row.corners & kTopLeft) != 0;
  atom->mCornerTopRight = (row.corners & kTopRight) != 0;
  atom->mCornerBottomLeft = (row.corners & kBottomLeft) != 0;
  atom->mCornerBottomRight = (row.corners & kBottomRight) != 0;
  atom->mPixelUnits = row.pixelUnits;
  atom->mFill = row.fill;
  atom->mLineWidth = row.lineWidth;
  // This group and the ones below are written only when the row asks for them; otherwise the atom
  // keeps the values its constructor gave it.
  if (row.shadow) {
    atom->mShadow = true;
    atom->mShadowX = row.shadowX;
    atom->mShadowY = row.shadowY;
    atom->mShadowOpacity = row.shadowOpacity;
  }
  if (row.scale != 0.0) {
    atom->mShapeScale = true;
    atom->mShapeScaleX = atom->mShapeScaleY = row.scale;
  }
  if (row.translate) {
    atom->mTranslate = true;
    atom->mTranslateX = row.moveX;
    atom->mTranslateY = row.moveY;
  }
  if (row.rotate) {
    atom->mRotate = true;
    atom->mRotateAngle = row.turn;
  }
  if (row.kind == SVG_KIND_HLINES) {
    atom->mHLinesLength = row.linesLength;
    atom->mHLinesSpacing = row.linesSpacing;
    atom->mHLinesOneSided = row.linesOneSided;
  }
  return atom;
}

// A plain filled rectangle of the meter elements.
SVG_NAtom* NewMeterRect(SVG_Layer* layer, const IColor& color) {
  // Successive calls on one layer append atoms in call order, which is what numbers the frames of
  // the LED's light layer.
  SVG_NAtom* atom = new SVG_NAtom;
  atom->mKind = SVG_KIND_ROUND_RECT;
  SetSceneDefaults(atom);
  atom->mColor = color;
  layer->AddAtom(atom);
  return atom;
}

}  // namespace

// Builds the scene in a fixed order: empty elements, palette, table rows, meters, then the passes
// over the finished atoms. It expects mSVGScene to be empty, because rows are placed by index
// counted from the start of the list.
void Vexlora3::InitSVGData() {
  // Indices without a row, such as 3, keep an element with no layers, so numbering in the table
  // may have gaps.
  for (int i = 0; i < kSceneSize; ++i) mSVGScene.Add(new SVG_Element);

  // Needed only while the rows are built: ColorOf returns a colour by value, so no atom refers to
  // this array after the function ends.
  IColor palette[kPaletteSize];
  for (int i = 0; i < kPaletteSize; ++i) palette[i] = SVG_NAtom_Color::ConvertStr2Color(kPalette[i], 255);

  for (const ElementRow& row : kElements) {
    SVG_Element* element = mSVGScene.Get(row.index);
    element->mVisible = true;
    element->mScalable = row.scalable;
    for (const LayerRow& layerRow : row.layers) {
      if (!layerRow.count) continue;
      SVG_Layer* layer = new SVG_Layer(true, true);
      // Element 2 has one atom and frame count 0, so its layer is added while still empty; element
      // 22 has one atom but count 1, and element 5 has two frames, so theirs are added filled.
      const bool atomsFirst = layerRow.count > 1 || row.frames > 0;
      if (!atomsFirst) element->AddLayer(layer);
      for (int f = 0; f < layerRow.count; ++f) NewAtom(layer, layerRow.frames[f], palette);
      if (atomsFirst) element->AddLayer(layer);
    }
  }

  // The meters must be built before the passes below, or their atoms would miss the settings made
  // there.
  InitSVG_MeterBar(kBarElement);
  InitSVG_MeterTxt(kBarTextElement);
  InitSVG_MeterLed(kLEDElement);

  // The finished scene draws no blur, emboss or edge effect and no blurred shadow.
  ForEachAtom(mSVGScene, false, [](SVG_NAtom* atom) { atom->mEffects = false; });
  ForEachAtom(mSVGScene, false, [](SVG_NAtom* atom) { atom->mShadowBlurOn = false; });
}

// Draws the level without touching the gradient: the coloured bar always has its full height, and
// a dark lid in a second layer above it moves away. The gradient layer therefore has to be added
// first.
void Vexlora3::InitSVG_MeterBar(int index) {
  SVG_Element* element = mSVGScene.Get(index);
  element->mVisible = true;

  SVG_Layer* gradient = new SVG_Layer(true, true);
  element->AddLayer(gradient);
  SVG_NAtom* bar = NewMeterRect(gradient, SVG_NAtom_Color::ConvertStr2Color("#f0a837", 255));
  bar->mGradient = true;
  // The stops run along the height, matching the lid, which moves vertically.
  bar->mGradientHorizontal = false;
  for (const BarStop& s : kBarStops) {
    SVG_GradientStop* stop = new SVG_GradientStop;
    stop->mColor = SVG_NAtom_Color::ConvertStr2Color(s.color, 255);
    stop->mOffset = s.offset;
    bar->mGradientStops.Add(stop);
  }

  // The cover slides up by the level: at value v the gradient shows up to v of the height.
  SVG_Layer* cover = new SVG_Layer(true, true);
  element->AddLayer(cover);
  SVG_NAtom* lid = NewMeterRect(cover, SVG_NAtom_Color::ConvertStr2Color("#3e3e3e", 255));
  lid->mTranslate = true;
  lid->mTranslateX = 0.0;
  lid->mTranslateToX = 0.0;
  lid->mTranslateY = 0.0;
  // In percent of the height: at value 0 the lid covers the whole bar, at 0.75 it has moved up by
  // 75 and uncovers just the orange band, and at 1 it is clear of the bar.
  lid->mTranslateToY = -100.0;
  lid->mTranslateAnimate = true;
}

void Vexlora3::InitSVG_MeterTxt(int index) {
  SVG_Element* element = mSVGScene.Get(index);
  element->mVisible = true;
  SVG_Layer* layer = new SVG_Layer(true, true);
  // Added before its text atom exists, the same order as a table row with frame count 0.
  element->AddLayer(layer);
  SVG_NAtom* text = layer->CreateTextCairo(WDL_String(""), nullptr, 8, SVG_NAtom_Text::SVG_WEIGHT_NORMAL,
                                           SVG_NAtom_Text::SVG_SLANT_NORMAL, SVG_NAtom_Text::SVG_HALIGN_RIGHT,
                                           SVG_NAtom_Text::SVG_VALIGN_MIDDLE, SVG_NAtom_Text::SVG_QUALITY_DEFAULT);
  SetSceneDefaults(text);
  text->mColor = COLOR_BLACK;
}

void Vexlora3::InitSVG_MeterLed(int index) {
  SVG_Element* element = mSVGScene.Get(index);
  element->mVisible = true;

  SVG_Layer* base = new SVG_Layer(true, true);
  element->AddLayer(base);
  NewMeterRect(base, SVG_NAtom_Color::ConvertStr2Color("#3e3e3e", 255));

  // Frame 0 is the unlit LED (the light fully transparent), frame 1 the lit one.
  SVG_Layer* light = new SVG_Layer(true, true);
  // Both frames use one colour and differ only in alpha, so the dark base layer shows through in
  // frame 0. Their order matters, as the first atom is frame 0.
  NewMeterRect(light, SVG_NAtom_Color::ConvertStr2Color("#ffc245", 0));
  NewMeterRect(light, SVG_NAtom_Color::ConvertStr2Color("#ffc245", 255));
  // Added once both frames are in it, as with the two-frame layers of the table.
  element->AddLayer(light);
}

// Works from the current GUI scale and from mFontSize, which it does not change, so repeated calls
// do not build up. It reaches only atoms that exist already, so the scene has to be built first.
void Vexlora3::ScaleSVGScene() {
  const double sx = mGUIScaleX;
  const double sy = mGUIScaleY;
  ForEachAtom(mSVGScene, true, [sx, sy](SVG_NAtom* atom) {
    atom->mScaleX = sx;
    atom->mScaleY = sy;
    // Text follows the vertical scale alone, and the cast cuts off the fraction: a font size of 9
    // at a scale of 1.5 gives 13, not 13.5.
    atom->mIText.mSize = static_cast<int>(atom->mFontSize * sy);
    // The font cache owns the font; the style makes it again at the new size.
    atom->mIText.mCached = nullptr;
  });
}
