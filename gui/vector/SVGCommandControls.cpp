// The vector controls that send commands (click button, click area, resize grip) and those
// that only draw (text, picture, panel). A command is the plug-in's OnParamChange with the
// control's code: no parameter changes and the host hears nothing of it.
#include "IGraphics.h"
#include "IPlugBase.h"
#include "SVGControls.h"

namespace {

void SendCommand(IPlugBase* plug, int code) {
  if (plug && code >= 0) plug->OnParamChange(code);
}

}  // namespace

ISVGClickControl::ISVGClickControl(IPlugBase* plug, IRECTResize rect, SVG_Element* element, int actionIdx,
                                   IChannelBlend blend)
    : IControl(plug, rect, -1, blend), mElement(element), mActionIdx(actionIdx) {}

// The second press of a double click goes to the base's OnMouseDblClick, which sends nothing.
void ISVGClickControl::OnMouseDown(int, int, IMouseMod*) {
  mPressed = true;
  SendCommand(mPlug, mActionIdx);
  SetDirty(true);
}

void ISVGClickControl::OnMouseUp(int, int, IMouseMod*) {
  mPressed = false;
  SetDirty(true);
}

bool ISVGClickControl::Draw(IGraphics* graphics) {
  if (!mElement) return true;
  return mElement->Draw(graphics, mRECT, mPressed ? 1 : 0, &mBlend);
}

IInvisibleClickControl_SVG1::IInvisibleClickControl_SVG1(IPlugBase* plug, IRECTResize rect, int actionIdx)
    : IControl(plug, rect), mActionIdx(actionIdx) {}

void IInvisibleClickControl_SVG1::OnMouseDown(int, int, IMouseMod*) { SendCommand(mPlug, mActionIdx); }

void IInvisibleClickControl_SVG1::OnMouseDblClick(int, int, IMouseMod*) {}

bool IInvisibleClickControl_SVG1::Draw(IGraphics*) { return true; }

ISVGResizeControl::ISVGResizeControl(IPlugBase* plug, IRECTResize rect, SVG_Element* element, int actionIdx)
    : IControl(plug, rect), mElement(element), mActionIdx(actionIdx) {}

void ISVGResizeControl::OnMouseDown(int, int, IMouseMod*) {
  mDX = 0;
  mDY = 0;
}

void ISVGResizeControl::OnMouseUp(int, int, IMouseMod*) {}

// The engine passes only drag events that moved; the plug-in resizes from each one.
void ISVGResizeControl::OnMouseDrag(int, int, int dX, int dY, IMouseMod*) {
  mDX = dX;
  mDY = dY;
  SendCommand(mPlug, mActionIdx);
}

bool ISVGResizeControl::Draw(IGraphics* graphics) {
  if (!mElement) return true;
  return mElement->Draw(graphics, mRECT, 0, &mBlend);
}

ITextControl_SVG1::ITextControl_SVG1(IPlugBase* plug, IRECTResize rect, SVG_Element* element, const char* text)
    : IControl(plug, rect), mElement(element), mStr(text) {}

// An empty text lets the controls beneath show through.
bool ITextControl_SVG1::Draw(IGraphics* graphics) {
  if (!mStr.GetLength() || !mElement) return true;
  if (SVG_NAtom* atom = SVGTextAtom(mElement)) atom->mText.Set(mStr.Get());
  return mElement->Draw(graphics, mRECT, 0, &mBlend);
}

IBitmapControl_SVG1::IBitmapControl_SVG1(IPlugBase* plug, IRECTResize rect, SVG_Element* element)
    : IControl(plug, rect), mElement(element) {}

bool IBitmapControl_SVG1::Draw(IGraphics* graphics) {
  if (!mElement) return true;
  return mElement->Draw(graphics, mRECT, SVGFrameForValue(mElement, mValue), &mBlend);
}

IPanelControlSVG::IPanelControlSVG(IPlugBase* plug, IRECTResize rect, IColor color, IChannelBlend blend)
    : IControl(plug, rect, -1, blend), mColor(color) {}

bool IPanelControlSVG::Draw(IGraphics* graphics) {
  graphics->FillIRect(&mColor, &mRECT, &mBlend);
  return true;
}
