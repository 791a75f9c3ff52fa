// Mouse and key dispatch, host gestures, the automation click and the value prompts.
#include <climits>
#include <cmath>

#include "gui_test_support.h"

using Log = std::vector<std::string>;

namespace {

// Drives the mouse and key handlers of the headless graphics object by hand and checks which probe
// control answers. Four probes are attached before each test, and where rectangles overlap the
// later one is hit first. Probes and plug-in write into one shared log, and TakeLog hands it over
// and empties it, so a test takes the log early to drop entries it does not want to compare. A
// press sets the capture and the button state, which later drags, wheel steps, keys and queries
// depend on, so the order of calls within a test matters.
class InputTest : public EditorTest {
 protected:
  InputTest() {
    // The attach order fixes the indexes that the tests expect: bg 0, under 1, over 2, plain 3. bg
    // spans 616 x 352, so a point such as 900,900 lies over no control.
    background = Add("bg", IRECT(0, 0, 616, 352));
    under = Add("under", IRECT(100, 100, 200, 200), kGain);
    over = Add("over", IRECT(150, 150, 250, 250), kCount);
    plain = Add("plain", IRECT(300, 100, 400, 200));
    // Drops whatever the set-up logged, so each expected log starts with the test's own calls.
    plug.TakeLog();
  }
  ProbeControl* background;
  ProbeControl* under;
  ProbeControl* over;
  ProbeControl* plain;
  // The second flag ends up in R, the third in S and the fourth in C, as the modifier test reads
  // them back.
  IMouseMod shift{true, false, true};
  IMouseMod control{true, false, false, true};
  IMouseMod right{false, true};
};

}  // namespace

// The point 160,160 lies inside bg, under and over at once, so taking controls out one by one
// walks the hit down from index 2 to 0.
TEST_F(InputTest, TheLaterControlTakesThePressUnlessHiddenOrGrayed) {
  EXPECT_EQ(graphics->GetMouseControlIdx(160, 160), 2);
  over->Hide(true);
  EXPECT_EQ(graphics->GetMouseControlIdx(160, 160), 1);
  // Shown again before graying, so that the next result can come from the graying alone.
  over->Hide(false);
  over->GrayOut(true);
  EXPECT_EQ(graphics->GetMouseControlIdx(160, 160), 1);
  under->Hide(true);
  EXPECT_EQ(graphics->GetMouseControlIdx(160, 160), 0) << "the background is hit where nothing else is";
  EXPECT_EQ(graphics->GetMouseControlIdx(700, 10), -1);
}

// Each drag reports the step from the previous mouse position: 125 - 120 = 5 and 128 - 130 = -2,
// then 400 - 125 = 275 and 300 - 128 = 172. The steps sum to 280,170, the whole way from 120,130
// to 400,300.
TEST_F(InputTest, PressDragReleaseWithHostGesturesInOrder) {
  graphics->OnMouseDown(120, 130, &left);
  EXPECT_TRUE(graphics->mMouseDown);
  EXPECT_EQ(graphics->mMouseCapture, 1);
  graphics->OnMouseDrag(125, 128, &left);
  graphics->OnMouseDrag(125, 128, &left);   // no movement: not passed on
  graphics->OnMouseDrag(400, 300, &shift);  // outside the control: still its drag
  graphics->OnMouseUp(400, 300, &left);
  EXPECT_EQ(plug.TakeLog(), (Log{"begin 0", "under down 120,130", "under drag 125,128 5,-2",
                                 "under drag 400,300 275,172", "under up 400,300", "end 0"}))
      << "the gesture starts before the press and ends after the release; deltas add up to the movement";
  EXPECT_FALSE(graphics->mMouseDown);
  EXPECT_EQ(graphics->mMouseCapture, -1);
  // The remembered position is cleared together with the capture, so no later step is measured
  // from this drag.
  EXPECT_EQ(graphics->mMouseX, -1);
  EXPECT_EQ(graphics->mMouseY, -1);
}

