#pragma once
// The vector scene the editor's pictures are made of: a list of elements (one picture each),
// an element of layers drawn bottom to top, a layer of atoms (one shape or text per frame).
// Every atom is drawn on its own with cairo into a scratch surface that goes to the editor
// engine as a one-frame bitmap.
#include <cairo.h>

#include "IGraphicsStructs.h"
#include "ptrlist.h"
#include "wdlstring.h"

class IGraphics;
struct IChannelBlend;
struct SVGShapeGeometry;
class SVGCairoGuard;

enum ESVGAtomKind : int {
  SVG_KIND_ROUND_RECT = 1,
  SVG_KIND_ELLIPSE = 2,
  SVG_KIND_ARC = 3,
  SVG_KIND_STAR = 4,
  SVG_KIND_TRIANGLE = 5,
  SVG_KIND_NEEDLE = 6,
  SVG_KIND_TICKS = 7,
  SVG_KIND_HLINES = 8,
  SVG_KIND_VLINES = 9,
  SVG_KIND_CURVE = 10,
  SVG_KIND_TEXT_CAIRO = 11,
  SVG_KIND_TEXT_ITEXT = 12,
};

// One colour stop of a linear gradient.
struct SVG_GradientStop {
  IColor mColor;
  double mOffset = 0.0;
};

// One node of a curve with the control points entering and leaving it, in a 256-unit square.
struct SVG_CurvePoint {
  double mInX = 0.0, mInY = 0.0;
  double mX = 0.0, mY = 0.0;
  double mOutX = 0.0, mOutY = 0.0;
};

class SVG_NAtom_Color {
 public:
  // "#rrggbb" (the first character is skipped, whatever it is) with the given alpha; a null
  // or empty text is opaque black. Channels are not masked: more than six digits give a red
  // above 255.
  static IColor ConvertStr2Color(const char* text, int alpha);
};

// The text styles of cairo-drawn text atoms. Fixed underlying types: scenes may store values
// outside the named ones, which then draw as the default.
class SVG_NAtom_Text {
 public:
  enum ESVGStyleCairo1 : int { SVG_WEIGHT_NORMAL = 0, SVG_WEIGHT_BOLD = 1 };
  enum ESVGStyleCairo2 : int { SVG_SLANT_NORMAL = 0, SVG_SLANT_ITALIC = 1, SVG_SLANT_OBLIQUE = 2 };
  enum ESVGVAlign1 : int { SVG_VALIGN_TOP = 0, SVG_VALIGN_MIDDLE = 1, SVG_VALIGN_BOTTOM = 2 };
  enum ESVGHAlign1 : int { SVG_HALIGN_LEFT = 0, SVG_HALIGN_CENTER = 1, SVG_HALIGN_RIGHT = 2 };
  enum ESVGQuality1 : int { SVG_QUALITY_DEFAULT = 0 };
};

// One shape or text. Geometry is in percent of the control rectangle unless mPixelUnits, then
// in pixels times the GUI scale (mScaleX, mScaleY).
class SVG_NAtom {
 public:
  SVG_NAtom();
  ~SVG_NAtom();
  SVG_NAtom(const SVG_NAtom&) = delete;
  SVG_NAtom& operator=(const SVG_NAtom&) = delete;

  // Draws the atom into rect with whatever its six animation inputs hold; always true.
  bool DrawInternal(IGraphics* g, IRECT rect, const IChannelBlend* blend);

  // The cairo part of a draw of kinds 1 to 11: shadow, shape and effects into a surface whose
  // origin is the top-left corner of a W x H control rectangle. Other kinds draw nothing.
  void RenderCairo(cairo_surface_t* surface, double W, double H);

  // Appends the scale, translation and rotation to m, each step a matrix of its own.
  void MakeTransform(cairo_matrix_t* m, double cx, double cy, double w, double h, bool pixelUnits);
  // Sets the solid colour or the gradient (fixed to the surface) as the source.
  void MakeCairoColor(cairo_t* cr, double w, double h);
  // Converts the surface to straight alpha and the engine's A,R,G,B bytes and blits it at rect.
  // The blend is not used: the engine's default blend applies.
  bool Draw_Cairo(IGraphics* g, cairo_surface_t* surface, IRECT* rect, const IChannelBlend* blend,
                  bool skipUnPremultiply);
  static void Cairo_UnPreMultiply_data(cairo_surface_t* surface);

