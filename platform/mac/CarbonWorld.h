#pragma once
// The Carbon side of the window world (MacWorld.h): what tests do in place of the user and the
// system's event loop (send mouse, wheel, key and window events, fire the event-loop timers,
// redraw windows, answer popup menus) and what they read back (window pixels, invalidated
// areas, help tags, menus shown, text fields, focus, cursor). MacWorld::Reset empties it too.
// Plain C++.
#include <string>
#include <vector>

#include "Carbon/Carbon.h"
#include "MacWorld.h"

// A menu as it was shown, with its submenus.
struct MacMenuShown;
struct MacMenuItemShown {
  std::string fText;
  MenuItemAttributes fAttributes;
  bool fChecked;
  std::vector<MacMenuShown> fSubmenu;  // empty, or the one submenu
};
struct MacMenuShown {
  MenuID fID;
  MenuAttributes fAttributes;
  bool fInMenuList;
  std::vector<MacMenuItemShown> fItems;
};

// A popup: where its top-left corner was asked to be (global coordinates) and what it showed.
struct MacPopupShown {
  short fTop;
  short fLeft;
  short fPopUpItem;
  MacMenuShown fMenu;
};

// The help tag on the screen, or the last one shown.
struct MacHelpTag {
  bool fShown;
  SInt32 fVersion;
  Rect fHotRect;
  HMTagDisplaySide fSide;
  HMContentType fContent[2];
  std::string fText;  // of a 'cfsl' first content
};

// An event-loop timer as it was installed.
struct MacTimerInstalled {
  EventLoopTimerRef fTimer;
  EventTimerInterval fDelay;
  EventTimerInterval fInterval;
  int fFired;
};

namespace MacWorld {

// Windows. The title bar's height (22 for a document window, 0 for a plain one when made) and
// the device scale of the content's pixels (1.0 when made) can be changed; the pixels are
// those of the content region, made anew (black) when the scale or the content's size changes.
void SetTitleBarHeight(WindowRef window, int height);
void SetWindowDeviceScale(WindowRef window, double scale);
// Null for a window that is not there.
const MacWindowPixels* WindowPixels(WindowRef window);

// Mouse events go to the window, at a location relative to the content's top-left corner (the
// event carries it relative to the title bar's, as the system does); keys go to the window's
// keyboard focus, or the window when nothing has it. Each returns the answer of the handlers.
OSStatus SendMouseDown(WindowRef window, double x, double y, UInt32 modifiers = 0,
                       EventMouseButton button = kEventMouseButtonPrimary, UInt32 clickCount = 1);
OSStatus SendMouseUp(WindowRef window, double x, double y, UInt32 modifiers = 0,
                     EventMouseButton button = kEventMouseButtonPrimary);
OSStatus SendMouseMoved(WindowRef window, double x, double y, UInt32 modifiers = 0);
OSStatus SendMouseDragged(WindowRef window, double x, double y, UInt32 modifiers = 0,
                          EventMouseButton button = kEventMouseButtonPrimary);
OSStatus SendMouseWheel(WindowRef window, double x, double y, SInt32 delta,
                        EventMouseWheelAxis axis = kEventMouseWheelAxisY, UInt32 modifiers = 0);
OSStatus SendRawKey(WindowRef window, UInt32 virtualKey, char character, UInt32 modifiers = 0, bool repeat = false);
OSStatus SendWindowDeactivated(WindowRef window);
// The user types text into the window's keyboard focus, one raw key per character.
void TypeText(WindowRef window, const std::string& text);

// The event loop's timers: every installed timer fires once per round, in the order they were
// installed, whatever its interval; a timer removed by a callback fires no more.
void FireTimers(int rounds = 1);
// Timers installed since the reset and still there.
std::vector<MacTimerInstalled> Timers();

// A composited window's redraw: every visible view with an area marked for display gets a draw
// event with a context over the window's pixels (origin at the view's top-left, y downwards,
// clipped to the area) and the area as a region; then nothing is marked. False when nothing
// was marked.
bool RedrawWindow(WindowRef window);
// The area of the view marked for display (view coordinates); empty when none.
HIRect NeedsDisplay(HIViewRef view);
// How often UpdateControls drew the window.
int ControlUpdates(WindowRef window);

// Controls.
std::vector<HIViewRef> Subviews(HIViewRef view);
UInt32 ControlFeatures(ControlRef control);
bool ControlExists(ControlRef control);
int LiveControls();
// An edit-text control's text, selection and font style; how often a click reached it.
std::string EditText(ControlRef control);
ControlEditTextSelectionRec EditSelection(ControlRef control);
ControlFontStyleRec EditFontStyle(ControlRef control);
bool EditSingleLine(ControlRef control);
int EditClicks(ControlRef control);

// Popup menus answer with the item whose texts (as shown, numbers included) name the path from
// the menu down its submenus; without a queued path, or with an empty one, nothing is chosen.
// A path that names no item that can be chosen chooses nothing and is noted.
void ScriptMenuChoice(std::vector<std::string> path);
// The next popup answers exactly this (menu ID << 16 | item), whatever its menus hold.
void ScriptMenuAnswer(SInt32 answer);
const std::vector<MacPopupShown>& PopupsShown();
const std::vector<std::string>& MenuScriptErrors();
int LiveMenus();
int MenuListSize();

// Help tags.
const MacHelpTag& HelpTag();
int HelpTagsDisplayed();
int HelpTagHides();

// Fonts: installed families (Verdana, Helvetica, Arial, Lucida Grande, Courier and Monaco
// after a reset); the name of a family reference, "" for none.
void InstallFontFamily(const std::string& name);
std::string FontFamilyName(ATSFontFamilyRef family);

ThemeCursor CurrentThemeCursor();
int ThemeCursorSets();

// Contexts begun on ports and not yet ended.
int PortContextsOpen();

// The next call of the Carbon function with that name fails (CreateUserPaneControl,
// CreateRootControl, EmbedControl, HIViewAddSubview, CreateNewMenu,
// CreateEditUnicodeTextControl, GetControlData, InstallEventLoopTimer, InstallEventHandler).
void FailNextCarbonCall(const std::string& function);

// Calls that named an object that is not there (disposed, removed or never made), by
// function name: every such call is refused.
const std::vector<std::string>& CarbonMisuses();

}  // namespace MacWorld
