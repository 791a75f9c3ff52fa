/*
 * Runs the editor inside a Carbon window. Control, mouse, key and window events reach
 * MainEventHandler, which hands them to the drawing, mouse and key methods; these convert them to
 * editor coordinates and call the engine. A timer asks the engine for dirty areas, requests their
 * redraw and counts down the help tag. Popup menus and a single text field are built from native
 * parts, and their answers go back to the models and controls. Engine calls may close the view, so
 * its close counter is compared before members are used again.
 */
#include "IGraphicsCarbon.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "EditorKeys.h"
#include "IGraphicsMac.h"
#include "IParam.h"

namespace {

// clang-format off
const EventTypeSpec kControlEvents[] = {
  {kEventClassControl, kEventControlDraw},
};
// These go to the window's event target, not the pane's, so mouse positions arrive relative to the
// window and OnMouse has to shift them.
const EventTypeSpec kWindowEvents[] = {
  {kEventClassMouse, kEventMouseDown},
  {kEventClassMouse, kEventMouseUp},
  {kEventClassMouse, kEventMouseMoved},
  {kEventClassMouse, kEventMouseDragged},
  {kEventClassMouse, kEventMouseWheelMoved},
  {kEventClassKeyboard, kEventRawKeyDown},
  {kEventClassWindow, kEventWindowDeactivated},
};
// Repeats are listed too, so that a held key passes the same character filter and length limit as
// a single press.
const EventTypeSpec kTextFieldEvents[] = {
  {kEventClassKeyboard, kEventRawKeyDown},
  {kEventClassKeyboard, kEventRawKeyRepeat},
};
// clang-format on

// The characters a typed value of the parameter's kind may hold.
bool TypedCharacterAllowed(const IParam* param, char c) {
  // Without a parameter the field holds free text. With one, characters are judged singly and not
  // by position: "1-2" can be typed for a double, and SetFromStringAfterPrompt then reads 1.
  if (!param) return true;
  const bool digitOrSign = (c >= '0' && c <= '9') || c == '+' || c == '-';
  switch (param->mKind) {
    case PARAM_KIND_DOUBLE:
      return digitOrSign || c == '.';
    case PARAM_KIND_BOOL:
    case PARAM_KIND_INT:
    case PARAM_KIND_ENUM:
      return digitOrSign;
    default:
      return true;
  }
}

// A string of the UTF-8 text; an empty one when CoreFoundation refuses the text (it is not
// UTF-8), so a menu item, a field or a tag shows nothing rather than no string at all.
CFStringRef TextOrEmpty(const char* text) {
  // The caller owns the string and must release it. Even the empty fallback can fail, so callers
  // still check for null.
  CFStringRef string = CFStringCreateWithCString(nullptr, text ? text : "", kCFStringEncodingUTF8);
  return string ? string : CFStringCreateWithCString(nullptr, "", kCFStringEncodingUTF8);
}

// Whether menu is the popup's top menu or one of its submenus.
bool InMenuTree(MenuRef top, MenuRef menu) {
  // Searches depth first through the hierarchical menus; menu items are numbered from 1.
  if (top == menu) return true;
  const UInt16 n = CountMenuItems(top);
  for (MenuItemIndex i = 1; i <= n; ++i) {
    MenuRef submenu = nullptr;
    if (GetMenuItemHierarchicalMenu(top, i, &submenu) == noErr && submenu && InMenuTree(submenu, menu)) return true;
  }
  return false;
}

// T must be the C type that belongs to the event parameter type, because its size is the buffer
// size. Many calls ignore the result and rely on the default the variable was given beforehand.
template <class T>
bool ReadParam(EventRef event, EventParamName name, EventParamType type, T* value) {
  return GetEventParameter(event, name, type, nullptr, sizeof(T), nullptr, value) == noErr;
}

}  // namespace