// From x 120 to INT_MIN is 120 more than an int can hold, so the step stops at INT_MIN, while y
// moves INT_MAX - 130 = 2147483517 and fits. The way back spans 4294967295 on both axes and is
// held at INT_MAX and INT_MIN. The positions themselves are passed on unchanged.
TEST_F(InputTest, DragStepsAcrossTheIntRangeAreHeldToIt) {
  graphics->OnMouseDown(120, 130, &left);
  graphics->OnMouseDrag(INT_MIN, INT_MAX, &left);
  graphics->OnMouseDrag(INT_MAX, INT_MIN, &left);
  graphics->OnMouseUp(INT_MAX, INT_MIN, &left);
  EXPECT_EQ(
      plug.TakeLog(),
      (Log{"begin 0", "under down 120,130", "under drag -2147483648,2147483647 -2147483648,2147483517",
           "under drag 2147483647,-2147483648 2147483647,-2147483648", "under up 2147483647,-2147483648", "end 0"}))
      << "a step beyond the int range keeps its direction at the limit";
}

// Each call passes a different modifier from the one before, so a handler that failed to store its
// modifiers would leave the old flag standing and be noticed.
TEST_F(InputTest, ModifiersOfEveryMouseEventAreKept) {
  graphics->OnMouseDown(310, 110, &shift);
  EXPECT_TRUE(graphics->mLastMouseMod.S);
  graphics->OnMouseDrag(312, 110, &control);
  EXPECT_TRUE(graphics->mLastMouseMod.C);
  EXPECT_FALSE(graphics->mLastMouseMod.S);
  graphics->OnMouseUp(312, 110, &right);
  EXPECT_TRUE(graphics->mLastMouseMod.R);
  graphics->OnMouseWheel(900, 900, &shift, 1);
  EXPECT_TRUE(graphics->mLastMouseMod.S) << "also over no control";
  graphics->OnMouseDblClick(900, 900, &control);
  EXPECT_TRUE(graphics->mLastMouseMod.C);
  graphics->OnMouseOver(900, 900, &shift);
  EXPECT_TRUE(graphics->mLastMouseMod.S) << "also while mouse-over is not handled";
  graphics->OnKeyDown(310, 110, EDITOR_KEY_SPACE);
  EXPECT_TRUE(graphics->mLastMouseMod.S) << "keys leave the modifiers alone";
  graphics->OnMouseDown(900, 900, &control);
  EXPECT_TRUE(graphics->mMouseDown) << "a press over nothing still holds the button";
  EXPECT_TRUE(graphics->mLastMouseMod.C);
}

// No press came first, so the log shows an "end 0" without a matching "begin 0": the hit control's
// parameter gets its gesture end anyway.
TEST_F(InputTest, ReleaseWithoutCaptureGoesToTheControlUnderTheMouse) {
  graphics->OnMouseUp(120, 120, &left);
  EXPECT_EQ(plug.TakeLog(), (Log{"under up 120,120", "end 0"}));
  graphics->OnMouseUp(900, 900, &left);
  EXPECT_TRUE(plug.TakeLog().empty());
  // The point 10,10 lies over the background, which shows that a drag, unlike a release, does not
  // fall back to the control under the mouse.
  graphics->OnMouseDrag(10, 10, &left);
  EXPECT_TRUE(plug.TakeLog().empty()) << "a drag without capture goes nowhere";
}

// Both events still reach the control; just the begin and end entries are absent, as there is no
// parameter index to report.
TEST_F(InputTest, PressOnAControlWithoutParameterStartsNoGesture) {
  graphics->OnMouseDown(310, 110, &left);
  graphics->OnMouseUp(310, 110, &left);
  EXPECT_EQ(plug.TakeLog(), (Log{"plain down 310,110", "plain up 310,110"}));
}

