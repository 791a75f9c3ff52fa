// The vector controls bound to a parameter: knob, value button, switch and popup.
#include <algorithm>
#include <cmath>

#include "IGraphics.h"
#include "IPlugBase.h"
#include "SVGControls.h"

namespace {

bool IsTextKind(int kind) { return kind == SVG_KIND_TEXT_CAIRO || kind == SVG_KIND_TEXT_ITEXT; }

IParam* BoundParam(IPlugBase* plug, int paramIdx) { return plug && paramIdx >= 0 ? plug->GetParam(paramIdx) : nullptr; }

// The index an enumerated parameter's value names; every setter keeps the value in its small
// range.
int ValueIndex(const IParam* param) { return static_cast<int>(param->mValue); }

}  // namespace

SVG_NAtom* SVGTextAtom(SVG_Element* element) {
  SVG_Layer* last = element ? element->mLayers.Get(element->mLayers.GetSize() - 1) : nullptr;
  return last ? last->mAtoms.Get(0) : nullptr;
}

void SVGCutText(WDL_String* text, int maxBytes) {
  if (text->GetLength() <= maxBytes) return;
  const char* s = text->Get();
  int n = maxBytes < 0 ? 0 : maxBytes;
  // Back over the continuation bytes of the character the limit falls into; a UTF-8 character
  // has at most three of them.
  for (int back = 0; n > 0 && back < 3 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80; ++back) --n;
  text->SetLen(n);
}

int SVGFrameForValue(const SVG_Element* element, double value) {
  const int n = element ? element->mNFrames : 0;
  if (n < 2) return 0;
  const double frame = std::floor((n - 1) * value + 0.5);
  if (!(frame > 0.0)) return 0;
  return frame < n - 1 ? static_cast<int>(frame) : n - 1;
}

ISVGValueControl::ISVGValueControl(IPlugBase* plug, IRECTResize rect, int paramIdx, IChannelBlend blend,
                                   SVG_Element* element, int actionIdx, int horizontal, double gearing)
    : IControl(plug, rect, paramIdx, blend),
      mElement(element),
      mActionIdx(actionIdx),
      mHorizontal(horizontal),
      mGearing(gearing) {}

void ISVGValueControl::OnMouseDown(int x, int y, IMouseMod* mod) {
  if (!IsActive()) return;
  IMouseMod none;
  if (!mod) mod = &none;
  if (mod->S) {
    if (mDefaultValue >= 0.0) {
      mValue = mDefaultValue.Get();
      SetDirty(true);
    }
  } else if (mod->R) {
    PromptOnText();
  } else {
    // Touches the parameter with its unchanged value at the start of a drag.
    OnMouseDrag(x, y, 0, 0, mod);
  }
}

void ISVGValueControl::OnMouseDrag(int, int, int dX, int dY, IMouseMod* mod) {
  if (!IsActive()) return;
  const double gearing = (mod && mod->R) ? mGearing * 10.0 : mGearing;
  // Moving up raises the value. A control without extent in its direction has no scale for
  // the movement: its value stays.
  const double extent = mHorizontal ? static_cast<double>(mRECT.R) - mRECT.L : static_cast<double>(mRECT.T) - mRECT.B;
  if (extent != 0.0) mValue = mValue + (mHorizontal ? dX : dY) / extent / gearing;
  SetDirty(true);
}

void ISVGValueControl::OnMouseDblClick(int, int, IMouseMod*) {
  if (IsActive()) PromptOnText();
}

void ISVGValueControl::OnMouseWheel(int, int, IMouseMod* mod, int d) {
  if (!IsActive()) return;
  mValue = mValue + d * ((mod && mod->C) ? 0.001 : 0.01);
  SetDirty(true);
}

