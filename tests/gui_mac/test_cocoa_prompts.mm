// The Cocoa view's popup menus and text field: menus numbered and flagged from the model and
// answered with the (sub)menu's model through the receiver, the formatter's filter, and typed
// values taken, dropped or refused.
#include <algorithm>
#include <string>
#include <vector>

#include "cocoa_view_support.h"

namespace {

using Log = std::vector<std::string>;

std::string Text(NSString* s) { return s ? [s UTF8String] : "(nil)"; }

}  // namespace

TEST_F(CocoaEditorTest, PopupMenusAreNumberedAndFlaggedAndAnswerWithTheMenuChosenIn) {
  Open();
  Probe* meter = Add("meter", IRECT(100, 50, 200, 70));
  meter->mChooseOnPress = true;
  IPopupMenu& menu = meter->mMenu;
  menu.SetPrefix(2);
  menu.AddItem("Peak");
  menu.AddItem("RMS", -1, IPopupMenuItem::ITEM_CHECKED);
  menu.AddSeparator();
  menu.AddItem("EBU", -1, IPopupMenuItem::ITEM_DISABLED);
  menu.AddItem("Presets", -1, IPopupMenuItem::ITEM_TITLE);
  IPopupMenu more;
  more.AddItem("K-20");
  more.AddItem("K-14");
  menu.AddItem("More", &more);

  MacWorld::ScriptContextMenuChoice({"02: RMS"});
  Send(NSLeftMouseDown, 150, 60);
  EXPECT_EQ(meter->mLastChoice, &menu);
  EXPECT_EQ(menu.GetChosenItemIdx(), 1);
  MacWorld::ScriptContextMenuChoice({"06: More", "K-14"});
  Send(NSLeftMouseDown, 150, 60);
  EXPECT_EQ(meter->mLastChoice, &more) << "the submenu's own model";
  EXPECT_EQ(more.GetChosenItemIdx(), 1);
  Send(NSLeftMouseDown, 150, 60);  // dismissed
  EXPECT_EQ(meter->mLastChoice, nullptr);
  EXPECT_TRUE(MacWorld::ContextMenuScriptErrors().empty());

  ASSERT_EQ(MacWorld::ContextMenusShown().size(), 3u);
  const MacContextMenuShown& shown = MacWorld::ContextMenusShown()[0];
  EXPECT_FALSE(shown.fAutoenablesItems);
  ASSERT_EQ(shown.fItems.size(), 6u);
  EXPECT_EQ(shown.fItems[0].fTitle, "01: Peak");
  EXPECT_EQ(shown.fItems[0].fState, NSOffState);
  EXPECT_TRUE(shown.fItems[0].fHasAction);
  EXPECT_EQ(shown.fItems[1].fState, NSOnState);
  EXPECT_TRUE(shown.fItems[2].fSeparator);
  EXPECT_EQ(shown.fItems[3].fTitle, "04: EBU");
  EXPECT_FALSE(shown.fItems[3].fEnabled);
  EXPECT_EQ(shown.fItems[4].fIndentation, 1) << "a title item is indented";
  EXPECT_TRUE(shown.fItems[4].fEnabled);
  EXPECT_FALSE(shown.fItems[5].fHasAction) << "the submenu's item";
  ASSERT_EQ(shown.fItems[5].fSubmenu.size(), 2u);
  EXPECT_EQ(shown.fItems[5].fSubmenu[0].fTitle, "K-20") << "numbered by its own model";
  // An application event 4 points below the control's bottom edge, in the window.
  EXPECT_EQ(shown.fEventType, static_cast<NSEventType>(NSApplicationDefined));
  EXPECT_DOUBLE_EQ(shown.fLocation.x, 100.0);
  EXPECT_DOUBLE_EQ(shown.fLocation.y, 352.0 - 70.0 - 1.0 - 4.0);
  EXPECT_EQ(shown.fModifierFlags, 15u);
  EXPECT_DOUBLE_EQ(shown.fTimestamp, 0.0);
  EXPECT_EQ(shown.fWindowNumber, [window windowNumber]);
  EXPECT_EQ(shown.fSubtype, 0);
  EXPECT_NE(shown.fView, static_cast<NSView*>(view)) << "the receiver takes the menu";
}

