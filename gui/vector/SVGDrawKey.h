#pragma once
// The key of an atom's finished picture: every value its drawing into a W x H control rectangle
// reads, written out as bytes, so two draws with equal keys give equal pixels.
#include <string>

#include "SVGScene.h"

void SVGDrawKey(const SVG_NAtom& atom, double W, double H, std::string* key);

// The members of an atom, of its curve points and gradient stops, in declaration order, each
// with its name: the list the key is written from, and that the tests hold against the types'
// layouts and vary member by member. visit(name, member) for a member the draw reads,
// visit(name, member, flag) for an animation input, which the draw reads only while its animate
// flag is set (a bar sets all six to its level, and only its cover moves with them), and
// visit(name, member, SVGNotRead()) for one it does not read.
struct SVGNotRead {};

template <class Point, class Visit>
void SVGCurvePointMembers(Point& p, Visit&& visit) {
  visit("mInX", p.mInX);
  visit("mInY", p.mInY);
  visit("mX", p.mX);
  visit("mY", p.mY);
  visit("mOutX", p.mOutX);
  visit("mOutY", p.mOutY);
}

template <class Stop, class Visit>
void SVGGradientStopMembers(Stop& s, Visit&& visit) {
  visit("mColor", s.mColor);
  visit("mOffset", s.mOffset);
}

