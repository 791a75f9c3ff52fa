// The Carbon view's popup menus and text entry: menus built from the engine's models with their
// numbering and flags and answered with the submenu's model, and a text field whose filters,
// length limit, commit and drop end in the right parameter values.
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "carbon_view_support.h"

namespace {

using Log = std::vector<std::string>;

// Gathers the item texts in menu order. A separator, or an item whose text could not be shown,
// adds an empty string, so an index here is also an index into fItems.
std::vector<std::string> Texts(const MacMenuShown& menu) {
  std::vector<std::string> texts;
  for (const MacMenuItemShown& item : menu.fItems) texts.push_back(item.fText);
  return texts;
}

// The view sits at (10, 20) in the content, so editor and window coordinates differ in each test.
// Down, Up, Move, Drag and Wheel add the offsets themselves; calls made directly on MacWorld do
// not.
class CarbonPromptTest : public CarbonViewTest {
 protected:
  void SetUp() override {
    CarbonViewTest::SetUp();
    Open(true, 10, 20);
    Add("bg", IRECT(0, 0, 616, 352));
  }
  // A control bound to the parameter whose press with the secondary button prompts for its value.
  Probe* Prompting(const char* name, IRECT r, int paramIdx) {
    // The prompt comes from the base class: Probe::OnMouseDown logs the press and then hands it to
    // IControl::OnMouseDown. A probe made with Add alone does not have its prompt switched on
    // here.
    Probe* probe = Add(name, r, paramIdx);
    probe->DisablePrompt(false);
    return probe;
  }
  // A text entry opened on the control, for the parameter or for the control itself.
  ControlRef Entry(Probe* control, IParam* param, const char* text = "") {
    // The field is looked up among the pane's subviews after the call, so the result is null when
    // no field was opened.
    IRECT r(100, 100, 140, 116);
    engine->CreateTextEntry(control, control->GetText(), &r, text, param);
    return TextField();
  }
  IParam* Param(int idx) { return plug->GetParam(idx); }
};

}  // namespace

TEST_F(CarbonPromptTest, APopupIsNumberedFlaggedAndAnswersWithTheSubmenusModel) {
  IPopupMenu sub;
  sub.mPrefix = 1;
  // "-" and "(" are metacharacters to the Menu Manager when item text is appended. They must come
  // out literally here, which is what the ignore-meta attribute on the items is for.
  sub.AddItem("x-(1)");
  sub.AddItem("y");
  IPopupMenu menu;
  menu.mPrefix = 2;
  menu.AddItem("Alpha");
  menu.AddSeparator();
  menu.AddItem("Beta", -1, IPopupMenuItem::ITEM_DISABLED);
  menu.AddItem("Title", -1, IPopupMenuItem::ITEM_TITLE);
  menu.AddItem("Gamma", -1, IPopupMenuItem::ITEM_CHECKED);
  menu.AddItem("Sub", &sub);

  // The answer is scripted before the call, because the popup is modal and returns only once it
  // has been answered. The path uses the texts as shown, numbers included: first the parent's
  // item, then the submenu's.
  MacWorld::ScriptMenuChoice({"06: Sub", "2: y"});
  IRECT rect(30, 40, 90, 60);
  // The result is the model that holds the chosen item, not the one passed in. Its index counts
  // from zero, so "2: y" gives 1, while the parent keeps -1 because none of its own items was the
  // final choice.
  EXPECT_EQ(engine->CreateIPopupMenu(&menu, &rect), &sub);
  EXPECT_EQ(sub.mChosenItemIdx, 1);
  EXPECT_EQ(menu.mChosenItemIdx, -1);

  ASSERT_EQ(MacWorld::PopupsShown().size(), 1u);
  const MacPopupShown& shown = MacWorld::PopupsShown()[0];
  // 5 pixels below the control at its left edge: content at (200, 100), offsets (10, 20).
  EXPECT_EQ(shown.fLeft, 10 + 200 + 30);
  // The control's bottom edge is 60 in the editor; adding the content's top 100, the offset 20 and
  // the gap 5 gives 185 on the screen. The left edge is 30 + 200 + 10 = 240.
  EXPECT_EQ(shown.fTop, 60 + 100 + 20 + 5);
  EXPECT_EQ(shown.fPopUpItem, 1);
  EXPECT_EQ(shown.fMenu.fAttributes, static_cast<MenuAttributes>(kMenuAttrCondenseSeparators));
  EXPECT_TRUE(shown.fMenu.fInMenuList);
  // The separator uses up a number although it shows none: "Beta" follows it as 03, not 02, so a
  // number is the item's position in the menu.
  EXPECT_EQ(Texts(shown.fMenu),
            (std::vector<std::string>{"01: Alpha", "", "03: Beta", "04: Title", "05: Gamma", "06: Sub"}));
  const std::vector<MacMenuItemShown>& items = shown.fMenu.fItems;
  EXPECT_EQ(items[0].fAttributes, static_cast<MenuItemAttributes>(kMenuItemAttrIgnoreMeta));
  EXPECT_EQ(items[1].fAttributes, static_cast<MenuItemAttributes>(kMenuItemAttrSeparator));
  EXPECT_EQ(items[2].fAttributes, static_cast<MenuItemAttributes>(kMenuItemAttrIgnoreMeta | kMenuItemAttrDisabled));
  EXPECT_EQ(items[3].fAttributes,
            static_cast<MenuItemAttributes>(kMenuItemAttrIgnoreMeta | kMenuItemAttrSectionHeader));
  EXPECT_FALSE(items[0].fChecked);
  EXPECT_TRUE(items[4].fChecked);
  ASSERT_EQ(items[5].fSubmenu.size(), 1u);
  // The submenu follows its own prefix style, one digit, and not the two digits of its parent.
  EXPECT_EQ(Texts(items[5].fSubmenu[0]), (std::vector<std::string>{"1: x-(1)", "2: y"}));
  EXPECT_TRUE(items[5].fSubmenu[0].fInMenuList);

  // Nothing outlives the popup: no menu in the list, none alive, no string.
  EXPECT_EQ(MacWorld::MenuListSize(), 0);
  // Taking a menu out of the menu list and releasing it are separate steps, so the list and the
  // live menus are counted separately, with the submenu included in both.
  EXPECT_EQ(MacWorld::LiveMenus(), 0);
  EXPECT_EQ(MacWorld::Counts().fCFStringsLive, 0);
}