IGraphicsCarbon::IGraphicsCarbon(IGraphicsMac* graphicsMac, WindowRef window, ControlRef parentControl,
                                 short leftOffset, short topOffset)
    : mEngine(graphicsMac), mHostWindow(window), mPaneOffsetX(leftOffset), mPaneOffsetY(topOffset) {
  // Read once, before the pane is made: the answer picks between the HIView calls and the older
  // Control Manager calls for creating, embedding, drawing and refreshing.
  WindowAttributes attributes = 0;
  GetWindowAttributes(window, &attributes);
  mComposited = (attributes & kWindowCompositingAttribute) != 0;

  const int w = mEngine->GetWidth();
  const int h = mEngine->GetHeight();
  // A Rect lists top, left, bottom, right, so the height comes before the width.
  const Rect bounds = {0, 0, static_cast<SInt16>(h), static_cast<SInt16>(w)};
  // Embedding, focus and tracking; a composited pane is also opaque and has no special parts.
  const UInt32 features = mComposited ? 0x12000026u : 0x26u;
  if (CreateUserPaneControl(window, &bounds, features, &mPane) != noErr) mPane = nullptr;

  if (mPane) {
    InstallEventHandler(GetControlEventTarget(mPane), NewEventHandlerUPP(MainEventHandler), std::size(kControlEvents),
                        kControlEvents, this, &mPaneEventHandler);
  }
  InstallEventHandler(GetWindowEventTarget(window), NewEventHandlerUPP(MainEventHandler), std::size(kWindowEvents),
                      kWindowEvents, this, &mWindowEventHandler);
  // The first tick is due at once, the next ones a frame apart: 50 ms at 20 frames per second. The
  // view goes along as user data, so the timer must be removed before the view is gone.
  InstallEventLoopTimer(GetMainEventLoop(), 0.0, kEventDurationSecond / mEngine->FPS(),
                        NewEventLoopTimerUPP(TimerHandler), this, &mFrameTimer);

  if (!mPane) return;
  OSStatus embedded = noErr;
  ControlRef parent = parentControl;
  // Without a parent from the host, a composited window offers its content view and any other
  // window its root control, which is created if there is none yet.
  if (mComposited) {
    if (!parent) HIViewFindByID(HIViewGetRoot(window), kHIViewWindowContentID, &parent);
    embedded = HIViewAddSubview(parent, mPane);
  } else {
    if (!parent && GetRootControl(window, &parent) != noErr) CreateRootControl(window, &parent);
    embedded = EmbedControl(mPane, parent);
  }
  if (embedded == noErr) SizeControl(mPane, static_cast<SInt16>(w), static_cast<SInt16>(h));
}

// An open field is thrown away without taking over its text. The timer and handlers all carry this
// object as user data, so each is removed here; otherwise the next event would reach a deleted
// view.
IGraphicsCarbon::~IGraphicsCarbon() {
  if (mTextField) {
    if (mTextEventHandler) RemoveEventHandler(mTextEventHandler);
    HIViewRemoveFromSuperview(mTextField);
    DisposeControl(mTextField);
  }
  mTextEventHandler = nullptr;
  mTextField = nullptr;
  mTextControl = nullptr;
  mTextParam = nullptr;
  mTagTicks = 0;
  HideHelpTag();
  if (mFrameTimer) RemoveEventLoopTimer(mFrameTimer);
  if (mPaneEventHandler) RemoveEventHandler(mPaneEventHandler);
  if (mWindowEventHandler) RemoveEventHandler(mWindowEventHandler);
  mFrameTimer = nullptr;
  mPaneEventHandler = nullptr;
  mWindowEventHandler = nullptr;
  // The pane stays in the host's window, which owns it.
  mPane = nullptr;
}

// Static, since Carbon calls it with the view as user data. Returning eventNotHandledErr lets the
// event travel on to the next handler, while noErr ends it here.
OSStatus IGraphicsCarbon::MainEventHandler(EventHandlerCallRef callRef, EventRef event, void* view) {
  IGraphicsCarbon* self = static_cast<IGraphicsCarbon*>(view);
  const UInt32 eventClass = GetEventClass(event);
  const UInt32 kind = GetEventKind(event);
  switch (eventClass) {
    case kEventClassControl:
      return kind == kEventControlDraw ? self->OnDraw(event) : eventNotHandledErr;
    case kEventClassMouse:
      return self->OnMouse(callRef, event, kind);
    case kEventClassKeyboard:
      return kind == kEventRawKeyDown ? self->OnKey(event) : eventNotHandledErr;
    case kEventClassWindow:
      // When the window loses its active state, the typed text is dropped, not committed. The
      // event is passed on in either case.
      if (kind == kEventWindowDeactivated) {
        WindowRef window = nullptr;
        if (ReadParam(event, kEventParamDirectObject, typeWindowRef, &window) && self->mTextField) {
          self->EndUserInput(false);
        }
      }
      return eventNotHandledErr;
    default:
      return eventNotHandledErr;
  }
}

