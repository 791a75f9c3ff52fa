/*
 * Places anchored rectangles for the current scale and carries a control's value between plug-in,
 * user and redraw flags. A new value from either side is stored and then passed through SetDirty,
 * which clamps it and marks the control; only user changes are pushed on to the parameter. mRedraw
 * makes the next SetClean leave the control dirty, so a changed value is drawn once more.
 */
#include "IControl.h"

#include "IGraphics.h"
#include "IPlugBase.h"

namespace {

// One edge: modes 1 and 2 add the current editor width or height, whichever coordinate
// carries them.
int Anchored(int base, const IRECTp& p, int width, int height) {
  // Summed in 64 bits, so only the final clamp limits the edge: a value of -20 from a width of 600
  // gives 580.
  const long long edge = static_cast<long long>(base) + p.value;
  switch (p.mode) {
    case RESIZE_FROM_WIDTH:
      return ClampToInt(edge + width);
    case RESIZE_FROM_HEIGHT:
      return ClampToInt(edge + height);
    default:
      return ClampToInt(edge);
  }
}

}  // namespace

IRECT IResize::GetRectResize(const IRECTResize& r) const {
  // Scales and sizes beyond the int range hold each edge at the range's limit.
  const int width = TruncToInt(mBaseWidth * mScaleX);
  const int height = TruncToInt(mBaseHeight * mScaleY);
  IRECT out;
  out.L = r.x.mode == RESIZE_SCALE ? TruncToInt(r.x.value * mScaleX) : Anchored(0, r.x, width, height);
  out.T = r.y.mode == RESIZE_SCALE ? TruncToInt(r.y.value * mScaleY) : Anchored(0, r.y, width, height);
  // Scales the unscaled sum instead of adding a scaled width to out.L, so neighbours meet without
  // a gap: x 3 and w 3 at scale 1.5 end at 9, where a control at x 6 starts, while 4 + 4 would
  // give 8.
  out.R = r.w.mode == RESIZE_SCALE ? TruncToInt((static_cast<double>(r.x.value) + r.w.value) * mScaleX)
                                   : Anchored(out.L, r.w, width, height);
  out.B = r.h.mode == RESIZE_SCALE ? TruncToInt((static_cast<double>(r.y.value) + r.h.value) * mScaleY)
                                   : Anchored(out.T, r.h, width, height);
  return out;
}

IControl::IControl(IPlugBase* plug, IRECTResize rect, int paramIdx, IChannelBlend blend)
    : IResize(rect),
      mPlug(plug),
      mRECT(rect.x.value, rect.y.value, ClampToInt(static_cast<long long>(rect.x.value) + rect.w.value),
            ClampToInt(static_cast<long long>(rect.y.value) + rect.h.value)),
      mTargetRECT(mRECT),
      mParamIdx(paramIdx),
      mBlend(blend) {
  IParam* param = (plug && paramIdx >= 0) ? plug->GetParam(paramIdx) : nullptr;
  // Without a parameter the default stays at -1, which double clicks and SetValueFromPlug read as
  // not yet set.
  if (param) mDefaultValue = param->GetNormalized(param->mDefault);
}

IControl::~IControl() {}

void IControl::OnMouseDown(int, int, IMouseMod* mod) {
  // mDisablePrompt starts out true, so a right click prompts only once it has been cleared.
  if (mod && mod->R) PromptUserInput();
}

void IControl::OnMouseDblClick(int, int, IMouseMod*) {
  if (mDefaultValue < 0.0) return;
  mValue = mDefaultValue.Get();
  SetDirty(true);
}

void IControl::SetValueFromPlug(double value) {
  // The first value of a control without parameter becomes its default. It is drawn like any
  // other: the editor may have drawn and cleaned the control before it came.
  if (mDefaultValue < 0.0) mDefaultValue = value;
  if (value == mValue) return;
  mValue = value;
  // Not pushed: the value came from the plug-in and must not be sent back to it.
  SetDirty(false);
  mRedraw = true;
}

void IControl::SetValueFromUserInput(double value) {
  if (value == mValue) return;
  mValue = value;
  SetDirty(true);
  mRedraw = true;
}

void IControl::Hide(bool hide) {
  mHide = hide;
  mRedraw = true;
  // A hidden control still counts as dirty, so its rectangle is redrawn without it.
  SetDirty(false);
}

void IControl::GrayOut(bool gray) {
  mGrayed = gray;
  mBlend.mWeight = gray ? 0.25f : 1.0f;
  SetDirty(false);
}

void IControl::SetDirty(bool pushParamToPlug) {
  // Read once, so that both comparisons see the same value even if the host's thread writes mValue
  // meanwhile.
  const double v = mValue;
  mValue = v < mClampLo ? mClampLo : std::min(mClampHi, v);
  mDirty = true;
  if (pushParamToPlug && mPlug && mParamIdx >= 0) mPlug->SetParameterFromGUI(mParamIdx, mValue);
}

void IControl::SetAuxParamValueFromPlug(int auxIdx, double value) {
  if (auxIdx < 0 || auxIdx >= mAuxParams.GetSize()) return;
  AuxParam* aux = mAuxParams.Get() + auxIdx;
  if (aux->mValue == value) return;
  aux->mValue = value;
  // Clamps mValue only; the auxiliary value is kept as it came.
  SetDirty(false);
  mRedraw = true;
}

int IControl::AuxParamIdx(int paramIdx) const {
  for (int i = 0; i < mAuxParams.GetSize(); ++i) {
    if (mAuxParams.Get()[i].mParamIdx == paramIdx) return i;
  }
  return -1;
}

void IControl::PromptUserInput() {
  IParam* param = (mPlug && mParamIdx >= 0) ? mPlug->GetParam(mParamIdx) : nullptr;
  if (!param || mDisablePrompt) return;
  // A menu of display texts opens over the control; a number is typed into a small field
  // centred on it.
  if (param->GetNDisplayTexts()) {
    IRECT rect = mRECT;
    PromptUserInput(&rect);
    return;
  }
  // The field is 40 by 16: a control from 100 to 200 gets one from 130 to 170.
  const long long cx = MidPoint(mRECT.L, mRECT.R);
  const long long cy = MidPoint(mRECT.T, mRECT.B);
  IRECT rect(ClampToInt(cx - 20), ClampToInt(cy - 8), ClampToInt(cx + 20), ClampToInt(cy + 8));
  PromptUserInput(&rect);
}

void IControl::PromptUserInput(IRECT* rect) {
  IParam* param = (mPlug && mParamIdx >= 0) ? mPlug->GetParam(mParamIdx) : nullptr;
  IGraphics* graphics = mPlug ? mPlug->GetGraphics() : nullptr;
  if (!param || mDisablePrompt || !graphics) return;
  graphics->PromptUserInput(this, param, rect);
  // Does not mark the control by itself; the next SetClean turns it into a dirty flag.
  mRedraw = true;
}
