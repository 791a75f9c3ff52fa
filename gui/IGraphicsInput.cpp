// Mouse and key dispatch, the host's automation click and the value prompts.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "IGraphics.h"
#include "IPlugBase.h"

namespace {

// A null mod leaves the target as it was, so mLastMouseMod keeps the modifiers of the last event
// that brought any.
void CopyMod(IMouseMod* to, const IMouseMod* mod) {
  if (mod) *to = *mod;
}

}  // namespace

// Searches from the end of the list, so where controls overlap the highest index wins. Hidden and
// grayed controls let the point through to those beneath them; -1 means nothing was hit.
int IGraphics::GetMouseControlIdx(int x, int y) const {
  for (int i = mControls.GetSize() - 1; i >= 0; --i) {
    IControl* control = mControls.Get(i);
    if (!control->IsHidden() && !control->IsGrayed() && control->IsHit(x, y)) return i;
  }
  return -1;
}

void IGraphics::ReleaseMouseCapture() {
  mMouseCapture = -1;
  mMouseX = -1;
  mMouseY = -1;
}

void IGraphics::OnMouseDown(int x, int y, IMouseMod* mod) {
  mMouseDown = true;
  CopyMod(&mLastMouseMod, mod);
  // A capture left over from an earlier press is dropped before the new hit test.
  ReleaseMouseCapture();
  const int c = GetMouseControlIdx(x, y);
  if (c < 0) return;
  mMouseCapture = c;
  mMouseX = x;
  mMouseY = y;
  IControl* control = mControls.Get(c);
  const int paramIdx = control->ParamIdx();
  // The gesture opens before the control sees the press, so a value it sets at once already lies
  // inside it.
  if (paramIdx >= 0 && mPlug) mPlug->BeginInformHostOfParamChange(paramIdx);
  control->OnMouseDown(x, y, mod);
  // A modal menu releases the capture before it opens and swallows the release: the press is
  // over once the control returns, so its gesture ends here, after the value was pushed.
  if (mMouseCapture != c) {
    if (paramIdx >= 0 && mPlug) mPlug->EndInformHostOfParamChange(paramIdx);
    mMouseDown = false;
  }
}

void IGraphics::OnMouseUp(int x, int y, IMouseMod* mod) {
  CopyMod(&mLastMouseMod, mod);
  mMouseDown = false;
  // The captured control gets the release even when the mouse has left it. The index must be read
  // before ReleaseMouseCapture sets it to -1.
  const int c = mMouseCapture >= 0 ? mMouseCapture : GetMouseControlIdx(x, y);
  ReleaseMouseCapture();
  IControl* control = mControls.Get(c);
  if (!control) return;
  const int paramIdx = control->ParamIdx();
  control->OnMouseUp(x, y, mod);
  // Comes last, so a value the control sets on release still belongs to the gesture.
  if (paramIdx >= 0 && mPlug) mPlug->EndInformHostOfParamChange(paramIdx);
}

void IGraphics::OnMouseDrag(int x, int y, IMouseMod* mod) {
  CopyMod(&mLastMouseMod, mod);
  // Without a capture the index is -1, Get gives null and the drag is ignored.
  IControl* control = mControls.Get(mMouseCapture);
  if (!control || (x == mMouseX && y == mMouseY)) return;
  // Positions from the window system may lie anywhere in the int range: the step is held to it.
  const int dX = ClampToInt(static_cast<long long>(x) - mMouseX);
  // Steps count from the previous drag event, not from the press: moving from y = 10 to 14 and
  // then to 15 gives 4 and 1.
  const int dY = ClampToInt(static_cast<long long>(y) - mMouseY);
  mMouseX = x;
  mMouseY = y;
  control->OnMouseDrag(x, y, dX, dY, mod);
}

bool IGraphics::OnMouseOver(int x, int y, IMouseMod* mod) {
  CopyMod(&mLastMouseMod, mod);
  if (!mHandleMouseOver) return false;
  const int c = mMouseCapture >= 0 ? mMouseCapture : GetMouseControlIdx(x, y);
  IControl* control = mControls.Get(c);
  if (!control) return true;
  mMouseX = x;
  mMouseY = y;
  control->OnMouseOver(x, y, mod);
  // The control being entered hears of the mouse before the one being left; mMouseOver holds the
  // old index until both calls are done.
  if (mMouseOver >= 0 && mMouseOver != c) {
    if (IControl* left = mControls.Get(mMouseOver)) left->OnMouseOut();
  }
  mMouseOver = c;
  return true;
}