TEST_F(CarbonPromptTest, EveryPrefixStyleNumbersFromOne) {
  // The prefix is the least number of digits. Style 0 shows no number, and style 1 still grows to
  // two digits at the tenth item instead of cutting it.
  struct Case {
    int fPrefix;
    const char* fFirst;
    const char* fTenth;
  };
  for (Case c : {Case{0, "A", "J"}, Case{1, "1: A", "10: J"}, Case{2, "01: A", "10: J"}, Case{3, "001: A", "010: J"}}) {
    SCOPED_TRACE(c.fPrefix);
    IPopupMenu menu;
    menu.mPrefix = c.fPrefix;
    // Ten items are the fewest that reach a two-digit number; "J" is the tenth and so has index 9.
    for (char t = 'A'; t <= 'J'; ++t) menu.AddItem(std::string(1, t).c_str());
    IRECT rect(0, 0, 10, 10);
    MacWorld::ScriptMenuChoice({c.fTenth});
    EXPECT_EQ(engine->CreateIPopupMenu(&menu, &rect), &menu);
    EXPECT_EQ(menu.mChosenItemIdx, 9);
    // Popups pile up over the passes of the loop, so the last one belongs to this case.
    const MacMenuShown& shown = MacWorld::PopupsShown().back().fMenu;
    EXPECT_EQ(shown.fItems.front().fText, c.fFirst);
  }
}