OSStatus IGraphicsCarbon::OnDraw(EventRef event) {
  const int w = mEngine->GetWidth();
  const int h = mEngine->GetHeight();
  IRECT r(0, 0, w, h);
  RgnHandle region = nullptr;
  // The bounding box of the update region limits the drawing in a composited window; without a
  // region the whole editor is drawn. The other branch below draws everything regardless.
  if (ReadParam(event, kEventParamRgnHandle, typeQDRgnHandle, &region) && region) {
    Rect bounds;
    GetRegionBounds(region, &bounds);
    r = IRECT(bounds.left, bounds.top, bounds.right, bounds.bottom);
  }

  if (mComposited) {
    CGContextRef context = nullptr;
    if (ReadParam(event, kEventParamCGContextRef, typeCGContextRef, &context) && context) {
      mDrawContext = context;
      // The view's origin is its top-left corner; the blit draws from the bottom left.
      CGContextTranslateCTM(mDrawContext, 0.0, h);
      // Together with the translation by h, this maps y to h - y: in an editor 300 high, y = 0
      // lands on the bottom edge at 300.
      CGContextScaleCTM(mDrawContext, 1.0, -1.0);
      mEngine->Draw(&r);
      // The context belongs to this draw event, so no pointer to it is kept afterwards.
      mDrawContext = nullptr;
    }
    return noErr;
  }

  CGrafPtr port = nullptr;
  if (ReadParam(event, kEventParamGrafPort, typeGrafPtr, &port) && port &&
      QDBeginCGContext(port, &mDrawContext) == noErr) {
    Rect portBounds;
    GetPortBounds(port, &portBounds);
    const int portWidth = portBounds.right - portBounds.left;
    // A port wider than the editor shows it centred.
    const int centre = portWidth >= w ? static_cast<int>((portWidth - w) * 0.5) : 0;
    // A port 500 wide with an editor 400 wide gives a centre offset of 50; a narrower port gives
    // 0.
    CGContextTranslateCTM(mDrawContext, portBounds.left + centre, -portBounds.top);
    IRECT all(0, 0, w, h);
    mEngine->Draw(&all);
    QDEndCGContext(port, &mDrawContext);
    mDrawContext = nullptr;
  }
  return noErr;
}

