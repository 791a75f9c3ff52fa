#include "SVGDrawKey.h"

#include <cstring>

namespace {

// Gathers the bytes in a buffer of its own and hands them to the key in few appends: a key is
// made for every draw.
class KeyWriter {
 public:
  explicit KeyWriter(std::string* key) : mKey(key) {}
  ~KeyWriter() { Flush(); }

  // Values as their bytes: equal bytes draw equally (two zeros or NaNs of other bytes only miss).
  // Inline with the size known: a key is some two hundred small values.
  template <class T>
  [[gnu::always_inline]] void Put(const T& value) {
    if (mUsed + sizeof(value) > sizeof(mBuffer)) return PutBytes(&value, sizeof(value));
    std::memcpy(mBuffer + mUsed, &value, sizeof(value));
    mUsed += sizeof(value);
  }
  [[gnu::always_inline]] void Put(const IColor& c) {
    Put(c.A);
    Put(c.R);
    Put(c.G);
    Put(c.B);
  }
  // A text with its length, so that neighbouring texts cannot run into each other; null differs
  // from empty.
  void PutText(const char* text, size_t length) {
    Put(text ? static_cast<long long>(length) : -1LL);
    if (text) PutBytes(text, length);
  }

 private:
  void PutBytes(const void* bytes, size_t n) {
    if (mUsed + n > sizeof(mBuffer)) {
      Flush();
      if (n > sizeof(mBuffer)) {
        mKey->append(static_cast<const char*>(bytes), n);
        return;
      }
    }
    std::memcpy(mBuffer + mUsed, bytes, n);
    mUsed += n;
  }
  void Flush() {
    mKey->append(mBuffer, mUsed);
    mUsed = 0;
  }

  std::string* mKey;
  char mBuffer[1024];
  size_t mUsed = 0;
};

// The drawing reads each of the six animation inputs only while its animate flag is set (a bar
// sets all six to its level, and only its cover moves with them): without the flag the input
// is no input.
double Input(bool animated, double value) { return animated ? value : 0.0; }

// A member added to the atom must be added to the key below: this size is the reminder.
static_assert(sizeof(SVG_NAtom) == 896, "SVG_NAtom changed: bring SVGDrawKey up to date");
static_assert(sizeof(IText) == 112, "IText changed: bring SVGDrawKey up to date");

}  // namespace