TEST_F(CarbonPromptTest, NoChoiceGivesNullAndNoMenuIsLeftBehind) {
  IPopupMenu sub;
  sub.AddItem("deep");
  IPopupMenu menu;
  menu.AddItem("one");
  menu.AddItem("more", &sub);
  IRECT rect(30, 40, 90, 60);

  // No choice has been scripted, which counts as the user dismissing the menu.
  EXPECT_EQ(engine->CreateIPopupMenu(&menu, &rect), nullptr) << "dismissed";
  // An answer that names a menu the menu list does not hold: nothing is chosen.
  MacWorld::ScriptMenuAnswer((1000 << 16) | 1);
  // A menu answer carries the menu's ID in its high 16 bits and the item, counted from 1, in the
  // low 16. This one means item 1 of menu 1000, so the engine has to cope with a lookup that finds
  // no menu.
  EXPECT_EQ(engine->CreateIPopupMenu(&menu, &rect), nullptr);
  EXPECT_EQ(menu.mChosenItemIdx, -1);
  EXPECT_EQ(sub.mChosenItemIdx, -1);
  EXPECT_EQ(MacWorld::LiveMenus(), 0);

  // A model without items shows nothing.
  IPopupMenu empty;
  EXPECT_EQ(engine->CreateIPopupMenu(&empty, &rect), nullptr);
  // The two popups are the dismissed one and the one with the unknown menu ID; the empty model
  // never got as far as being shown.
  EXPECT_EQ(MacWorld::PopupsShown().size(), 2u);
  // A menu that cannot be made shows nothing either.
  MacWorld::FailNextCarbonCall("CreateNewMenu");
  EXPECT_EQ(engine->CreateIPopupMenu(&menu, &rect), nullptr);
  EXPECT_EQ(MacWorld::PopupsShown().size(), 2u);
}

TEST_F(CarbonPromptTest, APressThatPopsUpAMenuGetsItsChoiceAndEndsItsGesture) {
  Probe* presets = Add("presets", IRECT(30, 40, 90, 60), kSwitch);
  presets->mChooseOnPress = true;
  presets->mMenu.AddItem("Load...");
  presets->mMenu.AddItem("Save...");
  MacWorld::ScriptMenuChoice({"Save..."});
  // The popup runs inside the press handler, so by the time this returns the choice is already
  // stored in mLastChoice.
  Down(50, 50);
  EXPECT_EQ(presets->mLastChoice, &presets->mMenu);
  EXPECT_EQ(presets->mMenu.mChosenItemIdx, 1);
  // The gesture on parameter 3 is closed although no Up was sent. Without that "end", the host
  // would go on treating the parameter as being held.
  EXPECT_EQ(plug->TakeLog(), (Log{"begin 3", "presets down 50,50 L", "end 3"}));
  EXPECT_EQ(MacWorld::PopupsShown().at(0).fTop, 60 + 100 + 20 + 5);
}

TEST_F(CarbonPromptTest, TheValuePopupOfAnEnumSetsTheChosenValue) {
  Prompting("mode", IRECT(30, 40, 90, 60), kMode);
  MacWorld::ScriptMenuChoice({"EBU"});
  Down(50, 50, 0, kEventMouseButtonSecondary);
  const MacMenuShown& shown = MacWorld::PopupsShown().at(0).fMenu;
  // The items are the parameter's display texts without numbers, so the chosen position is the
  // value: "EBU" is at index 2.
  EXPECT_EQ(Texts(shown), (std::vector<std::string>{"Peak", "RMS", "EBU"}));
  EXPECT_TRUE(shown.fItems[1].fChecked) << "the current value";
  EXPECT_DOUBLE_EQ(Param(kMode)->mValue, 2.0);
  // A secondary press sets both L and R. The change falls between "begin" and "end", so the host
  // sees it as part of one gesture.
  EXPECT_EQ(plug->TakeLog(), (Log{"begin 1", "mode down 50,50 L R", "inform 1", "change 1", "end 1"}));
}