void ISVGValueControl::PromptOnText() {
  IRECT rect = mRECT;
  if (SVG_NAtom* atom = SVGTextAtom(mElement)) {
    // Worked out wide: edges beyond the int range stay at its limits.
    const long long size = atom->mIText.mSize;
    switch (atom->mTextVAlign) {
      case SVG_NAtom_Text::SVG_VALIGN_TOP:
        rect.B = ClampToInt(mRECT.T + size);
        break;
      case SVG_NAtom_Text::SVG_VALIGN_MIDDLE: {
        const long long mid = mRECT.T + (static_cast<long long>(mRECT.B) - mRECT.T) / 2;
        rect.T = ClampToInt(mid - size / 2);
        rect.B = ClampToInt(mid + size / 2);
        break;
      }
      case SVG_NAtom_Text::SVG_VALIGN_BOTTOM:
        rect.T = ClampToInt(mRECT.B - size);
        break;
      default:
        break;
    }
    // The entry takes the text's font and colours.
    mText = atom->mIText;
  }
  PromptUserInput(&rect);
}

ISVGKnobControl::ISVGKnobControl(IPlugBase* plug, IRECTResize rect, int paramIdx, IChannelBlend blend,
                                 SVG_Element* element, int actionIdx, int horizontal, double gearing, bool mouseOver,
                                 bool showTextAlways)
    : ISVGValueControl(plug, rect, paramIdx, blend, element, actionIdx, horizontal, gearing),
      mMouseOver(mouseOver),
      mShowTextAlways(showTextAlways) {}

void ISVGKnobControl::OnMouseUp(int, int, IMouseMod*) {
  if (IsActive()) SetDirty(true);
}

void ISVGKnobControl::OnMouseOver(int, int, IMouseMod*) {
  mMouseOver = true;
  SetDirty(true);
}

void ISVGKnobControl::OnMouseOut() {
  mMouseOver = false;
  SetDirty(true);
}

void ISVGKnobControl::SetValueFromUserInput(double value) {
  // Not pushed, so not clamped by SetDirty: held to the range here, before it is drawn; a NaN
  // is refused.
  if (!(value == value)) return;
  value = value < mClampLo ? mClampLo : std::min(mClampHi, value);
  if (value == mValue) return;
  mValue = value;
  mRedraw = true;
}

bool ISVGKnobControl::Draw(IGraphics* graphics) {
  if (!mElement) return true;
  // A display-only knob leaves the scene's texts and flags as they are.
  if (IsActive()) {
    if (IParam* param = BoundParam(mPlug, mParamIdx)) {
      char display[MAX_PARAM_DISPLAY_LEN];
      param->GetDisplayForHost(param->mValue, false, display, true);
      SVG_NAtom* atom = SVGTextAtom(mElement);
      if (display[0] && atom) {
        atom->mText.SetFormatted(MAX_PARAM_DISPLAY_LEN + 1 + MAX_PARAM_LABEL_LEN, "%s %s", display,
                                 param->GetLabelForHost());
      }
    }
    if (SVG_Layer* last = mElement->mLayers.Get(mElement->mLayers.GetSize() - 1)) {
      last->mShowText = mShowTextAlways || mMouseOver;
    }
  }
  if (!mElement->mVisible) return true;
  const double value = mValue;
  for (int i = 0; i < mElement->mLayers.GetSize(); ++i) {
    SVG_Layer* layer = mElement->mLayers.Get(i);
    SVG_NAtom* atom = layer->mAtoms.Get(0);
    if (!layer->mVisible || !atom || (IsTextKind(atom->mKind) && !layer->mShowText)) continue;
    atom->mArcValue = atom->mTickValue = atom->mColorValue = value;
    atom->mShapeScaleValue = atom->mTranslateValue = atom->mRotateValue = value;
    atom->DrawInternal(graphics, mRECT, &mBlend);
  }
  return true;
}

IParameterButton_SVG1::IParameterButton_SVG1(IPlugBase* plug, IRECTResize rect, int paramIdx, IChannelBlend blend,
                                             SVG_Element* element, int actionIdx, int horizontal, double gearing)
    : ISVGValueControl(plug, rect, paramIdx, blend, element, actionIdx, horizontal, gearing) {}