TEST_F(InputTest, DoubleClickGoesToTheHitControlWithoutCaptureOrGesture) {
  // Captures over, the control on top here, while the double click below lands on under. That
  // separates the hit control from the captured one.
  graphics->OnMouseDown(160, 160, &left);
  plug.TakeLog();
  EXPECT_FALSE(graphics->OnMouseDblClick(120, 120, &left));
  EXPECT_EQ(graphics->mMouseCapture, -1) << "the double click releases the capture";
  EXPECT_TRUE(graphics->mMouseDown) << "only press and release move the button state";
  // The gain default is 6 on a range of -12 to 12, so the normalized value is (6 + 12) / 24 =
  // 0.75.
  EXPECT_DOUBLE_EQ(under->GetValue(), 0.75) << "the default is restored";
  EXPECT_EQ(plug.TakeLog(), (Log{"under dblclick 120,120", "inform 0", "change 0"}));
}

// The pointer stays at 320,120 over plain for both wheel steps. Between them under is pressed, and
// the second step goes there instead.
TEST_F(InputTest, WheelGoesToTheCapturedElseTheHitControl) {
  graphics->OnMouseWheel(320, 120, &left, -2);
  graphics->OnMouseDown(120, 120, &left);
  graphics->OnMouseWheel(320, 120, &left, 3);
  // The press logs its own entries between the two wheel steps, which is why the first and the
  // last entry are compared and not the whole log.
  Log log = plug.TakeLog();
  EXPECT_EQ(log.front(), "plain wheel 320,120 -2");
  EXPECT_EQ(log.back(), "under wheel 320,120 3");
}

TEST_F(InputTest, HoverFollowsTheMouseWhenHandled) {
  EXPECT_FALSE(graphics->OnMouseOver(120, 120, &left));
  EXPECT_TRUE(plug.TakeLog().empty()) << "without mouse-over handling no control hears of it";
  EXPECT_EQ(graphics->mMouseOver, -1);

  graphics->mHandleMouseOver = true;
  EXPECT_TRUE(graphics->OnMouseOver(120, 120, &left));
  EXPECT_TRUE(graphics->OnMouseOver(121, 120, &left));
  EXPECT_TRUE(graphics->OnMouseOver(310, 120, &left));
  // The move within under, from 120 to 121, reports a second over but no out; an out is sent when
  // the index changes.
  EXPECT_EQ(plug.TakeLog(), (Log{"under over 120,120", "under over 121,120", "plain over 310,120", "under out"}))
      << "the new control hears first, then the old one is left";
  EXPECT_EQ(graphics->mMouseOver, 3);
  EXPECT_EQ(graphics->mMouseX, 310);

  // Graying plain drops the hit at the same point to bg, so the hover index goes from 3 to 0
  // although the mouse has not moved.
  plain->GrayOut(true);
  EXPECT_TRUE(graphics->OnMouseOver(310, 120, &left));
  EXPECT_EQ(plug.TakeLog(), (Log{"bg over 310,120", "plain out"})) << "grayed controls are passed over";
  EXPECT_TRUE(graphics->OnMouseOver(900, 900, &left));
  EXPECT_TRUE(plug.TakeLog().empty()) << "leaving every control sends no mouse-out";
  EXPECT_EQ(graphics->mMouseOver, 0);

  graphics->OnMouseDown(120, 120, &left);
  plug.TakeLog();
  // The earlier move to 900,900 left the hover index at 0, so bg is the control that gets the
  // mouse-out here, even though the mouse had been outside it in between.
  graphics->OnMouseOver(310, 120, &left);
  EXPECT_EQ(plug.TakeLog(), (Log{"under over 310,120", "bg out"})) << "a captured control keeps the mouse";
}