TEST_F(CarbonPromptTest, ATypedValueOpensAFieldOverTheControlInItsTextStyle) {
  Probe* gain = Prompting("gain", IRECT(100, 100, 160, 130), kGain);
  Down(120, 110, 0, kEventMouseButtonSecondary);
  Up(120, 110);
  ControlRef field = TextField();
  ASSERT_NE(field, nullptr);
  HIRect frame;
  HIViewGetFrame(field, &frame);
  // The control spans 100 to 160 by 100 to 130, so its centre is (130, 115). Half of 40 x 16 taken
  // off gives (110, 107), in the pane's own coordinates and so without the window offsets.
  EXPECT_EQ(frame.origin.x, 110) << "40 x 16 around the control's centre";
  EXPECT_EQ(frame.origin.y, 107);
  EXPECT_EQ(frame.size.width, 40);
  EXPECT_EQ(frame.size.height, 16);
  char display[MAX_PARAM_DISPLAY_LEN];
  // The expected text is asked of the parameter itself, so the check holds whatever precision or
  // unit the display uses.
  Param(kGain)->GetDisplayForHost(Param(kGain)->mValue, false, display, false);
  EXPECT_EQ(MacWorld::EditText(field), display);
  const ControlEditTextSelectionRec selection = MacWorld::EditSelection(field);
  EXPECT_EQ(selection.selStart, 0);
  EXPECT_EQ(selection.selEnd, static_cast<SInt16>(strlen(display))) << "all of it selected";
  const ControlFontStyleRec font = MacWorld::EditFontStyle(field);
  EXPECT_EQ(font.flags, 0x45);
  EXPECT_EQ(MacWorld::FontFamilyName(font.font), "Verdana");
  EXPECT_EQ(font.size, gain->GetText()->mSize);
  EXPECT_EQ(font.just, teCenter);
  EXPECT_TRUE(MacWorld::EditSingleLine(field));
  EXPECT_TRUE(HIViewIsVisible(field));
  // Focus has two levels: the field within its window, and the window among all windows. Typed
  // keys need both to reach the field.
  ControlRef focus = nullptr;
  GetKeyboardFocus(window, &focus);
  EXPECT_EQ(focus, field);
  EXPECT_EQ(GetUserFocusWindow(), window);

  // A second entry does not open while one is.
  IRECT r(0, 0, 40, 16);
  engine->CreateTextEntry(gain, gain->GetText(), &r, "1", Param(kGain));
  EXPECT_EQ(MacWorld::Subviews(pane).size(), 1u);
}

TEST_F(CarbonPromptTest, TheFieldsJustificationAndFontFollowTheTextStyle) {
  Probe* control = Add("c", IRECT(100, 100, 160, 130));
  struct Case {
    int fAlign;
    SInt16 fJust;
  };
  // An alignment outside the three known ones, here 3, falls back to centred.
  for (Case c : {Case{0, teFlushDefault}, Case{1, teCenter}, Case{2, teFlushRight}, Case{3, teCenter}}) {
    SCOPED_TRACE(c.fAlign);
    IText style(15, nullptr, "Helvetica", 0, c.fAlign);
    IRECT r(100, 100, 140, 116);
    engine->CreateTextEntry(control, &style, &r, "", nullptr);
    const ControlFontStyleRec font = MacWorld::EditFontStyle(TextField());
    EXPECT_EQ(font.just, c.fJust);
    EXPECT_EQ(font.size, 15);
    EXPECT_EQ(MacWorld::FontFamilyName(font.font), "Helvetica");
    // Each pass must close its field, since the next entry would not open while this one is there.
    engine->ForceEndUserEdit();
  }
}

TEST_F(CarbonPromptTest, TypedCharactersAreFilteredByTheParametersKind) {
  Probe* control = Add("c", IRECT(100, 100, 160, 130));
  // No typed text comes near 20 characters, so whatever is missing afterwards was removed by the
  // filter and not by the length limit.
  control->SetTextEntryLength(20);
  // The filter judges characters one by one and not the number they form. "+-3" therefore passes
  // for a whole number, and "-1.5e3" loses only its "e" and becomes "-1.53".
  struct Case {
    int fParam;  // -1: the control takes the text
    const char* fTyped;
    const char* fKept;
  };
  // clang-format off
  const Case cases[] = {
    {kCount,  "1.5",    "15"},    // whole numbers: no full stop
    {kCount,  "+-3a",   "+-3"},
    {kMode,   "2 x",    "2"},
    {kSwitch, "1.",     "1"},
    {kGain,   "-1.5e3", "-1.53"},
    {-1,      "a.b c",  "a.b c"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fTyped);
    ControlRef field = Entry(control, c.fParam >= 0 ? Param(c.fParam) : nullptr);
    ASSERT_NE(field, nullptr);
    MacWorld::TypeText(window, c.fTyped);
    EXPECT_EQ(MacWorld::EditText(field), c.fKept);
    engine->ForceEndUserEdit();
  }
}