void IParameterButton_SVG1::SetValueFromUserInput(double value) {
  if (value == mValue) return;
  mValue = value;
  SetDirty(true);
}

bool IParameterButton_SVG1::Draw(IGraphics* graphics) {
  if (!mElement) return true;
  IParam* param = BoundParam(mPlug, mParamIdx);
  char display[MAX_PARAM_DISPLAY_LEN] = "";
  if (param) param->GetDisplayForHost(param->mValue, false, display, true);
  // The text goes in before the first pass, so that no earlier text shows under the second.
  SVG_NAtom* atom = SVGTextAtom(mElement);
  if (display[0] && atom) atom->mText.Set(display);
  mElement->Draw(graphics, mRECT, 0, &mBlend);
  if (!display[0]) return true;
  return mElement->Draw(graphics, mRECT, 0, &mBlend);
}

ISwitchControl_SVG1::ISwitchControl_SVG1(IPlugBase* plug, IRECTResize rect, int paramIdx, IChannelBlend blend,
                                         SVG_Element* element)
    : IControl(plug, rect, paramIdx, blend), mElement(element) {}

void ISwitchControl_SVG1::OnMouseDown(int, int, IMouseMod*) {
  const int n = mElement ? mElement->mNFrames : 0;
  // Through every frame and back to the first; with fewer than two frames between 0 and 1.
  double value = mValue + (n < 2 ? 1.0 : 1.0 / (n - 1));
  if (value > 1.001) value = 0.0;
  mValue = value;
  SetDirty(true);
}

bool ISwitchControl_SVG1::Draw(IGraphics* graphics) {
  if (!mElement) return true;
  return mElement->Draw(graphics, mRECT, SVGFrameForValue(mElement, mValue), &mBlend);
}

IMyPopupMenu_SVG1::IMyPopupMenu_SVG1(IPlugBase* plug, IRECTResize rect, int paramIdx, SVG_Element* element)
    : IControl(plug, rect, paramIdx, IChannelBlend(BLEND_NONE, 1.0f)),
      mElement(element),
      mParam(BoundParam(plug, paramIdx)),
      mNTexts(mParam ? mParam->GetNDisplayTexts() : 0) {
  for (int i = 0; i < mNTexts; ++i) mMenu.AddItem(mParam->GetDisplayText(i), -1, 0);
  if (mParam) mMenu.CheckItemAlone(ValueIndex(mParam));
}

void IMyPopupMenu_SVG1::OnMouseDown(int, int, IMouseMod*) {
  IGraphics* graphics = mPlug ? mPlug->GetGraphics() : nullptr;
  if (mParam && graphics) {
    mMenu.CheckItemAlone(ValueIndex(mParam));
    IRECT rect = mRECT;
    if (graphics->CreateIPopupMenu(&mMenu, &rect) == &mMenu) {
      const int idx = mMenu.mChosenItemIdx;
      mMenu.CheckItemAlone(idx);
      // A single text leaves nothing to step between: the value stays.
      if (mNTexts > 1 && idx >= 0 && idx < mNTexts) mValue = static_cast<double>(idx) / (mNTexts - 1);
    }
  }
  // Pushed also when dismissed.
  mRedraw = true;
  SetDirty(true);
}

bool IMyPopupMenu_SVG1::Draw(IGraphics* graphics) {
  if (!mElement) return true;
  const char* text = mParam ? mParam->GetDisplayText(ValueIndex(mParam)) : "";
  // The text goes in before the first pass: the element is shared by other popups, whose text
  // would show under the second pass.
  SVG_NAtom* atom = SVGTextAtom(mElement);
  if (text[0] && atom) {
    atom->mText.Set(text);
    SVGCutText(&atom->mText, kMaxShownText);
  }
  mElement->Draw(graphics, mRECT, 0, &mBlend);
  if (!text[0]) return true;
  return mElement->Draw(graphics, mRECT, 0, &mBlend);
}