OSStatus IGraphicsCarbon::OnMouse(EventHandlerCallRef callRef, EventRef event, UInt32 kind) {
  // A handed-on click or a value the engine takes may close this view: then nothing of it is
  // touched any more.
  IGraphicsMac* engine = mEngine;
  // The lambda copies the engine pointer and the count and uses no member, so it can still be
  // called after the view is gone.
  const unsigned closes = engine->GetCarbonCloses();
  auto closed = [engine, closes] { return engine->GetCarbonCloses() != closes; };

  HIPoint where = CGPointMake(0.0, 0.0);
  ReadParam(event, kEventParamWindowMouseLocation, typeHIPoint, &where);
  Rect titleBar = {0, 0, 0, 0};
  // The position counts from the top of the window, title bar included. With y = 130, a pane
  // offset of 8 and a title bar of 22, the editor gets 100.
  GetWindowBounds(mHostWindow, kWindowTitleBarRgn, &titleBar);
  const int x = TruncToInt(where.x - mPaneOffsetX);
  const int y = TruncToInt(where.y - mPaneOffsetY - (titleBar.bottom - titleBar.top));

  UInt32 modifiers = 0;
  EventMouseButton button = kEventMouseButtonPrimary;
  ReadParam(event, kEventParamKeyModifiers, typeUInt32, &modifiers);
  ReadParam(event, kEventParamMouseButton, typeMouseButton, &button);
  // L is set for every event, so a right press carries both L and R. A primary click with Command
  // held counts as a right one.
  IMouseMod mod(true,
                button == kEventMouseButtonSecondary || (button == kEventMouseButtonPrimary && (modifiers & cmdKey)),
                (modifiers & shiftKey) != 0, (modifiers & controlKey) != 0, (modifiers & optionKey) != 0);

  switch (kind) {
    case kEventMouseDown: {
      // A press ends the tag or its countdown. mTagControl is kept, so the tag does not come back
      // until the mouse has been over something else.
      mTagTicks = 0;
      HideHelpTag();
      if (mTextField) {
        HIViewRef hit = nullptr;
        HIViewGetViewForMouseEvent(HIViewGetRoot(mHostWindow), event, &hit);
        // The field takes its own clicks.
        if (hit == mTextField) return eventNotHandledErr;
        // A click outside the field commits what was typed, before the press reaches any control.
        EndUserInput(true);
        if (closed()) return noErr;
      }
      // The host's automation menu for the parameter under the mouse.
      if (mod.R && mod.C && engine->GetParamIdxForPTAutomation(x, y) >= 0) return CallNextEventHandler(callRef, event);
      // The remaining handlers see the press before the engine does. Their result is ignored:
      // returning noErr below keeps the event from being handed on a second time.
      CallNextEventHandler(callRef, event);
      if (closed()) return noErr;
      UInt32 clicks = 1;
      ReadParam(event, kEventParamClickCount, typeUInt32, &clicks);
      // A third or later quick click also counts as a double click.
      if (clicks < 2) {
        engine->OnMouseDown(x, y, &mod);
      } else {
        engine->OnMouseDblClick(x, y, &mod);
      }
      return noErr;
    }
    case kEventMouseUp:
      engine->OnMouseUp(x, y, &mod);
      return noErr;
    case kEventMouseMoved:
      // Kept for OnKey, which passes this position on to find the control under the mouse.
      mLastMouseX = x;
      mLastMouseY = y;
      engine->OnMouseOver(x, y, &mod);
      // Must follow OnMouseOver, since StartHelpTag reads the mMouseOver index that call updates.
      if (!closed()) StartHelpTag();
      return noErr;
    case kEventMouseDragged:
      // Drags are swallowed while a field is open, so mouse movement does not alter a control
      // whose value is being typed.
      if (!mTextField) engine->OnMouseDrag(x, y, &mod);
      return noErr;
    case kEventMouseWheelMoved: {
      EventMouseWheelAxis axis = kEventMouseWheelAxisX;
      // Only the vertical wheel is used; a horizontal one, or an event that names no axis, goes on
      // to the next handler.
      if (!ReadParam(event, kEventParamMouseWheelAxis, typeMouseWheelAxis, &axis) || axis != kEventMouseWheelAxisY) {
        return eventNotHandledErr;
      }
      SInt32 delta = 0;
      ReadParam(event, kEventParamMouseWheelDelta, typeSInt32, &delta);
      // Turning the wheel discards the typed text. Nothing is committed, so this call cannot close
      // the view through a new value.
      if (mTextField) EndUserInput(false);
      engine->OnMouseWheel(x, y, &mod, delta);
      return noErr;
    }
    default:
      return eventNotHandledErr;
  }
}

OSStatus IGraphicsCarbon::OnKey(EventRef event) {
  // The open text field takes the keys.
  if (mTextField) return eventNotHandledErr;
  UInt32 virtualKey = 0;
  char c = 0;
  ReadParam(event, kEventParamKeyCode, typeUInt32, &virtualKey);
  ReadParam(event, kEventParamKeyMacCharCodes, typeChar, &c);
  const int key = EditorKey(virtualKey, c);
  if (key < 0) return eventNotHandledErr;
  // Not taken: the host gets the key.
  if (!mEngine->OnKeyDown(mLastMouseX, mLastMouseY, key)) return eventNotHandledErr;
  return noErr;
}