TEST_F(CarbonPromptTest, TheLengthLimitCountsTheWholeText) {
  Probe* control = Add("c", IRECT(100, 100, 160, 130), kCount);
  ControlRef field = Entry(control, Param(kCount), "1234567");
  MacWorld::TypeText(window, "8");
  // The 8 would replace the selected text and leave one character, but the limit is checked
  // against the length before the key, so it is refused.
  EXPECT_EQ(MacWorld::EditText(field), "1234567") << "the default limit of 7, also with the text selected";
  MacWorld::TypeText(window, "\b");  // the field deletes the selection
  // The field is empty now, so the first seven digits go in and the eighth is refused.
  MacWorld::TypeText(window, "12345678");
  EXPECT_EQ(MacWorld::EditText(field), "1234567");
  MacWorld::SendRawKey(window, 123, 0x1C);  // arrows still move the caret
  // The left arrow put the caret between 6 and 7, so the backspace removes the 6 and leaves
  // "123457". Control keys must pass even when the text is at its limit.
  MacWorld::TypeText(window, "\b");
  EXPECT_EQ(MacWorld::EditText(field), "123457");
  engine->ForceEndUserEdit();

  control->SetTextEntryLength(3);
  field = Entry(control, Param(kCount));
  MacWorld::TypeText(window, "12345");
  EXPECT_EQ(MacWorld::EditText(field), "123");
  MacWorld::SendRawKey(window, 0, '4', 0, true);  // a repeat counts the same
  EXPECT_EQ(MacWorld::EditText(field), "123");
  engine->ForceEndUserEdit();
}

TEST_F(CarbonPromptTest, ReturnOrEnterTakesTheTypedValue) {
  Probe* gain = Prompting("gain", IRECT(100, 100, 160, 130), kGain);
  Add("keys", IRECT(300, 100, 360, 130));
  for (char confirm : {char(13), char(3)}) {
    SCOPED_TRACE(int(confirm));
    Down(120, 110, 0, kEventMouseButtonSecondary);
    Up(120, 110);
    ControlRef field = TextField();
    ASSERT_NE(field, nullptr);
    // Taking the log also empties it, so the checks below see only what happens while the field is
    // open.
    plug->TakeLog();
    Move(310, 110);
    // The whole text is selected when the field opens, so typing replaces the displayed value
    // instead of adding to it.
    MacWorld::TypeText(window, "-3.5");
    Drag(320, 110);
    EXPECT_TRUE(plug->TakeLog().empty()) << "keys and drags go nowhere while the field is open";
    const int cursorSets = MacWorld::ThemeCursorSets();
    MacWorld::SendRawKey(window, confirm == 13 ? 36 : 76, confirm);
    EXPECT_DOUBLE_EQ(Param(kGain)->mValue, -3.5);
    // The commit reports the change without "begin" or "end": the gesture of the press that opened
    // the field is already over.
    EXPECT_EQ(plug->TakeLog(), (Log{"inform 0", "change 0"}));
    EXPECT_EQ(TextField(), nullptr);
    EXPECT_FALSE(MacWorld::ControlExists(field)) << "the field is not left behind";
    EXPECT_EQ(MacWorld::NeedsDisplay(pane).size.width, 616) << "the pane is drawn again";
    EXPECT_EQ(MacWorld::ThemeCursorSets(), cursorSets + 1);
    EXPECT_EQ(MacWorld::CurrentThemeCursor(), static_cast<ThemeCursor>(kThemeArrowCursor));
    EXPECT_EQ(GetUserFocusWindow(), nullptr) << "back to the system's choice";
    // Both the parameter and the control go back to 6.0. Otherwise the second pass would start at
    // -3.5 and could not tell a committed value from an old one.
    Param(kGain)->mValue = 6.0;
    gain->SetValueFromPlug(Param(kGain)->GetNormalized());
  }
}

TEST_F(CarbonPromptTest, AClickElsewhereTakesTheTextAndAClickInTheFieldStaysThere) {
  Prompting("count", IRECT(100, 100, 160, 130), kCount);
  Add("other", IRECT(300, 100, 360, 130));
  Down(120, 110, 0, kEventMouseButtonSecondary);
  Up(120, 110);
  ControlRef field = TextField();
  MacWorld::TypeText(window, "42");
  plug->TakeLog();

  // Where the field is shown: the pane lies at the content's corner.
  EXPECT_EQ(MacWorld::SendMouseDown(window, 115, 110), noErr) << "the field took the click";
  // The click went to content point (115, 110) directly, without the offsets that Down adds. That
  // lies inside the field, which covers 110 to 150 by 107 to 123.
  EXPECT_EQ(MacWorld::EditClicks(field), 1);
  EXPECT_EQ(TextField(), field);
  EXPECT_TRUE(plug->TakeLog().empty());

  Down(310, 110);
  EXPECT_DOUBLE_EQ(Param(kCount)->mValue, 42.0);
  EXPECT_EQ(TextField(), nullptr);
  // The text is committed before the press is passed on, so the clicked control already meets the
  // new value.
  EXPECT_EQ(plug->TakeLog(), (Log{"inform 2", "change 2", "other down 310,110 L"}));
}