bool IGraphics::OnMouseDblClick(int x, int y, IMouseMod* mod) {
  CopyMod(&mLastMouseMod, mod);
  ReleaseMouseCapture();
  if (IControl* control = mControls.Get(GetMouseControlIdx(x, y))) control->OnMouseDblClick(x, y, mod);
  return false;
}

void IGraphics::OnMouseWheel(int x, int y, IMouseMod* mod, int d) {
  CopyMod(&mLastMouseMod, mod);
  const int c = mMouseCapture >= 0 ? mMouseCapture : GetMouseControlIdx(x, y);
  if (IControl* control = mControls.Get(c)) control->OnMouseWheel(x, y, mod, d);
}

bool IGraphics::OnKeyDown(int x, int y, int key) {
  const int c = mMouseCapture >= 0 ? mMouseCapture : GetMouseControlIdx(x, y);
  // Index 0 counts as no control here, so a key over it goes to mKeyCatcher, as it does when
  // nothing is hit.
  IControl* control = c > 0 ? mControls.Get(c) : nullptr;
  if (!control) control = mKeyCatcher;
  return control ? control->OnKeyDown(x, y, key) : false;
}

int IGraphics::GetParamIdxForPTAutomation(int x, int y) {
  const int c = mMouseCapture >= 0 ? mMouseCapture : GetMouseControlIdx(x, y);
  IControl* control = c > 0 ? mControls.Get(c) : nullptr;
  const int param = control ? control->ParamIdx() : -1;
  // Stored even when it is -1, so a click away from the parameters clears an earlier one.
  mLastClickedParam = param;
  return param;
}

int IGraphics::GetLastClickedParamForPTAutomation() {
  const int param = mLastClickedParam;
  // Reading uses the value up: a second call without a new click gives -1.
  mLastClickedParam = -1;
  return param;
}

void IGraphics::PromptUserInput(IControl* control, IParam* param, IRECT* rect) {
  if (!control || !param || !rect) return;
  char current[512];
  const int n = param->GetNDisplayTexts();
  if (param->mKind == PARAM_KIND_ENUM || (param->mKind == PARAM_KIND_BOOL && n > 0)) {
    param->GetDisplayForHost(param->mValue, false, current, true);
    IPopupMenu menu;
    for (int i = 0; i < n; ++i) {
      const char* text = param->GetDisplayText(i);
      menu.AddItem(text, -1, std::strcmp(text, current) == 0 ? IPopupMenuItem::ITEM_CHECKED : 0);
    }
    IPopupMenu* chosen = CreateIPopupMenu(&menu, rect);
    // The result may be the local menu itself, so its index is used before this function returns.
    // The index serves as the plain value: choosing entry 2 sets GetNormalized(2). Null or an
    // index outside the list changes nothing.
    if (chosen && chosen->mChosenItemIdx >= 0 && chosen->mChosenItemIdx < n) {
      control->SetValueFromUserInput(param->GetNormalized(chosen->mChosenItemIdx));
    }
    return;
  }
  param->GetDisplayForHost(param->mValue, false, current, false);
  CreateTextEntry(control, control->GetText(), rect, current, param);
}

void IGraphics::SetFromStringAfterPrompt(IControl* control, IParam* param, const char* text) {
  if (!param || !control) return;
  double value;
  if (param->mKind == PARAM_KIND_BOOL || param->mKind == PARAM_KIND_ENUM) {
    int mapped = 0;
    // A text that matches no display text selects value 0 instead of being refused.
    if (!param->MapDisplayText(text, &mapped)) mapped = 0;
    value = mapped;
  } else {
    // Reads the leading number only: "3.5 dB" gives 3.5, and a text without a number gives 0,
    // which is then set.
    value = std::atof(text ? text : "");
    // "nan", "inf" or a number too large for a double set nothing.
    if (!std::isfinite(value)) return;
    // The user types what the display shows, so for a negated parameter a typed 6 is stored as -6.
    if (param->mNegateDisplay) value = -value;
  }
  control->SetValueFromUserInput(param->GetNormalized(value));
}