TEST_F(CocoaEditorTest, ThePopupsPlaceIsInWindowPointsOnEveryScreen) {
  Open();
  IPopupMenu menu;
  menu.AddItem("Peak");
  IRECT rect(100, 50, 200, 70);
  struct Case {
    double fScale;
    int32_t fSystem;
  };
  for (const Case& c : {Case{1.0, 0x1085}, Case{2.0, 0x1085}, Case{2.0, 0x1068}}) {
    MacWorld::SetBackingScaleFactor(c.fScale);
    MacWorld::SetSystemVersion(c.fSystem);
    EXPECT_EQ(engine->CreateIPopupMenu(&menu, &rect), nullptr);
    const NSPoint at = MacWorld::ContextMenusShown().back().fLocation;
    EXPECT_DOUBLE_EQ(at.x, 100.0) << c.fScale << " " << std::hex << c.fSystem;
    EXPECT_DOUBLE_EQ(at.y, 277.0) << c.fScale << " " << std::hex << c.fSystem;
  }
}

TEST_F(CocoaEditorTest, AChosenDisplayTextReachesTheParameter) {
  Open();
  Probe* mode = Add("mode", IRECT(100, 50, 200, 70), kMode);
  IRECT rect = *mode->GetRECT();
  MacWorld::ScriptContextMenuChoice({"EBU"});
  engine->PromptUserInput(mode, plug->GetParam(kMode), &rect);
  EXPECT_DOUBLE_EQ(plug->GetParam(kMode)->mValue, 2.0);
  const std::vector<MacMenuItemOffered>& items = MacWorld::ContextMenusShown().back().fItems;
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[1].fState, NSOnState) << "the current value is checked";
}

TEST_F(CocoaEditorTest, TheFormatterTakesTextsByCharacterSetLengthAndValue) {
  CocoaFormatter_vVexlora3_rtas* f = [[[CocoaFormatter_vVexlora3_rtas alloc] init] autorelease];
  struct Case {
    const char* fSet;  // nullptr: no filter
    int fLength;
    int fValue;
    const char* fText;
    bool fValid;
  };
  // clang-format off
  const Case cases[] = {
    {"0123456789.-+", 7, 0,   "-12.5",    true},
    {"0123456789.-+", 7, 0,   "1e5",      false},   // no exponent
    {"0123456789.-+", 7, 0,   "1234567",  true},
    {"0123456789.-+", 7, 0,   "12345678", false},   // one past the length
    {"0123456789.-+", 0, 0,   "12345678", true},    // no limit
    {"0123456789-+",  7, 0,   "1.5",      false},
    {"0123456789-+",  7, 100, "100",      true},
    {"0123456789-+",  7, 100, "101",      false},
    {"",              7, 0,   "1",        false},   // a kind that takes no characters
    {"",              7, 0,   "",         true},
    {nullptr,         0, 0,   "any text", true},
  };
  // clang-format on
  for (const Case& c : cases) {
    [f setAcceptableCharacterSet:c.fSet ? [NSCharacterSet characterSetWithCharactersInString:ToNSString(c.fSet)] : nil];
    [f setMaximumLength:c.fLength];
    [f setMaximumValue:c.fValue];
    NSString* untouched = @"untouched";
    NSString* error = @"untouched";
    EXPECT_EQ([f isPartialStringValid:ToNSString(c.fText) newEditingString:&untouched errorDescription:&error] == YES,
              c.fValid)
        << (c.fSet ? c.fSet : "(none)") << " " << c.fLength << " " << c.fValue << " \"" << c.fText << "\"";
    EXPECT_EQ(Text(untouched), "untouched");
    EXPECT_EQ(Text(error), "untouched");
  }

  id object = nil;
  EXPECT_TRUE([f getObjectValue:&object forString:@"-1.5" errorDescription:nullptr]);
  EXPECT_EQ(Text(object), "-1.5");
  EXPECT_NE(object, static_cast<id>(@"-1.5")) << "a string of its own";
  EXPECT_TRUE([f getObjectValue:nullptr forString:@"x" errorDescription:nullptr]);
  EXPECT_EQ(Text([f stringForObjectValue:@"3"]), "3");
  EXPECT_EQ([f stringForObjectValue:[NSCharacterSet characterSetWithCharactersInString:@"3"]], nil);
}