TEST_F(InputTest, KeysGoToTheControlUnderTheMouseElseTheKeyCatcher) {
  EXPECT_TRUE(graphics->OnKeyDown(120, 120, EDITOR_KEY_UP));
  under->mTakesKeys = false;
  // The refused key is still logged by the control; the return value just passes on its answer.
  EXPECT_FALSE(graphics->OnKeyDown(120, 120, EDITOR_KEY_DOWN));
  EXPECT_FALSE(graphics->OnKeyDown(10, 10, EDITOR_KEY_LEFT)) << "over the background, no key catcher";
  EXPECT_FALSE(graphics->OnKeyDown(900, 900, EDITOR_KEY_LEFT));
  // The background has no entry although 10,10 lies inside it, so index 0 is not offered keys.
  EXPECT_EQ(plug.TakeLog(), (Log{"under key 1", "under key 2"}));

  ProbeControl* catcher = new ProbeControl(&plug, "catcher", IRECT());
  graphics->SetKeyCatcher(catcher);
  EXPECT_TRUE(graphics->OnKeyDown(10, 10, EDITOR_KEY_SPACE));
  EXPECT_TRUE(graphics->OnKeyDown(900, 900, EDITOR_KEY_LETTER_A));
  graphics->OnMouseDown(120, 120, &left);
  plug.TakeLog();
  // under still refuses keys from above, yet the log holds no entry from the catcher: a key
  // refused by the captured control is not handed on.
  graphics->OnKeyDown(10, 10, EDITOR_KEY_DIGIT_0);
  EXPECT_EQ(plug.TakeLog(), (Log{"under key 5"})) << "the captured control takes the keys";
  EXPECT_EQ(graphics->GetNControls(), 4) << "the key catcher is no attached control";
}

// The position query also stores its answer, and the last-clicked query reads it and resets it to
// -1. The two must therefore be called in this order, and a second read yields -1 whatever the
// case.
TEST_F(InputTest, AutomationQueries) {
  // clang-format off
  struct Case { int x, y; int param; const char* where; } cases[] = {
      {10, 10, -1, "background"}, {900, 900, -1, "nothing"}, {310, 110, -1, "control without parameter"},
      {120, 120, kGain, "gain control"}, {160, 160, kCount, "top control"},
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(graphics->GetParamIdxForPTAutomation(c.x, c.y), c.param) << c.where;
    EXPECT_EQ(graphics->GetLastClickedParamForPTAutomation(), c.param) << c.where;
    EXPECT_EQ(graphics->GetLastClickedParamForPTAutomation(), -1) << "given once: " << c.where;
  }
  graphics->OnMouseDown(120, 120, &left);
  EXPECT_EQ(graphics->GetParamIdxForPTAutomation(310, 110), kGain) << "the captured control answers";
}

TEST_F(InputTest, EnumPromptChecksTheCurrentTextAndSetsTheChoice) {
  ProbeControl* mode = Add("mode", IRECT(400, 10, 480, 30), kMode);
  plug.RedrawParamControls();
  // Prompts are off on a new control, so each prompting test has to switch them on first.
  mode->DisablePrompt(false);
  // The choice is queued by its text before the menu opens, because the prompt returns with the
  // menu already answered.
  graphics->QueuePopupChoice({"Peak"});
  mode->PromptUserInput();
  ASSERT_EQ(graphics->mPopups.size(), 1u);
  // The reference is used before the second prompt below, which may add to the list it points
  // into.
  const IGraphicsHeadless::PopupShown& shown = graphics->mPopups[0];
  EXPECT_EQ(shown.texts, (std::vector<std::string>{"Peak", "RMS", "EBU", "Off"}));
  EXPECT_EQ(shown.flags, (std::vector<int>{0, 0, IPopupMenuItem::ITEM_CHECKED, 0})) << "value 2 checks the third";
  EXPECT_EQ(shown.rect, *mode->GetRECT()) << "a menu opens over the control";
  // Peak is the first of four texts, so the normalized value is 0 / 3 = 0.
  EXPECT_EQ(mode->GetValue(), 0.0);
  EXPECT_DOUBLE_EQ(plug.GetParam(kMode)->mValue, 0.0);
  // A queued text that cannot be chosen is recorded here, so an empty list shows that the script
  // ran as intended.
  EXPECT_TRUE(graphics->mScriptErrors.empty());

  plug.TakeLog();
  mode->PromptUserInput();  // dismissed
  EXPECT_EQ(mode->GetValue(), 0.0);
  EXPECT_TRUE(plug.TakeLog().empty()) << "a dismissed menu changes nothing";
}