  // In-place filters on a premultiplied image surface (ARGB32, RGB24, or A8 taken four bytes
  // at a time).
  static void blur_image_surface(cairo_surface_t* surface, int band, int radius);
  static void embos_image_surface(cairo_surface_t* surface, int band, double strength);
  static void edge_image_surface(cairo_surface_t* surface, int band, double strength);

  // Kind 1
  double mRectAspect = 0.0;
  double mCornerRadius = 0.0;
  bool mCornerTopLeft = true, mCornerTopRight = true, mCornerBottomLeft = true, mCornerBottomRight = true;
  // Kind 2
  double mEllipseAspect = 0.0;
  // Kind 3
  double mArcValue = 0.0;
  double mArcStart = 0.0;
  double mArcEnd = 360.0;
  double mArcAspect = 0.0;
  double mArcClosed = 1.0;  // a number: non-zero closes the path
  bool mArcAnimate = false;
  double mArcStartTo = 0.0;
  double mArcEndTo = 0.0;
  // Kind 5
  double mTriangleHalfBase = 100.0;
  double mTriangleHeight = 100.0;
  // Kind 6
  double mNeedleLength = 100.0;
  // Kind 7
  double mTickStart = 0.0;
  double mTickEnd = 360.0;
  double mTickValue = 0.0;
  double mTickAspect = 0.0;
  double mTickInnerInset = 100.0;
  double mTickOuterInset = 0.0;
  double mTickCount = 45.0;
  bool mTickAnimate = false;
  double mTickStartTo = 0.0;
  double mTickEndTo = 0.0;
  // Kind 4
  double mStarAspect = 0.0;
  double mStarInnerInset = 100.0;
  double mStarPoints = 8.0;
  bool mStarRounded = true;
  // Kind 8
  double mHLinesAspect = 0.0;
  double mHLinesLength = 100.0;
  double mHLinesSpacing = 100.0;
  bool mHLinesOneSided = false;
  // Kind 9
  double mVLinesAspect = 0.0;
  double mVLinesLength = 100.0;
  double mVLinesSpacing = 100.0;
  bool mVLinesOneSided = false;
  // Kind 10
  bool mCurveClosed = true;
  WDL_PtrList<SVG_CurvePoint> mCurvePoints;
  // Kinds 11 and 12
  WDL_String mText;
  const char* mFontFamily = "Verdana";  // not owned
  int mFontSize = 12;                   // also the base of mIText's size on a resize
  SVG_NAtom_Text::ESVGStyleCairo1 mFontWeight = SVG_NAtom_Text::SVG_WEIGHT_NORMAL;
  SVG_NAtom_Text::ESVGStyleCairo2 mFontSlant = SVG_NAtom_Text::SVG_SLANT_NORMAL;
  SVG_NAtom_Text::ESVGVAlign1 mTextVAlign = SVG_NAtom_Text::SVG_VALIGN_TOP;
  SVG_NAtom_Text::ESVGHAlign1 mTextHAlign = SVG_NAtom_Text::SVG_HALIGN_LEFT;
  SVG_NAtom_Text::ESVGQuality1 mTextQuality = SVG_NAtom_Text::SVG_QUALITY_DEFAULT;
  IText mIText;
  // Every kind
  double mScaleX = 1.0, mScaleY = 1.0;
  bool mVisible = true;
  bool mFill = true;
  double mLineWidth = 1.0;
  int mLineCap = CAIRO_LINE_CAP_ROUND;
  int mLineJoin = CAIRO_LINE_JOIN_MITER;
  double mBlur = 0.0;
  double mEmboss = 0.0;
  double mEdge = 0.0;
  bool mEffects = true;
  bool mPixelUnits = false;
  bool mColorAnimate = false;
  double mColorValue = 0.0;
  IColor mColorTo = IColor(255, 255, 255, 255);
  IColor mColor = IColor(255, 255, 255, 255);
  cairo_pattern_t* mPattern = nullptr;  // the gradient, only while a draw is in progress
  bool mGradient = false;
  bool mGradientHorizontal = true;
  WDL_PtrList<SVG_GradientStop> mGradientStops;
  bool mShadow = false;
  double mShadowX = 0.0, mShadowY = 0.0;
  double mShadowOpacity = 0.0;
  double mShadowBlur = 0.0;
  IColor mShadowColor = IColor(255, 0, 0, 0);
  bool mShadowBlurOn = true;
  bool mShapeScale = false;
  double mShapeScalePivotX = 0.0, mShapeScalePivotY = 0.0;
  double mShapeScaleX = 100.0, mShapeScaleY = 100.0;
  double mShapeScaleToX = 100.0, mShapeScaleToY = 100.0;
  bool mShapeScaleAnimate = false;
  double mShapeScaleValue = 0.0;
  bool mTranslate = false;
  double mTranslateX = 0.0;
  double mTranslateToX = 100.0;
  double mTranslateY = 0.0;
  double mTranslateToY = 100.0;
  bool mTranslateAnimate = false;
  double mTranslateValue = 0.0;
  bool mRotate = false;
  bool mRotateKeepUpright = false;
  double mRotatePivotX = 0.0, mRotatePivotY = 0.0;
  double mRotateAngle = 0.0;
  double mRotateAngleTo = 90.0;
  bool mRotateAnimate = false;
  double mRotateValue = 0.0;
  int mKind = 0;  // ESVGAtomKind; 0 and values above 12 draw nothing

