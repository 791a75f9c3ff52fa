// The vector controls bound to parameters: knob, value button, switch and popup, driven
// through the headless engine.
#include <climits>
#include <cmath>

#include "controls_test_support.h"

namespace controls_test {
namespace {

const IChannelBlend kNoBlend(BLEND_NONE, 1.0f);

// IRECT holds edges while IRECTResize takes a corner and a size, so {20, 20, 60, 220} becomes 20,
// 20, 40, 200.
IRECTResize Area(const IRECT& r) { return IRECTResize(r.L, r.T, r.W(), r.H()); }

// A rectangle whose colour runs from black at value 0 to white at value 1, and a text layer.
SVG_Element* AnimatedBar(SVG_Element_List* scene) {
  SVG_Element* element = FramesElement(scene, {IColor(255, 0, 0, 0)});
  // The bar is the first atom of layer 0 and the text sits in layer 1. The knob tests reach both
  // by these indices, so the order matters.
  SVG_NAtom* bar = element->mLayers.Get(0)->mAtoms.Get(0);
  bar->mColorAnimate = true;
  bar->mColorTo = IColor(255, 255, 255, 255);
  return element;
}

class KnobTest : public ControlsTest {
 protected:
  // 40 wide and 200 high, centred on (40, 120), which is where the knob tests put the pointer.
  const IRECT kRect{20, 20, 60, 220};
};

TEST_F(KnobTest, ADisplayOnlyKnobIgnoresPressDragWheelDoubleClickAndReleaseButTracksHover) {
  SVG_Element* element = AnimatedBar(&scene);
  ISVGKnobControl* knob = Attach(new ISVGKnobControl(plug.get(), Area(kRect), -1, kNoBlend, element, -1, 0, 4.0));
  // Prompting is switched on so that the empty list of text entries below shows the knob ignoring
  // the mouse, not a prompt that was disabled anyway.
  knob->DisablePrompt(false);
  // Gives the pointer another control to move onto at (120, 40), which ends the hover on the knob.
  Attach(new IPanelControlSVG(plug.get(), IRECTResize(100, 20, 40, 40), COLOR_GRAY));
  knob->SetValueFromPlug(0.3);

  // The flags are left, right, shift and control in that order; the second button is sent with
  // left set as well.
  IMouseMod shift(true, false, true), right(true, true), control(true, false, false, true);
  for (IMouseMod mod : {left, shift, right}) {
    graphics->OnMouseDown(40, 120, &mod);
    graphics->OnMouseDrag(40, 60, &mod);
    graphics->OnMouseUp(40, 60, &mod);
  }
  graphics->OnMouseDblClick(40, 120, &left);
  graphics->OnMouseWheel(40, 120, &left, 5);
  graphics->OnMouseWheel(40, 120, &control, 5);
  EXPECT_EQ(knob->GetValue(), 0.3);
  EXPECT_TRUE(graphics->mTextEntries.empty());
  EXPECT_TRUE(graphics->mPopups.empty());
  EXPECT_TRUE(plug->TakeLog().empty());

  // Ticking before each move lets the dirty flag checked after it stand for the change of hover,
  // not for the value set earlier.
  graphics->Tick();
  graphics->OnMouseOver(40, 120, &left);
  EXPECT_TRUE(knob->mMouseOver);
  EXPECT_TRUE(knob->IsDirty());
  graphics->Tick();
  graphics->OnMouseOver(120, 40, &left);
  EXPECT_FALSE(knob->mMouseOver);
  EXPECT_TRUE(knob->IsDirty());

  // Its drawing leaves the scene's text and text flag alone.
  SVG_Layer* textLayer = element->mLayers.Get(1);
  // Cleared by hand first, so a draw that switched the text on would be noticed.
  textLayer->mShowText = false;
  Redraw();
  EXPECT_STREQ(TextOf(element), "scene");
  EXPECT_FALSE(textLayer->mShowText);
}

TEST_F(KnobTest, DrawsEveryLayerWithItsValueAsAnimationInput) {
  SVG_Element* element = AnimatedBar(&scene);
  ISVGKnobControl* knob = Attach(new ISVGKnobControl(plug.get(), Area(kRect), -1, kNoBlend, element, -1, 0, 4.0));
  knob->SetValueFromPlug(0.0);
  SVG_NAtom* bar = element->mLayers.Get(0)->mAtoms.Get(0);
  for (double value : {0.0, 0.5, 1.0}) {
    knob->SetValueFromPlug(value);
    Redraw();
    // c + int((to - c) x value) per channel.
    const int grey = static_cast<int>(255 * value);
    EXPECT_EQ(At(40, 40), IColor(255, grey, grey, grey)) << value;
    // AnimatedBar turns on colour animation only, yet the other inputs must carry the value too:
    // the knob hands it over whichever animation is in use.
    for (double input : {bar->mArcValue, bar->mTickValue, bar->mColorValue, bar->mShapeScaleValue, bar->mTranslateValue,
                         bar->mRotateValue}) {
      EXPECT_EQ(input, value);
    }
  }
}

TEST_F(KnobTest, ABoundKnobShowsItsValueTextWithTheUnitOnlyWhileHoveredUnlessAlwaysShown) {
  SVG_Element* element = AnimatedBar(&scene);
  SVG_Layer* textLayer = element->mLayers.Get(1);
  ISVGKnobControl* knob = Attach(new ISVGKnobControl(plug.get(), Area(kRect), kGain, kNoBlend, element, kGain, 0, 4.0));
  // The parameter is written directly and the knob is not told, so the text checked next has to be
  // read from the parameter while drawing.
  plug->GetParam(kGain)->mValue = 3.0;
  Redraw();
  EXPECT_STREQ(TextOf(element), "3.0 dB");
  // The text is already written while its layer is hidden; hovering only changes the layer's flag.
  EXPECT_FALSE(textLayer->mShowText);
  graphics->OnMouseOver(40, 120, &left);
  Redraw();
  EXPECT_TRUE(textLayer->mShowText);
  knob->OnMouseOut();
  Redraw();
  EXPECT_FALSE(textLayer->mShowText);
  knob->mShowTextAlways = true;
  Redraw();
  EXPECT_TRUE(textLayer->mShowText);

  // A display text carries no unit; "%s %s" keeps the space.
  SVG_Element* modeElement = AnimatedBar(&scene);
  Attach(new ISVGKnobControl(plug.get(), IRECTResize(80, 20, 40, 200), kMode, kNoBlend, modeElement, kMode, 0, 4.0));
  Redraw();
  EXPECT_STREQ(TextOf(modeElement), "EBU ");

  // Without a parameter the text stays as it was.
  SVG_Element* unbound = AnimatedBar(&scene);
  // The parameter index is -1 although the sixth argument is 5: the text depends on the index
  // alone.
  Attach(new ISVGKnobControl(plug.get(), IRECTResize(140, 20, 40, 200), -1, kNoBlend, unbound, 5, 0, 4.0));
  Redraw();
  EXPECT_STREQ(TextOf(unbound), "scene");
}

TEST_F(KnobTest, ATypedValueIsStoredForDrawingButNotPushed) {
  SVG_Element* element = AnimatedBar(&scene);
  ISVGKnobControl* knob = Attach(new ISVGKnobControl(plug.get(), Area(kRect), kGain, kNoBlend, element, kGain, 0, 4.0));
  knob->DisablePrompt(false);
  IMouseMod right(true, true);
  graphics->OnMouseDown(40, 120, &right);
  ASSERT_TRUE(graphics->TextEntryOpen());
  // Drops what the press itself logged, so the empty log below speaks for the typed value alone.
  plug->TakeLog();
  ASSERT_TRUE(graphics->TypeIntoTextEntry("-6"));
  // The figures in these tests fit a gain range of -12 to 12: (-6 + 12) / 24 = 0.25. The parameter
  // still holds its default of 6, which is 0.75.
  EXPECT_DOUBLE_EQ(knob->GetValue(), 0.25);
  EXPECT_EQ(plug->Value(kGain), 6.0);
  EXPECT_TRUE(plug->TakeLog().empty());
  // The next press pushes it.
  graphics->OnMouseDown(40, 120, &left);
  EXPECT_EQ(plug->Value(kGain), -6.0);
}

TEST_F(KnobTest, AValueFromTheGUISideIsHeldToItsRangeAndANaNIsRefused) {
  SVG_Element* element = AnimatedBar(&scene);
  ISVGKnobControl* knob = Attach(new ISVGKnobControl(plug.get(), Area(kRect), kGain, kNoBlend, element, kGain, 0, 4.0));
  // The cases run in order on this one knob. A NaN keeps whatever was stored before it: 0.5 from
  // here in the first row, 0 from the -3 in the fourth. Reordering the rows changes what they must
  // expect. Infinities are clamped like other values out of range.
  knob->SetValueFromPlug(0.5);
  // clang-format off
  struct Case { double value; double stored; } cases[] = {
      {NAN, 0.5}, {1.5, 1.0}, {-3.0, 0.0}, {NAN, 0.0}, {INFINITY, 1.0}, {-INFINITY, 0.0}, {0.25, 0.25},
  };
  // clang-format on
  for (const Case& c : cases) {
    graphics->SetParameterFromGUI1(kGain, c.value, true);
    EXPECT_EQ(knob->GetValue(), c.stored) << c.value;
    Redraw();
    // Drawn by the value it keeps: c + int((to - c) x value) per channel.
    const int grey = static_cast<int>(255 * c.stored);
    EXPECT_EQ(At(40, 40), IColor(255, grey, grey, grey)) << c.value;
  }
}

class ButtonTest : public ControlsTest {
 protected:
  // Active also without a parameter.
  IParameterButton_SVG1* Button(IRECT r, int paramIdx, int horizontal = 0) {
    // Half-transparent black, so that one draw over a background can be told from two.
    element = FramesElement(&scene, {IColor(128, 0, 0, 0)});
    const int action = paramIdx >= 0 ? paramIdx : 0;
    return Attach(new IParameterButton_SVG1(plug.get(), Area(r), paramIdx, kNoBlend, element, action, horizontal, 4.0));
  }
  // The element of the button made last. Another call of Button replaces it, so a test with two
  // buttons must save the first pointer before making the second.
  SVG_Element* element = nullptr;
};

TEST_F(ButtonTest, DragsByTheMovementOverItsExtentAndGearingAndATenthOfThatWithTheSecondButton) {
  struct Case {
    int horizontal;
    int dX, dY;
    bool fine;
    double change;
  };
  // clang-format off
  const Case cases[] = {
      {0, 0, 10, false, -10.0 / 40 / 4},  // downwards lowers the value
      {0, 0, 10, true, -10.0 / 40 / 40},
      {0, 3, -20, false, 20.0 / 40 / 4},  // only the vertical movement counts
      {1, 20, 0, false, 20.0 / 80 / 4},
      {1, -20, 7, true, -20.0 / 80 / 40},
  };
  // clang-format on
  for (const Case& c : cases) {
    // The horizontal button is 80 wide but 40 high, which shows that the width divides the
    // movement: 20 / 80 / 4 = 0.0625. On the vertical one 10 pixels down give -10 / 40 / 4, so 0.5
    // becomes 0.4375.
    const IRECT r = c.horizontal ? IRECT(100, 100, 180, 140) : IRECT(100, 100, 140, 140);
    IParameterButton_SVG1* button = Button(r, kGain, c.horizontal);
    button->SetValueFromPlug(0.5);
    // Only the drag and the release carry the second button; the press is a plain left one, so the
    // finer step is decided during the drag.
    IMouseMod dragMod(true, c.fine);
    graphics->OnMouseDown(120, 120, &left);
    graphics->OnMouseDrag(120 + c.dX, 120 + c.dY, &dragMod);
    EXPECT_NEAR(button->GetValue(), 0.5 + c.change, 1e-12) << c.dX << "," << c.dY;
    EXPECT_NEAR(plug->GetParam(kGain)->GetNormalized(), 0.5 + c.change, 1e-12);
    graphics->OnMouseUp(120 + c.dX, 120 + c.dY, &dragMod);
    // The next case adds its button over the same spot, so the one just tested is taken out of
    // play.
    button->Hide(true);
  }
}

TEST_F(ButtonTest, APressTouchesTheParameterWithItsUnchangedValueInsideTheHostGesture) {
  IParameterButton_SVG1* button = Button(IRECT(100, 100, 140, 140), kGain);
  button->SetValueFromPlug(0.5);
  graphics->OnMouseDown(120, 120, &left);
  // The 0 is the index of kGain. There is no end entry because the button has not been released.
  EXPECT_EQ(plug->TakeLog(), (std::vector<std::string>{"begin 0", "inform 0", "change 0"}));
  // Half of the range -12 to 12 is 0. The parameter held its default of 6 until now, so the press
  // really passed on the control's own value.
  EXPECT_EQ(plug->Value(kGain), 0.0);
}

TEST_F(ButtonTest, WheelNotchesAddAHundredthOrAThousandthWithControl) {
  IParameterButton_SVG1* button = Button(IRECT(100, 100, 140, 140), kGain);
  button->SetValueFromPlug(0.5);
  graphics->OnMouseWheel(120, 120, &left, 3);
  EXPECT_NEAR(button->GetValue(), 0.53, 1e-12);
  IMouseMod control(true, false, false, true);
  graphics->OnMouseWheel(120, 120, &control, -3);
  EXPECT_NEAR(button->GetValue(), 0.527, 1e-12);
  EXPECT_NEAR(plug->GetParam(kGain)->GetNormalized(), 0.527, 1e-12);
  // Clamped at the ends.
  graphics->OnMouseWheel(120, 120, &left, 100);
  // 100 notches add 1.0 to 0.527; the sum of 1.527 is held at 1.
  EXPECT_EQ(button->GetValue(), 1.0);
}

TEST_F(ButtonTest, ShiftRestoresTheDefaultWhenThereIsOne) {
  IParameterButton_SVG1* bound = Button(IRECT(100, 100, 140, 140), kGain);
  bound->SetValueFromPlug(0.25);
  IMouseMod shift(true, false, true);
  graphics->OnMouseDown(120, 120, &shift);
  EXPECT_EQ(bound->GetValue(), 0.75);
  EXPECT_EQ(plug->Value(kGain), 6.0);

  IParameterButton_SVG1* unbound = Button(IRECT(200, 100, 240, 140), -1);
  // A default below zero means there is none to restore. It is asserted first because the checks
  // below make sense only in that case.
  ASSERT_LT(unbound->GetDefaultValue(), 0.0);
  plug->TakeLog();
  graphics->OnMouseDown(220, 120, &shift);
  // The negative default is not copied into the value, and with no parameter nothing is logged
  // either.
  EXPECT_EQ(unbound->GetValue(), 0.0);
  EXPECT_TRUE(plug->TakeLog().empty());
}

TEST_F(ButtonTest, AControlWithoutExtentKeepsItsValueOnPressAndDrag) {
  // The extent that divides a drag is 0 in both: the height for this vertical button, the width
  // for the horizontal one below.
  IParameterButton_SVG1* flat = Button(IRECT(100, 100, 140, 100), kGain);
  IParameterButton_SVG1* narrow = Button(IRECT(100, 100, 100, 140), kGain, 1);
  for (IParameterButton_SVG1* button : {flat, narrow}) {
    button->SetValueFromPlug(0.5);
    // The handlers are called on the button itself, so no hit test on an empty rectangle decides
    // whether they run.
    button->OnMouseDown(100, 100, &left);
    button->OnMouseDrag(110, 110, 10, 10, &left);
    // Dividing 10 pixels by an extent of 0 would throw the value to an end of its range or make it
    // NaN; staying at 0.5 shows that the movement is dropped. The press still passes the value to
    // the parameter.
    EXPECT_EQ(button->GetValue(), 0.5);
    EXPECT_EQ(plug->GetParam(kGain)->GetNormalized(), 0.5);
  }
}

TEST_F(ButtonTest, ThePromptSitsOnTheTextByItsVerticalAlignmentInTheTextsStyle) {
  struct Case {
    int vAlign;
    int top, bottom;
  };
  // The button spans 50 to 90, the text is 15 pixels high.
  const Case cases[] = {{SVG_NAtom_Text::SVG_VALIGN_TOP, 50, 65},
                        {SVG_NAtom_Text::SVG_VALIGN_MIDDLE, 63, 77},
                        {SVG_NAtom_Text::SVG_VALIGN_BOTTOM, 75, 90},
                        {7, 50, 90}};
  // With T = 50, B = 90 and size 15, top gives 50 to 50 + 15 and bottom gives 90 - 15 to 90.
  // Middle takes the centre 70 and 15 / 2 = 7 on either side, so 63 to 77 is one pixel less than
  // the text height. An alignment that is none of the three falls back to the whole button.
  for (const Case& c : cases) {
    IParameterButton_SVG1* button = Button(IRECT(100, 50, 160, 90), kGain);
    button->DisablePrompt(false);
    SVG_NAtom* text = SVGTextAtom(element);
    text->mTextVAlign = static_cast<SVG_NAtom_Text::ESVGVAlign1>(c.vAlign);
    text->mIText.mSize = 15;
    text->mIText.mColor = COLOR_ORANGE;
    graphics->OnMouseDblClick(130, 70, &left);
    ASSERT_TRUE(graphics->TextEntryOpen()) << c.vAlign;
    const IGraphicsHeadless::TextEntry& entry = graphics->mTextEntries.back();
    EXPECT_EQ(entry.rect, IRECT(100, c.top, 160, c.bottom)) << c.vAlign;
    EXPECT_EQ(entry.style.mSize, 15);
    EXPECT_EQ(entry.style.mColor, COLOR_ORANGE);
    // The prompt opens with the parameter's current text, here its default, without the unit.
    EXPECT_EQ(entry.text, "6.0");
    // Closes the entry so that the check for an open one in the next round cannot be met by this
    // one.
    graphics->ForceEndUserEdit();
    button->Hide(true);
  }
}

// Middle of the huge rectangle: INT_MIN plus half the height, 2147483647, is -1, and 7 either way
// gives -8 to 6. The height itself does not fit an int. Top with INT_MAX would end at 50 + INT_MAX
// and is held at INT_MAX. Bottom with INT_MIN would start at 90 + 2147483648 and is held there
// too, which leaves the top below the bottom edge.
TEST_F(ButtonTest, ThePromptOnTheTextStaysInsideTheIntRangeForHugeRectanglesAndSizes) {
  // clang-format off
  struct Case { IRECT button; int size, vAlign; IRECT expected; } cases[] = {
      {{100, INT_MIN, 160, INT_MAX}, 15,      SVG_NAtom_Text::SVG_VALIGN_MIDDLE, {100, -8, 160, 6}},
      {{100, 50, 160, 90},           INT_MAX, SVG_NAtom_Text::SVG_VALIGN_TOP,    {100, 50, 160, INT_MAX}},
      {{100, 50, 160, 90},           INT_MIN, SVG_NAtom_Text::SVG_VALIGN_BOTTOM, {100, INT_MAX, 160, 90}},
  };
  // clang-format on
  for (const Case& c : cases) {
    IParameterButton_SVG1* button = Button(IRECT(100, 50, 160, 90), kGain);
    // Set after the button is attached at an ordinary place. Each of the rectangles contains (130,
    // 70), where the double click lands.
    button->SetRECT(c.button);
    button->DisablePrompt(false);
    SVG_NAtom* text = SVGTextAtom(element);
    text->mTextVAlign = static_cast<SVG_NAtom_Text::ESVGVAlign1>(c.vAlign);
    text->mIText.mSize = c.size;
    graphics->OnMouseDblClick(130, 70, &left);
    ASSERT_TRUE(graphics->TextEntryOpen()) << c.size;
    EXPECT_EQ(graphics->mTextEntries.back().rect, c.expected) << c.size << " " << c.vAlign;
    graphics->ForceEndUserEdit();
    button->Hide(true);
  }
}

TEST_F(ButtonTest, TheSecondButtonPromptsAndATypedValueIsPushed) {
  IParameterButton_SVG1* button = Button(IRECT(100, 50, 160, 90), kGain);
  IMouseMod right(true, true);
  graphics->OnMouseDown(130, 70, &right);
  EXPECT_FALSE(graphics->TextEntryOpen());  // prompting is off by default
  button->DisablePrompt(false);
  button->SetTextEntryLength(8);
  graphics->OnMouseDown(130, 70, &right);
  ASSERT_TRUE(graphics->TextEntryOpen());
  ASSERT_TRUE(graphics->TypeIntoTextEntry("-7.5"));
  EXPECT_EQ(plug->Value(kGain), -7.5);

  // An enumerated parameter is chosen from its display texts at the same place.
  IParameterButton_SVG1* mode = Button(IRECT(200, 50, 260, 90), kMode);
  // 0.5 is the third of five texts, so choosing the first one is a real change, down to 0.
  mode->SetValueFromPlug(0.5);
  mode->DisablePrompt(false);
  // The choice must be queued before the press, because the menu opens and is answered inside that
  // call.
  graphics->QueuePopupChoice({"Peak"});
  graphics->OnMouseDown(230, 70, &right);
  ASSERT_EQ(graphics->mPopups.size(), 1u);
  // The middle rule again: centre 70 with 6 on either side.
  EXPECT_EQ(graphics->mPopups[0].rect, IRECT(200, 64, 260, 76));
  EXPECT_EQ(plug->Value(kMode), 0.0);
}

TEST_F(ButtonTest, DrawsItsElementOnceAndAgainOverItWithTheDisplayText) {
  // A white ground makes the fills countable: black at alpha 128 leaves 255 x 127 / 255 = 127
  // after one draw and 127 x 127 / 255 = 63 after two.
  Attach(new IPanelControlSVG(plug.get(), IRECTResize(0, 0, 616, 352), COLOR_WHITE));
  Button(IRECT(100, 50, 160, 90), kGain);
  // Kept here because the next call of Button overwrites the fixture's pointer.
  SVG_Element* boundElement = element;
  Button(IRECT(200, 50, 260, 90), -1);
  plug->GetParam(kGain)->mValue = -2.5;
  Redraw();
  graphics->WritePNG("controls-button");
  // The value button shows the number alone, where the knob adds the unit.
  EXPECT_STREQ(TextOf(boundElement), "-2.5");
  EXPECT_STREQ(TextOf(element), "scene");
  // Black at half opacity over white, once and twice.
  EXPECT_NEAR(At(202, 52).R, 127, 1);
  EXPECT_NEAR(At(102, 52).R, 63, 1);
}

class SwitchTest : public ControlsTest {};

TEST_F(SwitchTest, StepsThroughItsFramesAndWrapsAboveTheLast) {
  SVG_Element* element = FramesElement(&scene, {COLOR_RED, COLOR_GREEN, COLOR_BLUE}, false);
  // The step comes from the frames, not from the parameter's five texts: three frames give 1 / (3
  // - 1) = 0.5, so a click passes over two modes at a time. Going beyond 1 starts again at 0.
  ISwitchControl_SVG1* sw =
      Attach(new ISwitchControl_SVG1(plug.get(), IRECTResize(10, 10, 30, 20), kMode, kNoBlend, element));
  sw->SetValueFromPlug(0.0);
  Redraw();
  EXPECT_EQ(At(25, 20), COLOR_RED);
  const double values[] = {0.5, 1.0, 0.0};
  const IColor frames[] = {COLOR_GREEN, COLOR_BLUE, COLOR_RED};
  for (int i = 0; i < 3; ++i) {
    Click(IRECT(10, 10, 40, 30));
    EXPECT_EQ(sw->GetValue(), values[i]);
    EXPECT_EQ(plug->GetParam(kMode)->GetNormalized(), values[i]);
    Redraw();
    EXPECT_EQ(At(25, 20), frames[i]) << i;
  }
}

TEST_F(SwitchTest, WithFewerThanTwoFramesItAlternatesAndADoubleClickRestoresTheDefault) {
  SVG_Element* element = FramesElement(&scene, {COLOR_RED}, false);
  ISwitchControl_SVG1* sw =
      Attach(new ISwitchControl_SVG1(plug.get(), IRECTResize(10, 10, 30, 20), kSync, kNoBlend, element));
  sw->SetValueFromPlug(0.0);
  Click(IRECT(10, 10, 40, 30));
  EXPECT_EQ(sw->GetValue(), 1.0);
  EXPECT_EQ(plug->Value(kSync), 1.0);
  Click(IRECT(10, 10, 40, 30));
  EXPECT_EQ(sw->GetValue(), 0.0);
  // Leaves the value at 1, away from the default 0, so the double click has something to restore.
  Click(IRECT(10, 10, 40, 30));
  graphics->OnMouseDblClick(25, 20, &left);
  EXPECT_EQ(sw->GetValue(), 0.0);
  EXPECT_EQ(plug->Value(kSync), 0.0);
}

class PopupTest : public ControlsTest {
 protected:
  // The modal menu swallows the release: a press alone, as the platform delivers it.
  void Press() { graphics->OnMouseDown(130, 110, &left); }
  IMyPopupMenu_SVG1* Popup(int paramIdx) {
    element = FramesElement(&scene, {IColor(255, 90, 88, 81)});
    return Attach(new IMyPopupMenu_SVG1(plug.get(), IRECTResize(100, 100, 64, 18), paramIdx, element));
  }
  // The element of the popup made last, replaced by each call of Popup.
  SVG_Element* element = nullptr;
};

TEST_F(PopupTest, OffersTheDisplayTextsWithTheCurrentCheckedAndSetsTheChosenIndexOverTheLast) {
  IMyPopupMenu_SVG1* popup = Popup(kMode);
  EXPECT_EQ(popup->mNTexts, 5);
  graphics->QueuePopupChoice({"Leq"});
  Press();
  ASSERT_EQ(graphics->mPopups.size(), 1u);
  const IGraphicsHeadless::PopupShown& shown = graphics->mPopups[0];
  EXPECT_EQ(shown.rect, IRECT(100, 100, 164, 118));
  EXPECT_EQ(shown.texts, (std::vector<std::string>{"Peak", "RMS", "EBU", "Leq", "Off"}));
  // Recorded as the menu was shown: the check is on the third text, the parameter's value before
  // the choice. The menu's own items are looked at below, after the check has moved.
  EXPECT_EQ(shown.flags, (std::vector<int>{0, 0, IPopupMenuItem::ITEM_CHECKED, 0, 0}));
  // Index 3 of five texts over the last index: 3 / 4 = 0.75.
  EXPECT_EQ(popup->GetValue(), 0.75);
  EXPECT_EQ(plug->Value(kMode), 3.0);
  EXPECT_TRUE(popup->mMenu.GetItem(3)->GetChecked());
  EXPECT_FALSE(popup->mMenu.GetItem(2)->GetChecked());
  Redraw();
  EXPECT_STREQ(TextOf(element), "Leq");
}

TEST_F(PopupTest, ADismissedMenuStillPushesTheUnchangedValue) {
  IMyPopupMenu_SVG1* popup = Popup(kMode);
  popup->SetValueFromPlug(0.5);
  // No choice is queued, which stands for a menu closed without choosing.
  Press();
  EXPECT_EQ(popup->GetValue(), 0.5);
  // Here the end entry is present although no release arrives: the popup must close the host
  // gesture itself, or it would stay open.
  EXPECT_EQ(plug->TakeLog(), (std::vector<std::string>{"begin 1", "inform 1", "change 1", "end 1"}));
  EXPECT_TRUE(popup->IsDirty());
}

TEST_F(PopupTest, AParameterWithOneDisplayTextKeepsItsValue) {
  IMyPopupMenu_SVG1* popup = Popup(kSingle);
  popup->SetValueFromPlug(0.0);
  graphics->QueuePopupChoice({"Only"});
  Press();
  // The only index over the last index would be 0 / 0, a NaN; the value stays at 0 instead.
  EXPECT_EQ(popup->GetValue(), 0.0);
  EXPECT_EQ(plug->Value(kSingle), 0.0);
  EXPECT_TRUE(popup->mMenu.GetItem(0)->GetChecked());
}

TEST_F(PopupTest, ShowsAtMostTwentyBytesOfTheTextEndingOnACharacter) {
  Popup(kLong);
  SVG_Element* first = element;
  Redraw();
  // Exactly 20 bytes are left. The second text has 19 and passes whole, so nothing is cut below
  // the limit.
  EXPECT_STREQ(TextOf(first), "Twenty-one character");
  plug->GetParam(kLong)->mValue = 1;
  Redraw();
  EXPECT_STREQ(TextOf(first), "Nineteen characters");
}

TEST_F(PopupTest, WithoutItsParameterItOnlyDrawsItsElement) {
  // An index with no parameter behind it leaves the menu empty, and a press opens nothing.
  IMyPopupMenu_SVG1* popup = Popup(kNumParams);
  EXPECT_EQ(popup->mParam, nullptr);
  EXPECT_EQ(popup->mMenu.GetNItems(), 0);
  Press();
  EXPECT_TRUE(graphics->mPopups.empty());
  Redraw();
  EXPECT_STREQ(TextOf(element), "scene");
}

// A name shortened for display ends on a character boundary whatever the length of the
// character the limit falls into; text that is not UTF-8 keeps or drops an unreadable part whole.
TEST(SVGCutText, EndsOnACharacterBoundaryForOneToFourByteCharacters) {
  // "ab" then one character of 1, 2, 3 or 4 bytes, then "z".
  // clang-format off
  const struct { const char* name; const char* text; int bytes; } kCharacters[] = {
    {"1 byte",  "ab" "c" "z",                1},
    {"2 bytes", "ab" "\xC3\xA9" "z",         2},  // e acute
    {"3 bytes", "ab" "\xE2\x82\xAC" "z",     3},  // euro sign
    {"4 bytes", "ab" "\xF0\x9F\x98\x80" "z", 4},  // emoji
    {"a Latin-1 byte", "ab" "\xE9" "z",         1},
    {"a 4-byte character cut short", "ab" "\xF0\x9F\x98" "z", 3},
  };
  // clang-format on
  for (const auto& c : kCharacters) {
    // Runs one past the full length, so a limit longer than the text is covered too. For the
    // 3-byte character, limits 2 to 4 leave 2 bytes, 5 leaves 5, and 6 and 7 leave all 6.
    for (int limit = 0; limit <= 2 + c.bytes + 2; ++limit) {
      // A fresh copy for each limit, since the cut shortens the string in place.
      WDL_String text(c.text);
      SVGCutText(&text, limit);
      // Whole characters only: "ab" cut by the limit, the character whole or not at all.
      int expected = limit < 2 ? limit : limit < 2 + c.bytes ? 2 : std::min(limit, 2 + c.bytes + 1);
      EXPECT_EQ(text.GetLength(), expected) << c.name << ", limit " << limit;
      EXPECT_EQ(std::string(text.Get()), std::string(c.text, static_cast<size_t>(expected)))
          << c.name << ", limit " << limit;
    }
  }
}

// The popup and the value button draw their element twice; the element may hold another text
// (that of a control sharing it), which must not show under the control's own: the window
// shows what a draw over the element already holding the control's text shows.
TEST_F(ControlsTest, TheDoubleDrawShowsNoOtherTextUnderTheControlsOwn) {
  const IRECT r(100, 100, 164, 118);
  const struct {
    const char* name;
    int param;
    bool popup;
  } kCases[] = {{"popup", kMode, true}, {"value button", kGain, false}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    // Starts each case on new graphics, so the control of the previous case is not drawn along
    // with this one.
    graphics->NewGraphics();
    // Translucent text over translucent pills: whatever lies under the second pass shows.
    SVG_Element* element = FramesElement(&scene, {IColor(160, 90, 88, 81)});
    IControl* control =
        c.popup ? static_cast<IControl*>(new IMyPopupMenu_SVG1(plug.get(), Area(r), c.param, element))
                : new IParameterButton_SVG1(plug.get(), Area(r), c.param, kNoBlend, element, c.param, 0, 4.0);
    Attach(control);
    auto pixels = [&] {
      std::vector<LICE_pixel> p;
      for (int y = r.T; y < r.B; ++y)
        for (int x = r.L; x < r.R; ++x) p.push_back(graphics->Pixel(x, y));
      return p;
    };
    ASSERT_STREQ(TextOf(element), "scene");
    Redraw();
    const std::vector<LICE_pixel> over = pixels();
    const std::string own = TextOf(element);
    // Guards the comparison: if the control's text were also "scene", both draws would match
    // whatever the first pass showed.
    EXPECT_NE(own, "scene");
    // The fills are translucent, so pixels kept from the first draw could add to the second and
    // spoil the comparison.
    graphics->PrepDraw();
    // By now the element already holds the control's own text, so neither pass can show another
    // one. The first draw, which began with "scene", must give the same pixels.
    Redraw();
    EXPECT_TRUE(over == pixels()) << "\"scene\" shows under \"" << own << "\"";
  }
}

}  // namespace
}  // namespace controls_test