void IGraphicsCarbon::TimerHandler(EventLoopTimerRef, void* view) {
  IGraphicsCarbon* self = static_cast<IGraphicsCarbon*>(view);
  IGraphicsMac* engine = self->mEngine;
  const unsigned closes = engine->GetCarbonCloses();
  IRECT r;
  const bool dirty = engine->IsDirty(&r);
  // The plug-in's idle handler may have resized the editor, which closes this view (and may
  // open another at the same address): the tick ends without touching it.
  if (engine->GetCarbonCloses() != closes) return;
  if (dirty) {
    if (self->mComposited) {
      // Only the dirty rectangle is invalidated here, and the system sends the draw event later.
      // Without compositing, the window's controls are redrawn at once and the rectangle is not
      // used.
      if (self->mPane) {
        const HIRect area = CGRectMake(r.L, r.T, r.W(), r.H());
        HIViewSetNeedsDisplayInRect(self->mPane, &area, true);
      }
    } else {
      UpdateControls(self->mHostWindow, nullptr);
    }
  }
  // Runs on every tick that gets this far, dirty or not, because the tag's times are counted in
  // ticks.
  self->CountDownHelpTag();
}

void IGraphicsCarbon::StartHelpTag() {
  if (!mEngine->mEnableTooltips) return;
  const int over = mEngine->mMouseOver;
  // Moving within the same control neither restarts nor stops the countdown.
  if (over == mTagControl) return;
  // Remembered even for a control without a tooltip, and for -1, so leaving a control also ends
  // its tag.
  mTagControl = over;
  mTagTicks = 0;
  HideHelpTag();
  const IControl* control = over >= 0 ? mEngine->GetControl(over) : nullptr;
  const char* tooltip = control ? control->GetTooltip() : nullptr;
  if (tooltip && *tooltip) {
    // Only the pointer is kept, so the control's text has to stay valid until the tag is dropped
    // or another control takes over.
    mTagText = tooltip;
    // One and a half seconds: 30 ticks at 20 frames per second.
    mTagTicks = mEngine->FPS() * 3 / 2;
  }
}

void IGraphicsCarbon::CountDownHelpTag() {
  // One counter serves both phases, with mTagShown telling them apart: first the wait before the
  // tag, then the time it stays up. Zero means idle, and work is done only on the tick that goes
  // from 1 to 0.
  if (!mTagTicks || --mTagTicks) return;
  if (mTagShown) {
    // Shown for its time.
    HideHelpTag();
    return;
  }
  if (!mTagText || !mPane) return;
  // The tag's anchor is a single pixel 23 below the mouse, converted from pane to screen
  // coordinates.
  HIRect hot = CGRectMake(mEngine->mMouseX, mEngine->mMouseY + 23, 1.0, 1.0);
  HIRectConvert(&hot, kHICoordSpaceView, mPane, kHICoordSpaceScreenPixel, nullptr);
  HMHelpContentRec help = {};
  help.version = kMacHelpVersion;
  const int left = TruncToInt(hot.origin.x);
  const int top = TruncToInt(hot.origin.y);
  // Origin and size are truncated separately before they are added: an origin of 99.6 with size 1
  // runs from 99 to 100 and stays one pixel.
  help.absHotRect = {static_cast<SInt16>(top), static_cast<SInt16>(left),
                     static_cast<SInt16>(TruncToInt(std::trunc(hot.origin.y) + std::trunc(hot.size.height))),
                     static_cast<SInt16>(TruncToInt(std::trunc(hot.origin.x) + std::trunc(hot.size.width)))};
  help.tagSide = kHMAbsoluteCenterAligned;
  help.content[0].contentType = kHMCFStringLocalizedContent;
  help.content[0].u.tagCFString = TextOrEmpty(mTagText);
  if (!help.content[0].u.tagCFString) return;
  help.content[1].contentType = kHMNoContent;
  HMDisplayTag(&help);
  CFRelease(help.content[0].u.tagCFString);
  mTagShown = true;
  // The counter starts again for the second phase, ten seconds on screen.
  mTagTicks = mEngine->FPS() * 10;
}

void IGraphicsCarbon::HideHelpTag() {
  // HMHideTag names no particular tag, so this check keeps it from removing one that this view did
  // not show.
  if (!mTagShown) return;
  HMHideTag();
  mTagShown = false;
}

// Goes further than HideHelpTag: it also forgets the control and its borrowed text, so the next
// move over the same control starts a new countdown.
void IGraphicsCarbon::DropHelpTag() {
  mTagTicks = 0;
  HideHelpTag();
  mTagControl = -1;
  mTagText = nullptr;
}