TEST_F(CocoaEditorTest, TheTextFieldTakesTheStylesFontAlignmentAndColours) {
  Open();
  Probe* gain = Add("gain", IRECT(100, 50, 200, 70), kGain);
  IRECT rect(130, 52, 170, 68);
  IText style(12);
  style.mTextEntryBGColor = IColor(255, 255, 255, 0);
  style.mTextEntryFGColor = IColor(128, 0, 51, 255);
  engine->CreateTextEntry(gain, &style, &rect, "6.0", plug->GetParam(kGain));
  NSTextField* field = TextField();
  ASSERT_NE(field, nil);
  EXPECT_EQ([field superview], view);
  EXPECT_DOUBLE_EQ([field frame].origin.y, 352.0 - 68.0 - 1.0);
  EXPECT_DOUBLE_EQ([field frame].size.width, 41.0);
  EXPECT_EQ(Text([[field font] fontName]), "Verdana");
  EXPECT_DOUBLE_EQ([[field font] pointSize], 10.0) << "nine tenths of 12, whole points";
  EXPECT_EQ([field alignment], static_cast<NSTextAlignment>(NSCenterTextAlignment));
  EXPECT_DOUBLE_EQ([[field textColor] alphaComponent], 128.0 / 255.0);
  EXPECT_DOUBLE_EQ([[field textColor] greenComponent], 51.0 / 255.0);
  EXPECT_DOUBLE_EQ([[field backgroundColor] blueComponent], 0.0);
  EXPECT_NE([field formatter], nil);
  EXPECT_EQ([[field cell] lineBreakMode], static_cast<NSLineBreakMode>(NSLineBreakByTruncatingTail));
  EXPECT_FALSE([field allowsEditingTextAttributes]);
  EXPECT_FALSE([field isBordered]);
  EXPECT_EQ([field focusRingType], static_cast<NSFocusRingType>(NSFocusRingTypeNone));
  EXPECT_EQ([field delegate], view);
  EXPECT_EQ(Text([field stringValue]), "6.0");
  EXPECT_EQ([window firstResponder], field);
  EXPECT_EQ(view->mEdControl, gain);
  EXPECT_EQ(view->mEdParam, plug->GetParam(kGain));
  engine->CreateTextEntry(gain, &style, &rect, "7.0", plug->GetParam(kGain));
  EXPECT_EQ(TextField(), field) << "one at a time";
  engine->ForceEndUserEdit();
  EXPECT_EQ(TextField(), nil);
  EXPECT_EQ([window firstResponder], view);

  struct Case {
    int fSize;
    int fAlign;
    double fPoints;
    NSTextAlignment fAlignment;
  };
  const NSTextAlignment standard = [[[[NSTextField alloc] initWithFrame:NSMakeRect(0, 0, 1, 1)] autorelease] alignment];
  for (const Case& c :
       {Case{13, 0, 11.0, NSLeftTextAlignment}, Case{10, 2, 9.0, NSRightTextAlignment}, Case{20, 3, 18.0, standard}}) {
    IText text(c.fSize);
    text.mAlign = c.fAlign;
    engine->CreateTextEntry(gain, &text, &rect, "", nullptr);
    ASSERT_NE(TextField(), nil);
    EXPECT_DOUBLE_EQ([[TextField() font] pointSize], c.fPoints) << c.fSize;
    EXPECT_EQ([TextField() alignment], c.fAlignment) << c.fAlign;
    EXPECT_EQ([TextField() formatter], nil) << "no parameter: no filter";
    engine->ForceEndUserEdit();
  }
  EXPECT_EQ(plug->TakeLog(), Log{}) << "forced ends take no text";
}