// Value 0 checks the first item. Choosing the second text moves the control to 1.0, the top of its
// range.
TEST_F(InputTest, BoolWithTextsPromptsAMenu) {
  ProbeControl* sw = Add("switch", IRECT(400, 40, 440, 60), kSwitch);
  sw->DisablePrompt(false);
  graphics->QueuePopupChoice({"on"});
  sw->PromptUserInput();
  ASSERT_EQ(graphics->mPopups.size(), 1u);
  EXPECT_EQ(graphics->mPopups[0].flags, (std::vector<int>{IPopupMenuItem::ITEM_CHECKED, 0}));
  EXPECT_EQ(sw->GetValue(), 1.0);
}

TEST_F(InputTest, NumberPromptOpensAFieldCentredOnTheControl) {
  under->DisablePrompt(false);
  under->PromptUserInput();
  // Stops the test before the entry is indexed, should no field have opened.
  ASSERT_EQ(graphics->mTextEntries.size(), 1u);
  const IGraphicsHeadless::TextEntry& entry = graphics->mTextEntries[0];
  EXPECT_EQ(entry.rect, IRECT(130, 142, 170, 158)) << "40 x 16 around the centre (150, 150)";
  EXPECT_EQ(entry.text, "6.0") << "the plain number, without display text";
  EXPECT_EQ(entry.param, plug.GetParam(kGain));
  EXPECT_EQ(entry.control, under);
  EXPECT_STREQ(entry.style.mFont, "Verdana");
  EXPECT_TRUE(graphics->TextEntryOpen());

  IRECT own(10, 10, 50, 30);
  under->PromptUserInput(&own);
  EXPECT_EQ(graphics->mTextEntries.back().rect, own) << "a control may give its own rectangle";
}

// The full range has its centre at -0.5, which truncates to 0 and gives -20 to 20. For the control
// ending at INT_MAX the centre is INT_MAX - 2: the left edge is 20 less, INT_MAX - 22, and the
// right edge would pass the limit and stays on it. The last case mirrors this at INT_MIN.
TEST_F(InputTest, TheNumberFieldCentresOnControlsNearTheIntLimitsWithoutWrappingRound) {
  under->DisablePrompt(false);
  // clang-format off
  struct Case { IRECT control; IRECT field; } cases[] = {
      {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {-20, -8, 20, 8}},  // int(-0.5) = 0
      {{INT_MAX - 4, INT_MAX - 4, INT_MAX, INT_MAX}, {INT_MAX - 22, INT_MAX - 10, INT_MAX, INT_MAX}},
      {{INT_MIN, INT_MIN, INT_MIN + 4, INT_MIN + 4}, {INT_MIN, INT_MIN, INT_MIN + 22, INT_MIN + 10}},
  };
  // clang-format on
  for (const Case& c : cases) {
    under->SetRECT(c.control);
    under->PromptUserInput();
    ASSERT_FALSE(graphics->mTextEntries.empty());
    EXPECT_EQ(graphics->mTextEntries.back().rect, c.field);
    // Closes the field, so the next case does not start with one open.
    graphics->ForceEndUserEdit();
  }
}

// Each of the three calls lacks one condition: under has a parameter but its prompt is still
// disabled, plain is enabled but has no parameter, and the direct call passes a null parameter.
TEST_F(InputTest, PromptNeedsAParameterAndAnEnabledPrompt) {
  under->PromptUserInput();
  plain->DisablePrompt(false);
  plain->PromptUserInput();
  EXPECT_TRUE(graphics->mTextEntries.empty());
  EXPECT_TRUE(graphics->mPopups.empty());
  graphics->PromptUserInput(under, nullptr, nullptr);
  EXPECT_TRUE(graphics->mTextEntries.empty());
}