bool IGraphicsCarbon::Resize(int w, int h) {
  if (!mHostWindow || !mPane) return false;
  Rect content;
  GetWindowBounds(mHostWindow, kWindowContentRgn, &content);
  // The content area keeps its top left corner and grows or shrinks to the right and downwards.
  content.right = static_cast<SInt16>(content.left + w);
  content.bottom = static_cast<SInt16>(content.top + h);
  SetWindowBounds(mHostWindow, kWindowContentRgn, &content);
  const HIRect frame = CGRectMake(0.0, 0.0, w, h);
  return HIViewSetFrame(mPane, &frame) == noErr;
}

// Builds the native menu for a model, calling itself for submenus. A null or empty model gives
// null; otherwise the caller owns the returned menu and must take it out of the menu list before
// releasing it.
MenuRef IGraphicsCarbon::CreateMenu(IPopupMenu* model) {
  const int n = model ? model->GetNItems() : 0;
  if (!n) return nullptr;
  MenuRef menu = nullptr;
  if (CreateNewMenu(UniqueID('MENU'), kMenuAttrCondenseSeparators, &menu) != noErr || !menu) return nullptr;

  for (int i = 0; i < n; ++i) {
    const IPopupMenuItem* item = model->GetItem(i);
    const MenuItemIndex number = static_cast<MenuItemIndex>(i + 1);
    if (item->GetIsSeparator()) {
      CFStringRef empty = TextOrEmpty("");
      if (!empty) continue;
      AppendMenuItemTextWithCFString(menu, empty, kMenuItemAttrSeparator, 0, nullptr);
      CFRelease(empty);
      continue;
    }
    std::string text;
    static const char* const kPrefixes[] = {"%1d: ", "%02d: ", "%03d: "};
    if (model->mPrefix >= 1 && model->mPrefix <= 3) {
      char prefix[16];
      // Prefix style 2 gives the third item "03: ".
      std::snprintf(prefix, sizeof(prefix), kPrefixes[model->mPrefix - 1], i + 1);
      text = prefix;
    }
    text += item->GetText();
    // Shown as they are: characters such as "-" or "(" mean nothing to the menu.
    MenuItemAttributes attributes = kMenuItemAttrIgnoreMeta;
    if (!item->GetEnabled()) attributes |= kMenuItemAttrDisabled;
    if (item->GetIsTitle()) attributes |= kMenuItemAttrSectionHeader;
    CFStringRef string = TextOrEmpty(text.c_str());
    if (!string) continue;
    // The index names the item to insert after, so 0 puts the first one at the top and model item
    // i becomes menu item i + 1. CreateIPopupMenu subtracts the 1 again.
    InsertMenuItemTextWithCFString(menu, string, static_cast<MenuItemIndex>(i), attributes, 0);
    CFRelease(string);
    if (item->GetChecked()) CheckMenuItem(menu, number, true);
    if (IPopupMenu* submodel = item->GetSubmenu()) {
      if (MenuRef submenu = CreateMenu(submodel)) {
        SetMenuItemHierarchicalMenu(menu, number, submenu);
        // The parent item holds the submenu from here on, so only the reference from CreateMenu is
        // given up.
        ReleaseMenu(submenu);
      }
    }
  }
  // Each menu knows its model, so the answer leads back to the submenu's.
  SetMenuItemRefCon(menu, 0, reinterpret_cast<URefCon>(model));
  // Being in the menu list is what lets GetMenuHandle find the menu again by the ID in the user's
  // answer.
  InsertMenu(menu, kInsertHierarchicalMenu);
  return menu;
}

// Takes the whole tree out of the menu list, submenus first, while the parents can still lead to
// them. It releases nothing; that is left to ReleaseMenu.
void IGraphicsCarbon::DeleteMenuTree(MenuRef menu) {
  const UInt16 n = CountMenuItems(menu);
  for (MenuItemIndex i = 1; i <= n; ++i) {
    MenuRef submenu = nullptr;
    if (GetMenuItemHierarchicalMenu(menu, i, &submenu) == noErr && submenu) DeleteMenuTree(submenu);
  }
  DeleteMenu(GetMenuID(menu));
}