template <class Atom, class Visit>
void SVGAtomMembers(Atom& a, Visit&& visit) {
  visit("mRectAspect", a.mRectAspect);
  visit("mCornerRadius", a.mCornerRadius);
  visit("mCornerTopLeft", a.mCornerTopLeft);
  visit("mCornerTopRight", a.mCornerTopRight);
  visit("mCornerBottomLeft", a.mCornerBottomLeft);
  visit("mCornerBottomRight", a.mCornerBottomRight);
  visit("mEllipseAspect", a.mEllipseAspect);
  visit("mArcValue", a.mArcValue, a.mArcAnimate);
  visit("mArcStart", a.mArcStart);
  visit("mArcEnd", a.mArcEnd);
  visit("mArcAspect", a.mArcAspect);
  visit("mArcClosed", a.mArcClosed);
  visit("mArcAnimate", a.mArcAnimate);
  visit("mArcStartTo", a.mArcStartTo);
  visit("mArcEndTo", a.mArcEndTo);
  visit("mTriangleHalfBase", a.mTriangleHalfBase);
  visit("mTriangleHeight", a.mTriangleHeight);
  visit("mNeedleLength", a.mNeedleLength);
  visit("mTickStart", a.mTickStart);
  visit("mTickEnd", a.mTickEnd);
  visit("mTickValue", a.mTickValue, a.mTickAnimate);
  visit("mTickAspect", a.mTickAspect);
  visit("mTickInnerInset", a.mTickInnerInset);
  visit("mTickOuterInset", a.mTickOuterInset);
  visit("mTickCount", a.mTickCount);
  visit("mTickAnimate", a.mTickAnimate);
  visit("mTickStartTo", a.mTickStartTo);
  visit("mTickEndTo", a.mTickEndTo);
  visit("mStarAspect", a.mStarAspect);
  visit("mStarInnerInset", a.mStarInnerInset);
  visit("mStarPoints", a.mStarPoints);
  visit("mStarRounded", a.mStarRounded);
  visit("mHLinesAspect", a.mHLinesAspect);
  visit("mHLinesLength", a.mHLinesLength);
  visit("mHLinesSpacing", a.mHLinesSpacing);
  visit("mHLinesOneSided", a.mHLinesOneSided);
  visit("mVLinesAspect", a.mVLinesAspect);
  visit("mVLinesLength", a.mVLinesLength);
  visit("mVLinesSpacing", a.mVLinesSpacing);
  visit("mVLinesOneSided", a.mVLinesOneSided);
  visit("mCurveClosed", a.mCurveClosed);
  visit("mCurvePoints", a.mCurvePoints);
  visit("mText", a.mText);
  visit("mFontFamily", a.mFontFamily);
  visit("mFontSize", a.mFontSize);
  visit("mFontWeight", a.mFontWeight);
  visit("mFontSlant", a.mFontSlant);
  visit("mTextVAlign", a.mTextVAlign);
  visit("mTextHAlign", a.mTextHAlign);
  visit("mTextQuality", a.mTextQuality);
  // The framework text goes straight into the back buffer on every draw; its style is kept for
  // completeness. The cached font is a product of the other fields.
  visit("mIText.mFont", a.mIText.mFont);
  visit("mIText.mSize", a.mIText.mSize);
  visit("mIText.mColor", a.mIText.mColor);
  visit("mIText.mTextEntryBGColor", a.mIText.mTextEntryBGColor);
  visit("mIText.mTextEntryFGColor", a.mIText.mTextEntryFGColor);
  visit("mIText.mStyle", a.mIText.mStyle);
  visit("mIText.mAlign", a.mIText.mAlign);
  visit("mIText.mVAlign", a.mIText.mVAlign);
  visit("mIText.mOrientation", a.mIText.mOrientation);
  visit("mIText.mQuality", a.mIText.mQuality);
  visit("mIText.mCached", a.mIText.mCached, SVGNotRead());
  visit("mScaleX", a.mScaleX);
  visit("mScaleY", a.mScaleY);
  visit("mVisible", a.mVisible);
  visit("mFill", a.mFill);
  visit("mLineWidth", a.mLineWidth);
  visit("mLineCap", a.mLineCap);
  visit("mLineJoin", a.mLineJoin);
  visit("mBlur", a.mBlur);
  visit("mEmboss", a.mEmboss);
  visit("mEdge", a.mEdge);
  visit("mEffects", a.mEffects);
  visit("mPixelUnits", a.mPixelUnits);
  visit("mColorAnimate", a.mColorAnimate);
  visit("mColorValue", a.mColorValue, a.mColorAnimate);
  visit("mColorTo", a.mColorTo);
  visit("mColor", a.mColor);
  visit("mPattern", a.mPattern, SVGNotRead());  // lives only during a draw
  visit("mGradient", a.mGradient);
  visit("mGradientHorizontal", a.mGradientHorizontal);
  visit("mGradientStops", a.mGradientStops);
  visit("mShadow", a.mShadow);
  visit("mShadowX", a.mShadowX);
  visit("mShadowY", a.mShadowY);
  visit("mShadowOpacity", a.mShadowOpacity);
  visit("mShadowBlur", a.mShadowBlur);
  visit("mShadowColor", a.mShadowColor);
  visit("mShadowBlurOn", a.mShadowBlurOn);
  visit("mShapeScale", a.mShapeScale);
  visit("mShapeScalePivotX", a.mShapeScalePivotX);
  visit("mShapeScalePivotY", a.mShapeScalePivotY);
  visit("mShapeScaleX", a.mShapeScaleX);
  visit("mShapeScaleY", a.mShapeScaleY);
  visit("mShapeScaleToX", a.mShapeScaleToX);
  visit("mShapeScaleToY", a.mShapeScaleToY);
  visit("mShapeScaleAnimate", a.mShapeScaleAnimate);
  visit("mShapeScaleValue", a.mShapeScaleValue, a.mShapeScaleAnimate);
  visit("mTranslate", a.mTranslate);
  visit("mTranslateX", a.mTranslateX);
  visit("mTranslateToX", a.mTranslateToX);
  visit("mTranslateY", a.mTranslateY);
  visit("mTranslateToY", a.mTranslateToY);
  visit("mTranslateAnimate", a.mTranslateAnimate);
  visit("mTranslateValue", a.mTranslateValue, a.mTranslateAnimate);
  visit("mRotate", a.mRotate);
  visit("mRotateKeepUpright", a.mRotateKeepUpright);
  visit("mRotatePivotX", a.mRotatePivotX);
  visit("mRotatePivotY", a.mRotatePivotY);
  visit("mRotateAngle", a.mRotateAngle);
  visit("mRotateAngleTo", a.mRotateAngleTo);
  visit("mRotateAnimate", a.mRotateAnimate);
  visit("mRotateValue", a.mRotateValue, a.mRotateAnimate);
  visit("mKind", a.mKind);
}
