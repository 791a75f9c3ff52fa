#pragma once
// The editor's vector-drawn controls: each draws an element of the scene, and a control that
// shows a text writes it into the first atom of its element's last layer, whose style decides
// how it looks. Parameter controls change their bound parameter; command controls send a code
// above the parameter indices to the plug-in's OnParamChange, which decides what it does.
#include "IControl.h"
#include "IPopupMenu.h"
#include "SVGScene.h"
#include "wdlstring.h"

class IParam;

// The atom a control writes its text into: the first of the element's last layer; null when
// there is none.
SVG_NAtom* SVGTextAtom(SVG_Element* element);

// Cuts text to at most maxBytes bytes, never inside a UTF-8 character.
void SVGCutText(WDL_String* text, int maxBytes);

// The frame of an element of n frames for a value 0..1: the nearest, 0 with fewer than two.
int SVGFrameForValue(const SVG_Element* element, double value);

// The shared input of the knob and the parameter button: press, drag with gearing, wheel and
// the value prompt on the text. With mActionIdx -1 the control takes no input.
class ISVGValueControl : public IControl {
 public:
  ISVGValueControl(IPlugBase* plug, IRECTResize rect, int paramIdx, IChannelBlend blend, SVG_Element* element,
                   int actionIdx, int horizontal, double gearing);

  // Shift restores the default, the secondary button prompts, anything else touches the
  // parameter with an unchanged value.
  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;
  void OnMouseDblClick(int x, int y, IMouseMod* mod) override;
  void OnMouseWheel(int x, int y, IMouseMod* mod, int d) override;

  bool IsActive() const { return mActionIdx != -1; }

  SVG_Element* mElement;  // not owned
  int mActionIdx;         // -1: display only
  int mHorizontal;        // non-zero drags along x
  double mGearing;        // drag divisor

 protected:
  // The prompt over the text: the control's width, the text's height at its vertical
  // alignment, in the text's style.
  void PromptOnText();
};

// A bar, knob or slider: every layer's first atom is animated by the value. Shows the value
// text with its unit while hovered, or always.
class ISVGKnobControl : public ISVGValueControl {
 public:
  ISVGKnobControl(IPlugBase* plug, IRECTResize rect, int paramIdx, IChannelBlend blend, SVG_Element* element,
                  int actionIdx, int horizontal, double gearing, bool mouseOver = false, bool showTextAlways = false);

  // The release pushes the value once more at the end of a drag.
  void OnMouseUp(int x, int y, IMouseMod* mod) override;
  // Hover is tracked even while the knob takes no input.
  void OnMouseOver(int x, int y, IMouseMod* mod) override;
  void OnMouseOut() override;
  bool Draw(IGraphics* graphics) override;
  // Stores a new value for the next draw; the knob does not push it to the plug-in.
  void SetValueFromUserInput(double value) override;

  bool mMouseOver;
  bool mShowTextAlways;
};

// A value field showing the parameter's display text.
class IParameterButton_SVG1 : public ISVGValueControl {
 public:
  IParameterButton_SVG1(IPlugBase* plug, IRECTResize rect, int paramIdx, IChannelBlend blend, SVG_Element* element,
                        int actionIdx, int horizontal, double gearing);

  bool Draw(IGraphics* graphics) override;
  // A new value is pushed to the plug-in.
  void SetValueFromUserInput(double value) override;
};

// Steps through its element's frames on each click, back to the first after the last.
class ISwitchControl_SVG1 : public IControl {
 public:
  ISwitchControl_SVG1(IPlugBase* plug, IRECTResize rect, int paramIdx, IChannelBlend blend, SVG_Element* element);

  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  bool Draw(IGraphics* graphics) override;

  SVG_Element* mElement;  // not owned
};

// Picks one of an enumerated parameter's display texts from a menu it keeps.
class IMyPopupMenu_SVG1 : public IControl {
 public:
  // The parameter must exist; without it the control shows its element and offers nothing.
  IMyPopupMenu_SVG1(IPlugBase* plug, IRECTResize rect, int paramIdx, SVG_Element* element);

  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  bool Draw(IGraphics* graphics) override;

  // The longest display text shown in the field, in bytes.
  static const int kMaxShownText = 20;

  SVG_Element* mElement;  // not owned
  IParam* mParam;         // not owned
  int mNTexts;            // display texts at construction
  IPopupMenu mMenu;       // one item per display text
};

// A drawn momentary button: frame 1 while pressed; each press sends its command once.
class ISVGClickControl : public IControl {
 public:
  ISVGClickControl(IPlugBase* plug, IRECTResize rect, SVG_Element* element, int actionIdx,
                   IChannelBlend blend = IChannelBlend());

  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseUp(int x, int y, IMouseMod* mod) override;
  bool Draw(IGraphics* graphics) override;

  SVG_Element* mElement;  // not owned; may be null
  int mActionIdx;         // command code, -1 for none
  bool mPressed = false;
};

// An invisible area that sends its command on a press, and nothing on a double click.
class IInvisibleClickControl_SVG1 : public IControl {
 public:
  IInvisibleClickControl_SVG1(IPlugBase* plug, IRECTResize rect, int actionIdx);

  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseDblClick(int x, int y, IMouseMod* mod) override;
  bool Draw(IGraphics* graphics) override;

  int mActionIdx;  // command code, -1 for none
};

// The resize grip: keeps the movement of the last drag event for the plug-in and sends its
// command on every drag event.
class ISVGResizeControl : public IControl {
 public:
  ISVGResizeControl(IPlugBase* plug, IRECTResize rect, SVG_Element* element, int actionIdx);

  void OnMouseDown(int x, int y, IMouseMod* mod) override;
  void OnMouseUp(int x, int y, IMouseMod* mod) override;
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod* mod) override;
  bool Draw(IGraphics* graphics) override;

  SVG_Element* mElement;  // not owned; may be null
  int mActionIdx;         // command code, -1 for none
  int mDX = 0;            // movement of the last drag event
  int mDY = 0;
};

// A text the editor writes; an empty text draws nothing.
class ITextControl_SVG1 : public IControl {
 public:
  ITextControl_SVG1(IPlugBase* plug, IRECTResize rect, SVG_Element* element, const char* text = "");

  bool Draw(IGraphics* graphics) override;

  SVG_Element* mElement;  // not owned
  WDL_String mStr;        // written by the editor, then SetDirty
};

// An element whose frame follows the value.
class IBitmapControl_SVG1 : public IControl {
 public:
  IBitmapControl_SVG1(IPlugBase* plug, IRECTResize rect, SVG_Element* element);

  bool Draw(IGraphics* graphics) override;

  SVG_Element* mElement;  // not owned
};

// A rectangle filled with one colour.
class IPanelControlSVG : public IControl {
 public:
  IPanelControlSVG(IPlugBase* plug, IRECTResize rect, IColor color, IChannelBlend blend = IChannelBlend());

  bool Draw(IGraphics* graphics) override;

  IColor mColor;
};