TEST_F(CarbonPromptTest, TheWheelDeactivationAndTheEngineDropTheText) {
  Prompting("count", IRECT(100, 100, 160, 130), kCount);
  struct Drop {
    const char* fHow;
    int fCase;
  };
  for (Drop d : {Drop{"wheel", 0}, Drop{"deactivation", 1}, Drop{"engine", 2}}) {
    SCOPED_TRACE(d.fHow);
    Down(120, 110, 0, kEventMouseButtonSecondary);
    Up(120, 110);
    ASSERT_NE(TextField(), nullptr);
    MacWorld::TypeText(window, "42");
    plug->TakeLog();
    if (d.fCase == 0) {
      EXPECT_EQ(Wheel(120, 110, 1), noErr);
      // Reading the log here also clears it, so the check at the end of the loop covers just what
      // dropping the text reports.
      EXPECT_EQ(plug->TakeLog(), Log{"count wheel 120,110 1"}) << "the wheel goes on to the control";
    } else if (d.fCase == 1) {
      // The event is reported as not handled, so other handlers of the window still get to see the
      // deactivation.
      EXPECT_EQ(MacWorld::SendWindowDeactivated(window), eventNotHandledErr);
    } else {
      engine->ForceEndUserEdit();
    }
    EXPECT_EQ(TextField(), nullptr);
    EXPECT_DOUBLE_EQ(Param(kCount)->mValue, 3.0) << "the value stays";
    // Dropping is silent: neither "inform" nor "change" reaches the plug-in, unlike a commit by
    // Return or by a click elsewhere.
    EXPECT_TRUE(plug->TakeLog().empty());
  }
}

TEST_F(CarbonPromptTest, TheControlItselfTakesTheTextWithoutAParameter) {
  Probe* control = Add("c", IRECT(100, 100, 160, 130));
  ControlRef field = Entry(control, nullptr, "abc");
  ASSERT_NE(field, nullptr);
  // "abc" opens selected. The arrow collapses the selection to its end, so "d" is appended;
  // without it, "d" would replace the text.
  MacWorld::SendRawKey(window, 124, 0x1D);  // right arrow: to the end
  MacWorld::TypeText(window, "d\r");
  EXPECT_EQ(plug->TakeLog(), Log{"c text abcd"});
}

TEST_F(CarbonPromptTest, EndingWithoutAFieldResetsOnlyTheCursorAndTheFocus) {
  // There is no text to commit or drop here, but the arrow cursor and the focus are set all the
  // same, so callers need not check for an open field first.
  engine->ForceEndUserEdit();
  EXPECT_EQ(MacWorld::ThemeCursorSets(), 1);
  EXPECT_EQ(GetUserFocusWindow(), nullptr);

  // A window that is not composited opens no field; ending touches nothing there either.
  engine->CloseWindow();
  Open(false);
  Probe* control = Add("c", IRECT(100, 100, 160, 130), kCount);
  EXPECT_EQ(Entry(control, Param(kCount), "5"), nullptr);
  engine->ForceEndUserEdit();
  EXPECT_EQ(MacWorld::ThemeCursorSets(), 2);
}

TEST_F(CarbonPromptTest, FailuresLeaveTheValueAsItWas) {
  Probe* control = Prompting("count", IRECT(100, 100, 160, 130), kCount);
  MacWorld::FailNextCarbonCall("CreateEditUnicodeTextControl");
  Down(120, 110, 0, kEventMouseButtonSecondary);
  Up(120, 110);
  // The failed creation must not leave the entry marked as open, or the next one on this control
  // would be turned away.
  EXPECT_EQ(TextField(), nullptr);

  // A text that cannot be read is not handed on; the entry closes anyway.
  ControlRef field = Entry(control, Param(kCount));
  MacWorld::TypeText(window, "9");
  plug->TakeLog();
  // The failure is armed after the 9 has been typed, so that it hits the reading of the text at
  // the commit and not anything done for the earlier key.
  MacWorld::FailNextCarbonCall("GetControlData");
  MacWorld::TypeText(window, "\r");
  EXPECT_DOUBLE_EQ(Param(kCount)->mValue, 3.0);
  EXPECT_TRUE(plug->TakeLog().empty());
  EXPECT_FALSE(MacWorld::ControlExists(field));
}