// Gives back the model the user chose from, which may be a submenu's, with its chosen index set;
// null when nothing was chosen. The models remain the caller's.
IPopupMenu* IGraphicsCarbon::CreateIPopupMenu(IPopupMenu* model, IRECT* rect) {
  if (!rect) return nullptr;
  Rect content = {0, 0, 0, 0};
  GetWindowBounds(mHostWindow, kWindowContentRgn, &content);
  MenuRef menu = CreateMenu(model);
  if (!menu) return nullptr;

  // Five pixels below the control's bottom edge, at its left edge, in global coordinates.
  const short left = static_cast<short>(mPaneOffsetX + content.left + rect->L);
  const short top = static_cast<short>(rect->B + content.top + mPaneOffsetY + 5);
  const SInt32 answer = PopUpMenuSelect(menu, top, left, 1);
  // The answer packs the menu ID into the high half and the item number into the low half:
  // 0x00850003 is item 3 of menu 133, stored as index 2. The unsigned cast keeps the shift free of
  // sign bits.
  const MenuID chosenID = static_cast<MenuID>(static_cast<UInt32>(answer) >> 16);
  const int item = answer & 0xFFFF;

  IPopupMenu* chosen = nullptr;
  if (chosenID && item >= 1) {
    URefCon refCon = 0;
    MenuRef chosenMenu = GetMenuHandle(chosenID);
    // Only a menu of this popup holds one of its models: any other menu's reference is not one.
    if (chosenMenu && InMenuTree(menu, chosenMenu) && GetMenuItemRefCon(chosenMenu, 0, &refCon) == noErr && refCon) {
      chosen = reinterpret_cast<IPopupMenu*>(refCon);
      chosen->mChosenItemIdx = item - 1;
    }
  }
  // No menu outlives the models it points at.
  DeleteMenuTree(menu);
  // Has to come after DeleteMenuTree, which still walks this menu.
  ReleaseMenu(menu);
  return chosen;
}

void IGraphicsCarbon::CreateTextEntry(IControl* control, IText* text, IRECT* textRect, const char* str, IParam* param) {
  // One field at a time, and only in a composited window; otherwise the request is silently
  // ignored and the control keeps its value.
  if (!control || !textRect || mTextField || !mComposited || !mPane) return;
  const Rect bounds = {static_cast<SInt16>(textRect->T), static_cast<SInt16>(textRect->L),
                       static_cast<SInt16>(textRect->B), static_cast<SInt16>(textRect->R)};
  ControlRef field = nullptr;
  if (CreateEditUnicodeTextControl(nullptr, &bounds, nullptr, false, nullptr, &field) != noErr || !field) return;
  HIViewAddSubview(mPane, field);
  // The handler sits on the field itself, so it can swallow a key before the field inserts it.
  InstallEventHandler(GetControlEventTarget(field), NewEventHandlerUPP(TextEntryHandler), std::size(kTextFieldEvents),
                      kTextFieldEvents, this, &mTextEventHandler);
  mTextField = field;

  // A text that is not UTF-8 leaves the field empty.
  CFStringRef string = str && *str ? CFStringCreateWithCString(nullptr, str, kCFStringEncodingUTF8) : nullptr;
  if (string) {
    SetControlData(field, kControlEditTextPart, kControlEditTextCFStringTag, sizeof(string), &string);
    CFRelease(string);
    // The old text opens fully selected, so the first character typed replaces it, provided the
    // length limit in TextEntryHandler lets that key through.
    const ControlEditTextSelectionRec all = {0, static_cast<SInt16>(std::strlen(str))};
    SetControlData(field, kControlEditTextPart, kControlEditTextSelectionTag, sizeof(all), &all);
  }

  if (text) {
    ControlFontStyleRec font = {};
    font.flags = kControlUseFontMask | kControlUseSizeMask | kControlUseJustMask;
    // A name that is not UTF-8 names no family: the system's font.
    CFStringRef family = TextOrEmpty(text->mFont);
    if (family) {
      font.font = static_cast<SInt16>(ATSFontFamilyFindFromName(family, kATSOptionFlagsDefault));
      CFRelease(family);
    }
    font.size = static_cast<SInt16>(text->mSize);
    // Near, far, and centred for every other alignment.
    font.just = teCenter;
    if (text->mAlign == 0) font.just = teFlushDefault;
    if (text->mAlign == 2) font.just = teFlushRight;
    SetControlData(field, kControlEntireControl, kControlFontStyleTag, sizeof(font), &font);
  }

  const Boolean singleLine = true;
  SetControlData(field, kControlEntireControl, kControlEditTextSingleLineTag, sizeof(singleLine), &singleLine);
  HIViewSetVisible(field, true);
  HIViewAdvanceFocus(mPane, 0);
  SetKeyboardFocus(mHostWindow, field, kControlEditTextPart);
  // Directs typing to the host's window for as long as the field is open; EndUserInput hands the
  // choice back to the system.
  SetUserFocusWindow(mHostWindow);
  mTextControl = control;
  mTextParam = param;
}