// Unlike a modal menu, the text field does not take the release away, so capture and gesture stay
// open until the mouse-up and the log shows an ordinary press.
TEST_F(InputTest, RightPressPromptsThroughTheControlBase) {
  under->DisablePrompt(false);
  graphics->OnMouseDown(120, 120, &right);
  EXPECT_EQ(graphics->mTextEntries.size(), 1u);
  EXPECT_TRUE(graphics->mMouseDown) << "a text entry leaves the press alone: its release still comes";
  EXPECT_EQ(graphics->mMouseCapture, 1);
  graphics->OnMouseUp(120, 120, &right);
  EXPECT_EQ(plug.TakeLog(), (Log{"begin 0", "under down 120,120", "under up 120,120", "end 0"}));
}

// Typed text is read in display terms. On the negated parameter the sign is turned round, so -3
// sets 3 and 30 sets -30. Display texts must match exactly in case: "EBU" gives 2, while "ebu" is
// read as a number and gives 0.
TEST_F(InputTest, TypedValues) {
  ProbeControl* depth = Add("depth", IRECT(400, 100, 480, 120), kDepth);
  ProbeControl* mode = Add("mode", IRECT(400, 10, 480, 30), kMode);
  ProbeControl* count = Add("count", IRECT(400, 40, 480, 60), kCount);
  // clang-format off
  struct Case { ProbeControl* control; int param; const char* typed; double plain; const char* what; } cases[] = {
      {under, kGain, "-3.5", -3.5, "a number"},
      {under, kGain, "abc", 0.0, "no number gives 0"},
      {under, kGain, "40", 12.0, "clamped to the range"},
      {depth, kDepth, "-3", 3.0, "minus three on a negated parameter sets 3"},
      {depth, kDepth, "30", -30.0, "a negated display"},
      {mode, kMode, "EBU", 2.0, "a display text"},
      {mode, kMode, "ebu", 0.0, "no display text matches: 0"},
      {count, kCount, "7", 7.0, "an integer"},
  };
  // clang-format on
  for (const Case& c : cases) {
    // An equal value is not pushed, so the control has to hold something else for the typed one to
    // reach the parameter.
    c.control->SetValueFromPlug(0.9);  // a value no case types
    c.control->SetValueFromPlug(0.9);
    // No case expects -99, so a parameter that was not written cannot pass by chance.
    plug.GetParam(c.param)->mValue = -99.0;
    graphics->SetFromStringAfterPrompt(c.control, plug.GetParam(c.param), c.typed);
    EXPECT_DOUBLE_EQ(plug.GetParam(c.param)->mValue, c.plain) << c.what;
  }
}

// The last two texts are ordinary decimals beyond the range of a double, so they turn into
// infinities when read and are refused like the spelled-out ones. This differs from "abc", which
// counts as 0 and is set.
TEST_F(InputTest, TypedValuesThatAreNoFiniteNumberChangeNothing) {
  for (const char* typed : {"nan", "NaN", "inf", "-inf", "1e999", "-1e400"}) {
    under->SetValueFromPlug(0.25);
    plug.TakeLog();
    graphics->SetFromStringAfterPrompt(under, plug.GetParam(kGain), typed);
    EXPECT_EQ(under->GetValue(), 0.25) << typed;
    EXPECT_TRUE(plug.TakeLog().empty()) << typed;
  }
  // A null parameter and a null control are each ignored, without a log entry.
  graphics->SetFromStringAfterPrompt(under, nullptr, "3");
  graphics->SetFromStringAfterPrompt(nullptr, plug.GetParam(kGain), "3");
  EXPECT_TRUE(plug.TakeLog().empty());
}