TEST_F(CarbonPromptTest, ATextThatClosesTheViewEndsTheEntryThere) {
  Probe* control = Add("c", IRECT(100, 100, 160, 130));
  control->mCloseOnText = true;
  ControlRef field = Entry(control, nullptr, "x");
  // The view closes from within TextFromTextEntry, in the middle of the commit. Once that callback
  // returns, the engine must not touch the field or the view again.
  MacWorld::TypeText(window, "\r");
  EXPECT_EQ(plug->TakeLog(), Log{"c text x"});
  EXPECT_FALSE(engine->WindowIsOpen());
  EXPECT_FALSE(MacWorld::ControlExists(field)) << "the closing view took its field away";
}

TEST_F(CarbonPromptTest, AnAnswerNamingAMenuOutsideThisPopupChoosesNothing) {
  IPopupMenu sub;
  sub.AddItem("deep");
  IPopupMenu menu;
  menu.AddItem("one");
  menu.AddItem("more", &sub);
  IRECT rect(30, 40, 90, 60);
  // Menus of someone else in the menu list: one whose reference is another model, one whose
  // reference is a few bytes of memory.
  IPopupMenu other;
  other.AddItem("theirs");
  // Four bytes are less than a menu model takes, so following this reference as if it were one
  // would read or write past the allocation.
  std::unique_ptr<char[]> bytes(new char[4]());
  const URefCon refCons[] = {reinterpret_cast<URefCon>(&other), reinterpret_cast<URefCon>(bytes.get())};
  for (URefCon refCon : refCons) {
    MenuRef foreign = nullptr;
    const MenuID id = UniqueID('MENU');
    // This menu really is in the menu list, so looking it up by ID succeeds, unlike the made-up ID
    // 1000 above. The engine has to recognise its own menus before it follows a reference.
    ASSERT_EQ(CreateNewMenu(id, 0, &foreign), noErr);
    CFStringRef text = CFStringCreateWithCString(nullptr, "theirs", kCFStringEncodingUTF8);
    AppendMenuItemTextWithCFString(foreign, text, 0, 0, nullptr);
    CFRelease(text);
    // Item 0 puts the reference on the menu itself and not on one of its items.
    SetMenuItemRefCon(foreign, 0, refCon);
    InsertMenu(foreign, kInsertHierarchicalMenu);

    MacWorld::ScriptMenuAnswer((id << 16) | 1);
    EXPECT_EQ(engine->CreateIPopupMenu(&menu, &rect), nullptr);
    EXPECT_EQ(menu.mChosenItemIdx, -1);
    EXPECT_EQ(sub.mChosenItemIdx, -1);
    EXPECT_EQ(other.mChosenItemIdx, -1) << "nothing written through the foreign reference";

    // The menu leaves the list first, and then the reference from CreateNewMenu is given up; both
    // are needed for the count of live menus to reach zero.
    DeleteMenu(id);
    ReleaseMenu(foreign);
  }
  EXPECT_EQ(MacWorld::LiveMenus(), 0);
}