// Decides over each key: noErr swallows it, eventNotHandledErr lets the field process it.
OSStatus IGraphicsCarbon::TextEntryHandler(EventHandlerCallRef, EventRef event, void* view) {
  IGraphicsCarbon* self = static_cast<IGraphicsCarbon*>(view);
  const UInt32 kind = GetEventKind(event);
  if (GetEventClass(event) != kEventClassKeyboard || (kind != kEventRawKeyDown && kind != kEventRawKeyRepeat)) {
    return eventNotHandledErr;
  }
  char c = 0;
  UInt32 virtualKey = 0;
  ReadParam(event, kEventParamKeyMacCharCodes, typeChar, &c);
  ReadParam(event, kEventParamKeyCode, typeUInt32, &virtualKey);
  if (c == 3 || c == 13) {  // Enter or Return
    // Committing may close the view, so self is not touched after this call.
    self->EndUserInput(true);
    return noErr;
  }
  // The field moves and deletes by itself.
  if ((virtualKey >= 123 && virtualKey <= 126) || c == 8 || c == 127) return eventNotHandledErr;
  if (!TypedCharacterAllowed(self->mTextParam, c)) return noErr;

  // The limit counts the whole text, a selection the character would replace included.
  char current[31];
  Size length = 0;
  GetControlData(self->mTextField, kControlEntireControl, kControlEditTextTextTag, sizeof(current), current, &length);
  // With a limit of 7, a field that already holds 7 swallows the next character.
  if (self->mTextControl && length >= self->mTextControl->GetTextEntryLength()) return noErr;
  return eventNotHandledErr;
}

void IGraphicsCarbon::EndUserInput(bool commit) {
  IGraphicsMac* engine = mEngine;
  const unsigned closes = engine->GetCarbonCloses();
  // Goes first, so no further key can reach TextEntryHandler while the field is being taken down.
  if (mTextEventHandler) RemoveEventHandler(mTextEventHandler);
  mTextEventHandler = nullptr;

  // Without an open field (none was opened, or the window is not composited) only the cursor
  // and the focus are put back.
  if (mTextField) {
    if (commit) {
      CFStringRef string = nullptr;
      if (GetControlData(mTextField, kControlEditTextPart, kControlEditTextCFStringTag, sizeof(string), &string,
                         nullptr) == noErr &&
          string) {
        char typed[512];
        // A text that does not fit into the buffer with its terminator fails here, and the value
        // stays as it was.
        if (CFStringGetCString(string, typed, sizeof(typed), kCFStringEncodingUTF8)) {
          if (mTextParam) {
            // During this call mTextField is still set, so a control that asks for a new text
            // entry in response is refused by CreateTextEntry.
            engine->SetFromStringAfterPrompt(mTextControl, mTextParam, typed);
          } else if (mTextControl) {
            mTextControl->TextFromTextEntry(typed);
          }
        }
        // Released before the check for a closed view, so the early return does not leak it.
        CFRelease(string);
        // The value taken may have closed this view, and its field with it.
        if (engine->GetCarbonCloses() != closes) return;
      }
    }
    HIViewSetVisible(mTextField, false);
    HIViewRemoveFromSuperview(mTextField);
    DisposeControl(mTextField);
    if (mComposited) {
      // The pane is redrawn to cover the place where the field was.
      HIViewSetNeedsDisplay(mPane, true);
    } else if (mTextControl) {
      mTextControl->SetDirty(false);
      mTextControl->SetRedraw();
    }
  }
  SetThemeCursor(kThemeArrowCursor);
  SetUserFocusWindow(kUserFocusAuto);
  mTextField = nullptr;
  mTextControl = nullptr;
  mTextParam = nullptr;
}