TEST_F(CocoaEditorTest, ATypedValueIsFilteredByItsKindAndTakenByReturn) {
  Open();
  Probe* gain = Add("gain", IRECT(100, 50, 200, 70), kGain);
  Probe* count = Add("count", IRECT(100, 100, 200, 120), kCount);
  IRECT rect(130, 52, 170, 68);

  engine->CreateTextEntry(gain, gain->GetText(), &rect, "6.0", plug->GetParam(kGain));
  MacWorld::TypeKeys("-1.5e");
  EXPECT_EQ(Text([TextField() stringValue]), "-1.5") << "no exponent can be typed";
  EXPECT_EQ(MacWorld::EditsRefused(), 1);
  // While the field is open keys and drags do not reach the engine.
  Send(NSLeftMouseDragged, 10, 10);
  MacWorld::TypeKeys("\r");
  EXPECT_EQ(TextField(), nil);
  EXPECT_EQ([window firstResponder], view);
  EXPECT_DOUBLE_EQ(plug->GetParam(kGain)->mValue, -1.5);
  const Log log = plug->TakeLog();
  EXPECT_NE(std::find(log.begin(), log.end(), "change 0"), log.end());
  EXPECT_EQ(std::find_if(log.begin(), log.end(),
                         [](const std::string& s) {
                           return s.find("key") != std::string::npos || s.find("drag") != std::string::npos;
                         }),
            log.end());

  engine->CreateTextEntry(count, count->GetText(), &rect, "3", plug->GetParam(kCount));
  MacWorld::TypeKeys("1.5");
  EXPECT_EQ(Text([TextField() stringValue]), "15") << "an integer takes no full stop";
  MacWorld::TypeKeys("\x7f\x7f"
                     "12345678");
  EXPECT_EQ(Text([TextField() stringValue]), "1234567") << "the eighth character is refused";
  MacWorld::TypeKeys("\x7f\x7f\x7f\x7f\x7f\x7f"
                     "4");
  // A click on the editor takes the text too.
  Send(NSLeftMouseDown, 300, 300);
  EXPECT_EQ(TextField(), nil);
  EXPECT_DOUBLE_EQ(plug->GetParam(kCount)->mValue, 14.0);
}

TEST_F(CocoaEditorTest, ATextWithoutAParameterGoesToTheControlAndTheWheelDropsAnOpenOne) {
  Open();
  Probe* name = Add("name", IRECT(100, 50, 200, 70));
  IRECT rect(100, 50, 200, 70);
  engine->CreateTextEntry(name, name->GetText(), &rect, "Init", nullptr);
  MacWorld::TypeKeys("Loud.fxp\r");
  EXPECT_EQ(plug->TakeLog(), Log{"name text Loud.fxp"});

  engine->CreateTextEntry(name, name->GetText(), &rect, "Init", nullptr);
  MacWorld::TypeKeys("Quiet");
  MacWorld::SendEvent(MacWorld::ScrollEvent(window, At(150, 60), 0.0, 1.0));
  EXPECT_EQ(TextField(), nil);
  EXPECT_EQ(plug->TakeLog(), Log{"name wheel 150,60 1"}) << "the text is dropped";

  // Leaving the editor drops it too.
  engine->CreateTextEntry(name, name->GetText(), &rect, "Init", nullptr);
  NSTextField* field = [[TextField() retain] autorelease];
  MacWorld::TypeKeys("Gone");
  [view removeFromSuperview];
  EXPECT_EQ([field superview], nil);
  EXPECT_EQ([field delegate], nil);
  EXPECT_EQ(plug->TakeLog(), Log{});
  EXPECT_FALSE(engine->WindowIsOpen());
}

TEST_F(CocoaEditorTest, ATypedTextThatClosesTheEditorEndsTheEntryOnAViewThatIsStillThere) {
  const int views = MacWorld::LiveViews();
  Open();
  Probe* name = Add("name", IRECT(100, 50, 200, 70));
  name->mCloseOnText = true;
  IRECT rect(100, 50, 200, 70);
  engine->CreateTextEntry(name, name->GetText(), &rect, "Init", nullptr);
  MacWorld::TypeKeys("Loud\r");
  EXPECT_EQ(plug->TakeLog(), Log{"name text Loud"});
  EXPECT_FALSE(engine->WindowIsOpen());
  EXPECT_EQ([[[window contentView] subviews] count], 0u);
  EXPECT_EQ(MacWorld::LiveViews(), views) << "the view and its field went once the entry had ended";
}