// With a length of 3 the typed "-10.5" is cut to "-10" before it is read, hence -10.0.
TEST_F(InputTest, TextEntryEndsInTheControlOrTheParameter) {
  under->DisablePrompt(false);
  under->SetTextEntryLength(3);
  under->PromptUserInput();
  ASSERT_TRUE(graphics->TypeIntoTextEntry("-10.5"));
  EXPECT_DOUBLE_EQ(plug.GetParam(kGain)->mValue, -10.0) << "the field takes three characters";

  // With a null parameter the finished text goes to the control's own text handler and not into a
  // value. The cast is needed because the call takes a non-const rectangle.
  graphics->CreateTextEntry(plain, plain->GetText(), const_cast<IRECT*>(plain->GetRECT()), "", nullptr);
  plug.TakeLog();
  ASSERT_TRUE(graphics->TypeIntoTextEntry("hello"));
  EXPECT_EQ(plug.TakeLog(), (Log{"plain text hello"}));
  EXPECT_FALSE(graphics->TypeIntoTextEntry("again")) << "the entry has ended";
}

TEST_F(InputTest, AModalMenuOnPressEndsTheGestureAfterTheValueWasPushed) {
  ProbeControl* mode = Add("mode", IRECT(400, 10, 480, 30), kMode);
  mode->DisablePrompt(false);
  mode->mPromptOnPress = true;
  graphics->QueuePopupChoice({"RMS"});
  graphics->OnMouseDown(410, 20, &left);
  // The value has to be pushed between begin and end, so that the host sees it as part of the
  // gesture. The end comes from the press itself, as no mouse-up follows.
  EXPECT_EQ(plug.TakeLog(), (Log{"begin 1", "mode down 410,20", "inform 1", "change 1", "end 1"}));
  EXPECT_FALSE(graphics->mMouseDown) << "the menu swallowed the release";
  EXPECT_EQ(graphics->mMouseCapture, -1);

  // A dismissed menu also ends the press.
  graphics->OnMouseDown(410, 20, &left);
  // Nothing was queued, so the menu closes without a choice. The gesture is still closed, but
  // inform and change are missing.
  EXPECT_EQ(plug.TakeLog(), (Log{"begin 1", "mode down 410,20", "end 1"}));
  EXPECT_FALSE(graphics->mMouseDown);
}

TEST_F(InputTest, APopupControlsOwnMenuEndsThePressToo) {
  ProbeControl* popup = Add("popup", IRECT(400, 10, 480, 30), kMode);
  // The menu does not delete its submenus, so a local object can be attached.
  IPopupMenu sub;
  sub.AddItem("deep");
  popup->mMenu->AddItem("first");
  popup->mMenu->AddItem("more", &sub);
  popup->mMenu->AddItem("title", -1, IPopupMenuItem::ITEM_TITLE);
  popup->mChooseOnPress = true;
  // One text for each menu level: "more" opens the submenu and "deep" is taken inside it.
  graphics->QueuePopupChoice({"more", "deep"});
  graphics->OnMouseDown(410, 20, &left);
  EXPECT_EQ(popup->mLastChoice, &sub) << "the submenu the item was chosen from";
  EXPECT_EQ(sub.mChosenItemIdx, 0);
  // A control's own menu leaves the value alone, so the log has no inform or change between the
  // press and the end.
  EXPECT_EQ(plug.TakeLog(), (Log{"begin 1", "popup down 410,20", "end 1"}));
  EXPECT_FALSE(graphics->mMouseDown);

  graphics->QueuePopupChoice({"title"});
  graphics->OnMouseDown(410, 20, &left);
  EXPECT_EQ(popup->mLastChoice, nullptr) << "a title cannot be chosen";
  // The refused title is recorded as a script error, and the control sees the same null result as
  // for a menu without a choice.
  EXPECT_EQ(graphics->mScriptErrors.size(), 1u);
}
