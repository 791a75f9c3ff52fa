#pragma once
// The base of every editor control: an anchored rectangle that the engine places again when
// the GUI scale changes, an optional bound parameter, a normalized value 0..1 and the input
// handlers the engine routes events to.
#include "IGraphicsStructs.h"
#include "RelaxedAtomic.h"
#include "heapbuf.h"
#include "wdlstring.h"

class IGraphics;
class IPlugBase;

enum EResizeMode { RESIZE_FIXED = 0, RESIZE_FROM_WIDTH = 1, RESIZE_FROM_HEIGHT = 2, RESIZE_SCALE = 3 };

// One coordinate and how it follows the editor's size.
struct IRECTp {
  int value;
  int mode;
  IRECTp(int v = 0, int m = RESIZE_FIXED) : value(v), mode(m) {}
};

// A rectangle on the unscaled editor: x, y, w, h, each anchored on its own.
struct IRECTResize {
  IRECTp x, y, w, h;
  IRECTResize() = default;
  IRECTResize(IRECTp x_, IRECTp y_, IRECTp w_, IRECTp h_) : x(x_), y(y_), w(w_), h(h_) {}
  // All four fixed.
  IRECTResize(int x_, int y_, int w_, int h_) : x(x_), y(y_), w(w_), h(h_) {}
};

class IResize {
 public:
  explicit IResize(const IRECTResize& rect) : mRect(rect) {}

  // The current rectangle of mRect, or of another anchored rectangle on this control's base
  // size and scale.
  IRECT GetRectResize() const { return GetRectResize(mRect); }
  IRECT GetRectResize(const IRECTResize& r) const;

  int mBaseWidth = 100;
  int mBaseHeight = 100;
  double mScaleX = 1.0;
  double mScaleY = 1.0;
  IRECTResize mRect;
  bool mResizable = true;
};

class IControl : public IResize {
 public:
  struct AuxParam {
    double mValue;
    int mParamIdx;
  };

  IControl(IPlugBase* plug, IRECTResize rect, int paramIdx = -1, IChannelBlend blend = IChannelBlend());
  virtual ~IControl();
  IControl(const IControl&) = delete;
  IControl& operator=(const IControl&) = delete;

  virtual void OnMouseDown(int x, int y, IMouseMod* mod);
  virtual void OnMouseUp(int, int, IMouseMod*) {}
  virtual void OnMouseDrag(int, int, int, int, IMouseMod*) {}
  virtual void OnMouseDblClick(int x, int y, IMouseMod* mod);
  virtual void OnMouseWheel(int, int, IMouseMod*, int) {}
  virtual bool OnKeyDown(int, int, int) { return false; }
  virtual void OnMouseOver(int, int, IMouseMod*) {}
  virtual void OnMouseOut() {}

  virtual bool Draw(IGraphics* graphics) = 0;

  // Values from the plug-in (also on the host's thread), and from the user (pushed on).
  virtual void SetValueFromPlug(double value);
  virtual double GetValueFromPlug() { return mValue; }
  virtual void SetValueFromUserInput(double value);
  virtual void SetDefaultValueFromUserInput(double value) { mDefaultValue = value; }

  virtual void SetRECT(IRECT rect) {
    mRECT = rect;
    mTargetRECT = rect;
  }
  // The platform calls it when a text entry opened without a parameter ends.
  virtual void TextFromTextEntry(const char*) {}
  virtual void Hide(bool hide);
  virtual void GrayOut(bool gray);
  virtual bool IsHit(int x, int y) { return mTargetRECT.Contains(x, y); }
  // Clamps the value, marks the control and, when asked and bound, hands the value to the
  // plug-in.
  virtual void SetDirty(bool pushParamToPlug = true);
  virtual void SetClean() {
    mDirty = mRedraw.Get();
    mRedraw = false;
  }
  virtual bool IsDirty() { return mDirty; }
  virtual void OnGUIIdle() {}
  virtual void SetAuxParamValueFromPlug(int auxIdx, double value);

  // The engine's value prompt for the bound parameter, at the control or at rect.
  void PromptUserInput();
  void PromptUserInput(IRECT* rect);
  // Position of the parameter among the auxiliary ones, -1 when it is none of them.
  int AuxParamIdx(int paramIdx) const;

  const IRECT* GetRECT() const { return &mRECT; }
  const IRECT* GetTargetRECT() const { return &mTargetRECT; }
  void SetTargetRECT(IRECT rect) { mTargetRECT = rect; }
  int ParamIdx() const { return mParamIdx; }
  double GetValue() const { return mValue; }
  double GetDefaultValue() const { return mDefaultValue; }
  bool IsHidden() const { return mHide; }
  bool IsGrayed() const { return mGrayed; }
  const IChannelBlend* GetBlend() const { return &mBlend; }
  IText* GetText() { return &mText; }
  int GetTextEntryLength() const { return mTextEntryLength; }
  void SetTextEntryLength(int length) { mTextEntryLength = length; }
  const char* GetTooltip() const { return mTooltip.Get(); }
  void SetTooltip(const char* text) { mTooltip.Set(text); }
  void DisablePrompt(bool disable) { mDisablePrompt = disable; }
  // One more redraw on the tick after the next clean.
  void SetRedraw() { mRedraw = true; }
  IPlugBase* GetPlug() const { return mPlug; }

 protected:
  int mTextEntryLength = 7;
  IText mText;
  IPlugBase* mPlug;
  IRECT mRECT;
  IRECT mTargetRECT;
  int mParamIdx;
  WDL_TypedBuf<AuxParam> mAuxParams;
  // Written by the host's parameter changes while the editor draws: relaxed atomics.
  RelaxedAtomic<double> mValue{0.0};
  RelaxedAtomic<double> mDefaultValue{-1.0};
  double mClampLo = 0.0;
  double mClampHi = 1.0;
  RelaxedAtomic<bool> mDirty{true};
  RelaxedAtomic<bool> mHide{false};
  RelaxedAtomic<bool> mGrayed{false};
  RelaxedAtomic<bool> mRedraw{false};
  bool mDisablePrompt = true;
  IChannelBlend mBlend;
  WDL_String mTooltip;
};