TEST_F(CarbonPromptTest, TextsThatAreNotUTF8ShowEmptyInTheMenuTheFieldAndTheHelpTag) {
  // The bytes 0xff and 0xfe never occur in UTF-8. One bad byte makes the whole text unusable, so
  // the readable "Gain " is not shown either.
  const char* const kNotUTF8 = "Gain \xff\xfe";
  // The item keeps its place: the items after it keep their numbers and their check marks.
  IPopupMenu menu;
  menu.mPrefix = 1;
  menu.AddItem("Peak");
  menu.AddItem(kNotUTF8);
  menu.AddItem("EBU", -1, IPopupMenuItem::ITEM_CHECKED);
  IRECT rect(30, 40, 90, 60);
  MacWorld::ScriptMenuChoice({"3: EBU"});
  EXPECT_EQ(engine->CreateIPopupMenu(&menu, &rect), &menu);
  EXPECT_EQ(menu.mChosenItemIdx, 2);
  const MacMenuShown& shown = MacWorld::PopupsShown().back().fMenu;
  // The number is part of the item's text, so the bad item loses its "2: " as well, yet it still
  // takes a place and "EBU" stays at 3.
  EXPECT_EQ(Texts(shown), (std::vector<std::string>{"1: Peak", "", "3: EBU"}));
  EXPECT_TRUE(shown.fItems.at(2).fChecked);

  // The field opens empty; a font name that is not UTF-8 names no family.
  Probe* control = Add("c", IRECT(100, 100, 160, 130));
  std::strcpy(control->GetText()->mFont, "Verdana\xc0");
  ControlRef field = Entry(control, nullptr, kNotUTF8);
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(MacWorld::EditText(field), "");
  EXPECT_EQ(MacWorld::EditFontStyle(field).font, 0);
  // The emptied field still works as usual: what is typed is committed to the control.
  MacWorld::TypeText(window, "Loud\r");
  EXPECT_EQ(plug->TakeLog(), Log{"c text Loud"});

  // The help tag shows, empty.
  engine->mEnableTooltips = true;
  engine->mHandleMouseOver = true;
  Add("tip", IRECT(300, 100, 400, 150))->SetTooltip(kNotUTF8);
  Move(350, 120);
  // At 30 frames per second, 45 rounds stand for 1.5 seconds of the mouse resting on the control,
  // by which time the tag is up.
  MacWorld::FireTimers(45);
  EXPECT_EQ(MacWorld::HelpTagsDisplayed(), 1);
  EXPECT_EQ(MacWorld::HelpTag().fText, "");
  EXPECT_EQ(MacWorld::Counts().fCFStringsLive, 0);
}

TEST_F(CarbonPromptTest, FrameTicksGoOnWhileAPopupIsUpAndOneThatClosesTheViewLeavesItsChoice) {
  Probe* presets = Add("presets", IRECT(30, 40, 90, 60), kSwitch, IColor(255, 80, 80, 80));
  presets->mChooseOnPress = true;
  presets->mMenu.AddItem("Load...");
  presets->mMenu.AddItem("Save...");
  // While a popup is up, the timers now fire for two rounds, as they do in a real menu's modal
  // loop.
  MacWorld::SetModalTimerRounds(2);

  // A tick while the menu is up marks the dirty control.
  presets->SetDirty(false);
  MacWorld::ScriptMenuChoice({"Load..."});
  Down(50, 50);
  // Both ticks came from inside the popup, as no timer has been fired outside it.
  EXPECT_EQ(MacWorld::Timers().at(0).fFired, 2);
  EXPECT_GT(MacWorld::NeedsDisplay(pane).size.width, 0);
  Up(50, 50);
  plug->TakeLog();

  // The GUI scale changes in a tick while the menu is up: the view closes (and the host opens
  // a new one) under the popup, and the choice still reaches the control.
  plug->mReopenIn = window;
  plug->mReopenX = offsetX;
  plug->mReopenY = offsetY;
  // OnGUIIdle takes this in the first tick and clears it before resizing, so the second round does
  // not resize again. The size becomes 616 * 2 by 352 * 2, or 1232 x 704.
  plug->mResizeTo = 2;
  MacWorld::ScriptMenuChoice({"Save..."});
  Down(50, 50);
  // The controls are kept across the resize (the 1 at the end of the log line), so the probe and
  // its menu model are still alive when the popup returns into a view that has been replaced.
  EXPECT_EQ(presets->mLastChoice, &presets->mMenu);
  EXPECT_EQ(presets->mMenu.mChosenItemIdx, 1);
  EXPECT_EQ(plug->TakeLog(), (Log{"begin 3", "presets down 50,50 L", "resize 1232x704 1", "end 3"}));
  ASSERT_TRUE(engine->WindowIsOpen());
  EXPECT_EQ(MacWorld::Timers().size(), 1u) << "the closed view's timer is gone";
  EXPECT_EQ(MacWorld::MenuListSize(), 0);
  EXPECT_EQ(MacWorld::LiveMenus(), 0);
  MacWorld::SetModalTimerRounds(0);
  // The reopened view must go on ticking normally, with nothing left over from the closed one.
  MacWorld::FireTimers(2);
}