 private:
  void SetAnimationInputs(double value);
  IColor AnimatedColor() const;
  void DrawPass(cairo_t* cr, const SVGShapeGeometry& geo, bool shadow);
  void PreTransform(cairo_matrix_t* m, const SVGShapeGeometry& geo, bool shadow) const;
  void Outline(cairo_t* cr, const SVGShapeGeometry& geo, bool shadow);
  void TextOutline(cairo_t* cr, SVGCairoGuard& pen, const SVGShapeGeometry& geo, bool shadow);
  bool Filled() const;  // else stroked
  void StrokeOrFill(cairo_t* cr, const SVGShapeGeometry& geo) const;
  double StrokeWidth(const SVGShapeGeometry& geo) const;
  void DrawFrameworkText(IGraphics* g, IRECT* rect);

  friend class SVG_Element;
};

class SVG_Layer {
 public:
  explicit SVG_Layer(bool visible = true, bool showText = true) : mVisible(visible), mShowText(showText) {}
  ~SVG_Layer();
  SVG_Layer(const SVG_Layer&) = delete;
  SVG_Layer& operator=(const SVG_Layer&) = delete;

  void AddAtom(SVG_NAtom* atom) { mAtoms.Add(atom); }
  // A new kind-11 text atom, appended to the layer. A null family is "Verdana".
  SVG_NAtom* CreateTextCairo(const WDL_String& text, const char* family, int size,
                             SVG_NAtom_Text::ESVGStyleCairo1 weight, SVG_NAtom_Text::ESVGStyleCairo2 slant,
                             SVG_NAtom_Text::ESVGHAlign1 halign, SVG_NAtom_Text::ESVGVAlign1 valign,
                             SVG_NAtom_Text::ESVGQuality1 quality);

  WDL_PtrList<SVG_NAtom> mAtoms;  // owned; atom i is frame i
  bool mVisible;
  bool mShowText;  // a layer that starts with a text atom draws only while this is set
};

class SVG_Element {
 public:
  SVG_Element() = default;
  ~SVG_Element();
  SVG_Element(const SVG_Element&) = delete;
  SVG_Element& operator=(const SVG_Element&) = delete;

  // Raises mNFrames to the layer's atom count at this moment, then appends the layer.
  void AddLayer(SVG_Layer* layer);
  // Draws every visible layer's atom for the frame (clamped per layer) with its animation
  // inputs at 0. False when the last layer is visible and holds no atoms.
  bool Draw(IGraphics* g, IRECT rect, int frame, const IChannelBlend* blend);

  WDL_PtrList<SVG_Layer> mLayers;  // owned, drawn first to last
  bool mVisible = true;
  bool mScalable = true;  // takes the GUI scale on a resize
  int mNFrames = 0;
};

class SVG_Element_List {
 public:
  SVG_Element_List() = default;
  ~SVG_Element_List();
  SVG_Element_List(const SVG_Element_List&) = delete;
  SVG_Element_List& operator=(const SVG_Element_List&) = delete;

  void Add(SVG_Element* element) { mElements.Add(element); }
  // Null outside 0 .. count - 1.
  SVG_Element* Get(int index) const { return mElements.Get(index); }
  int GetSize() const { return mElements.GetSize(); }

 private:
  WDL_PtrList<SVG_Element> mElements;  // owned; controls refer to them by index
};