void SVGDrawKey(const SVG_NAtom& a, double W, double H, std::string* key) {
  key->clear();
  key->reserve(1024);
  KeyWriter k(key);
  k.Put(W);
  k.Put(H);
  // In declaration order.
  k.Put(a.mRectAspect);
  k.Put(a.mCornerRadius);
  k.Put(a.mCornerTopLeft);
  k.Put(a.mCornerTopRight);
  k.Put(a.mCornerBottomLeft);
  k.Put(a.mCornerBottomRight);
  k.Put(a.mEllipseAspect);
  k.Put(Input(a.mArcAnimate, a.mArcValue));
  k.Put(a.mArcStart);
  k.Put(a.mArcEnd);
  k.Put(a.mArcAspect);
  k.Put(a.mArcClosed);
  k.Put(a.mArcAnimate);
  k.Put(a.mArcStartTo);
  k.Put(a.mArcEndTo);
  k.Put(a.mTriangleHalfBase);
  k.Put(a.mTriangleHeight);
  k.Put(a.mNeedleLength);
  k.Put(a.mTickStart);
  k.Put(a.mTickEnd);
  k.Put(Input(a.mTickAnimate, a.mTickValue));
  k.Put(a.mTickAspect);
  k.Put(a.mTickInnerInset);
  k.Put(a.mTickOuterInset);
  k.Put(a.mTickCount);
  k.Put(a.mTickAnimate);
  k.Put(a.mTickStartTo);
  k.Put(a.mTickEndTo);
  k.Put(a.mStarAspect);
  k.Put(a.mStarInnerInset);
  k.Put(a.mStarPoints);
  k.Put(a.mStarRounded);
  k.Put(a.mHLinesAspect);
  k.Put(a.mHLinesLength);
  k.Put(a.mHLinesSpacing);
  k.Put(a.mHLinesOneSided);
  k.Put(a.mVLinesAspect);
  k.Put(a.mVLinesLength);
  k.Put(a.mVLinesSpacing);
  k.Put(a.mVLinesOneSided);
  k.Put(a.mCurveClosed);
  k.Put(a.mCurvePoints.GetSize());
  for (int i = 0; i < a.mCurvePoints.GetSize(); ++i) {
    const SVG_CurvePoint* p = a.mCurvePoints.Get(i);
    k.Put(p->mInX);
    k.Put(p->mInY);
    k.Put(p->mX);
    k.Put(p->mY);
    k.Put(p->mOutX);
    k.Put(p->mOutY);
  }
  k.PutText(a.mText.Get(), static_cast<size_t>(a.mText.GetLength()));
  k.PutText(a.mFontFamily, a.mFontFamily ? std::strlen(a.mFontFamily) : 0);
  k.Put(a.mFontSize);
  k.Put(static_cast<int>(a.mFontWeight));
  k.Put(static_cast<int>(a.mFontSlant));
  k.Put(static_cast<int>(a.mTextVAlign));
  k.Put(static_cast<int>(a.mTextHAlign));
  k.Put(static_cast<int>(a.mTextQuality));
  // The framework text goes straight into the back buffer on every draw; its style is kept for
  // completeness. The cached font is a product of the other fields.
  k.PutText(a.mIText.mFont, strnlen(a.mIText.mFont, sizeof(a.mIText.mFont)));
  k.Put(a.mIText.mSize);
  k.Put(a.mIText.mColor);
  k.Put(a.mIText.mTextEntryBGColor);
  k.Put(a.mIText.mTextEntryFGColor);
  k.Put(a.mIText.mStyle);
  k.Put(a.mIText.mAlign);
  k.Put(a.mIText.mVAlign);
  k.Put(a.mIText.mOrientation);
  k.Put(a.mIText.mQuality);
  k.Put(a.mScaleX);
  k.Put(a.mScaleY);
  k.Put(a.mVisible);
  k.Put(a.mFill);
  k.Put(a.mLineWidth);
  k.Put(a.mLineCap);
  k.Put(a.mLineJoin);
  k.Put(a.mBlur);
  k.Put(a.mEmboss);
  k.Put(a.mEdge);
  k.Put(a.mEffects);
  k.Put(a.mPixelUnits);
  k.Put(a.mColorAnimate);
  k.Put(Input(a.mColorAnimate, a.mColorValue));
  k.Put(a.mColorTo);
  k.Put(a.mColor);
  // mPattern lives only during a draw.
  k.Put(a.mGradient);
  k.Put(a.mGradientHorizontal);
  k.Put(a.mGradientStops.GetSize());
  for (int i = 0; i < a.mGradientStops.GetSize(); ++i) {
    const SVG_GradientStop* stop = a.mGradientStops.Get(i);
    k.Put(stop->mColor);
    k.Put(stop->mOffset);
  }
  k.Put(a.mShadow);
  k.Put(a.mShadowX);
  k.Put(a.mShadowY);
  k.Put(a.mShadowOpacity);
  k.Put(a.mShadowBlur);
  k.Put(a.mShadowColor);
  k.Put(a.mShadowBlurOn);
  k.Put(a.mShapeScale);
  k.Put(a.mShapeScalePivotX);
  k.Put(a.mShapeScalePivotY);
  k.Put(a.mShapeScaleX);
  k.Put(a.mShapeScaleY);
  k.Put(a.mShapeScaleToX);
  k.Put(a.mShapeScaleToY);
  k.Put(a.mShapeScaleAnimate);
  k.Put(Input(a.mShapeScaleAnimate, a.mShapeScaleValue));
  k.Put(a.mTranslate);
  k.Put(a.mTranslateX);
  k.Put(a.mTranslateToX);
  k.Put(a.mTranslateY);
  k.Put(a.mTranslateToY);
  k.Put(a.mTranslateAnimate);
  k.Put(Input(a.mTranslateAnimate, a.mTranslateValue));
  k.Put(a.mRotate);
  k.Put(a.mRotateKeepUpright);
  k.Put(a.mRotatePivotX);
  k.Put(a.mRotatePivotY);
  k.Put(a.mRotateAngle);
  k.Put(a.mRotateAngleTo);
  k.Put(a.mRotateAnimate);
  k.Put(Input(a.mRotateAnimate, a.mRotateValue));
  k.Put(a.mKind);
}
