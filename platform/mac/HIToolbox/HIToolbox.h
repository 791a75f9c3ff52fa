#pragma once
// Carbon's HIToolbox as the editor layer calls it: Carbon events with handler chains and typed
// parameters, event-loop timers, windows, controls and HIViews, menus, help tags, edit-text
// controls and the theme cursor. Every object lives in the window world (CarbonWorld.h), which
// tests script: they send events, fire timers, redraw windows and answer popup menus. Handles
// are never reused, so a handle to a disposed object is refused (and counted) rather than
// taken for a new one.
#include "ATS/ATSFont.h"
#include "CoreFoundation/CoreFoundation.h"
#include "CoreGraphics/CoreGraphics.h"
#include "MacTypes.h"
#include "QD/Quickdraw.h"

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OpaqueControlRef* ControlRef;
typedef ControlRef HIViewRef;

// Result codes.
enum {
  eventNotHandledErr = -9874,
  eventParameterNotFoundErr = -9870,
  eventInternalErr = -9868,
  errAECoercionFail = -1700,
  errInvalidWindowRef = -5600,
  errUnknownControl = -30584,
  errNoRootControl = -30599,
  errRootAlreadyExists = -30595,
  errDataNotSupported = -30582,
  errControlIsNotEmbedder = -30590,
  menuNotFoundErr = -5623,
  memFullErr = -108,
};

// Events.

typedef struct OpaqueEventRef* EventRef;
typedef struct OpaqueEventHandlerRef* EventHandlerRef;
typedef struct OpaqueEventHandlerCallRef* EventHandlerCallRef;
typedef struct OpaqueEventTargetRef* EventTargetRef;
typedef struct OpaqueEventLoopRef* EventLoopRef;
typedef struct OpaqueEventLoopTimerRef* EventLoopTimerRef;
typedef OSType EventParamName;
typedef OSType EventParamType;
typedef double EventTime;
typedef EventTime EventTimerInterval;
typedef UInt32 EventAttributes;
typedef UInt16 EventModifiers;
typedef UInt16 EventMouseButton;
typedef UInt16 EventMouseWheelAxis;

struct EventTypeSpec {
  OSType eventClass;
  UInt32 eventKind;
};
typedef struct EventTypeSpec EventTypeSpec;

typedef OSStatus (*EventHandlerProcPtr)(EventHandlerCallRef callRef, EventRef event, void* userData);
typedef EventHandlerProcPtr EventHandlerUPP;
typedef void (*EventLoopTimerProcPtr)(EventLoopTimerRef timer, void* userData);
typedef EventLoopTimerProcPtr EventLoopTimerUPP;

EventHandlerUPP NewEventHandlerUPP(EventHandlerProcPtr proc);
void DisposeEventHandlerUPP(EventHandlerUPP upp);
EventLoopTimerUPP NewEventLoopTimerUPP(EventLoopTimerProcPtr proc);
void DisposeEventLoopTimerUPP(EventLoopTimerUPP upp);

#define kEventDurationSecond 1.0
#define kEventDurationNoWait 0.0

enum {
  kEventAttributeNone = 0,
};

enum {
  kEventClassMouse = 'mous',
  kEventClassKeyboard = 'keyb',
  kEventClassWindow = 'wind',
  kEventClassControl = 'cntl',
};

enum {
  kEventMouseDown = 1,
  kEventMouseUp = 2,
  kEventMouseMoved = 5,
  kEventMouseDragged = 6,
  kEventMouseWheelMoved = 10,
};

enum {
  kEventRawKeyDown = 1,
  kEventRawKeyRepeat = 2,
  kEventRawKeyUp = 3,
};

enum {
  kEventWindowActivated = 5,
  kEventWindowDeactivated = 6,
};

enum {
  kEventControlDraw = 4,
};

enum {
  kEventParamDirectObject = '----',
  kEventParamWindowMouseLocation = 'wmou',
  kEventParamMouseLocation = 'mloc',
  kEventParamKeyModifiers = 'kmod',
  kEventParamMouseButton = 'mbtn',
  kEventParamClickCount = 'ccnt',
  kEventParamMouseWheelAxis = 'mwax',
  kEventParamMouseWheelDelta = 'mwdl',
  kEventParamKeyCode = 'kcod',
  kEventParamKeyMacCharCodes = 'kchr',
  kEventParamRgnHandle = 'rgnh',
  kEventParamCGContextRef = 'cntx',
  kEventParamGrafPort = 'graf',
};

enum {
  typeWildCard = '****',
  typeHIPoint = 'hipt',
  typeUInt32 = 'magn',
  typeSInt32 = 'long',
  typeMouseButton = 'mbtn',
  typeMouseWheelAxis = 'mwax',
  typeChar = 'TEXT',
  typeWindowRef = 'wind',
  typeControlRef = 'ctrl',
  typeQDRgnHandle = 'rgnh',
  typeCGContextRef = 'cntx',
  typeGrafPtr = 'graf',
};

// Modifier bits of kEventParamKeyModifiers.
enum {
  cmdKey = 0x0100,
  shiftKey = 0x0200,
  alphaLock = 0x0400,
  optionKey = 0x0800,
  controlKey = 0x1000,
};

enum {
  kEventMouseButtonPrimary = 1,
  kEventMouseButtonSecondary = 2,
  kEventMouseButtonTertiary = 3,
};

enum {
  kEventMouseWheelAxisX = 0,
  kEventMouseWheelAxisY = 1,
};

OSStatus CreateEvent(CFAllocatorRef allocator, UInt32 eventClass, UInt32 kind, EventTime when, EventAttributes flags,
                     EventRef* outEvent);
EventRef RetainEvent(EventRef event);
void ReleaseEvent(EventRef event);
UInt32 GetEventClass(EventRef event);
UInt32 GetEventKind(EventRef event);
// Parameters are typed: a read names the type it wants (typeWildCard: any) and fails with
// eventParameterNotFoundErr when the event has no such parameter, errAECoercionFail when it
// has another type, and paramErr when the buffer is smaller than the value.
OSStatus SetEventParameter(EventRef event, EventParamName name, EventParamType type, ByteCount size, const void* data);
OSStatus GetEventParameter(EventRef event, EventParamName name, EventParamType desiredType, EventParamType* actualType,
                           ByteCount bufferSize, ByteCount* actualSize, void* data);

// A target's handlers run newest first; each either handles the event or answers
// eventNotHandledErr, and the next one runs. CallNextEventHandler runs the rest of the chain
// (then the target's standard handler) at once and gives its answer; whatever it ran does not
// run again. Unhandled events go on from a control to its superview and on to its window.
EventTargetRef GetWindowEventTarget(WindowRef window);
EventTargetRef GetControlEventTarget(ControlRef control);
OSStatus InstallEventHandler(EventTargetRef target, EventHandlerUPP handler, ItemCount numTypes,
                             const EventTypeSpec* list, void* userData, EventHandlerRef* outRef);
OSStatus RemoveEventHandler(EventHandlerRef handler);
OSStatus CallNextEventHandler(EventHandlerCallRef callRef, EventRef event);
OSStatus SendEventToEventTarget(EventRef event, EventTargetRef target);

// Timers of the main event loop fire when the test fires them (CarbonWorld.h).
EventLoopRef GetMainEventLoop(void);
OSStatus InstallEventLoopTimer(EventLoopRef loop, EventTimerInterval fireDelay, EventTimerInterval interval,
                               EventLoopTimerUPP proc, void* userData, EventLoopTimerRef* outTimer);
OSStatus RemoveEventLoopTimer(EventLoopTimerRef timer);

// Windows.

typedef UInt32 WindowClass;
typedef UInt32 WindowAttributes;
typedef UInt16 WindowRegionCode;

enum {
  kDocumentWindowClass = 6,
  kPlainWindowClass = 13,
};

enum {
  kWindowNoAttributes = 0,
  kWindowCompositingAttribute = 1u << 19,
};

enum {
  kWindowTitleBarRgn = 0,
  kWindowStructureRgn = 32,
  kWindowContentRgn = 33,
};

#define kUserFocusAuto ((WindowRef)(intptr_t)-1)

// A window with its content at contentBounds (global coordinates, top-left origin). Document
// windows have a title bar of 22 points above the content, plain windows none. A composited
// window has a root view and a content view at once; any other window gets its root control
// from CreateRootControl.
OSStatus CreateNewWindow(WindowClass windowClass, WindowAttributes attributes, const Rect* contentBounds,
                         WindowRef* outWindow);
// Disposes of the window with its controls and every handler on them.
void DisposeWindow(WindowRef window);
OSStatus GetWindowAttributes(WindowRef window, WindowAttributes* outAttributes);
// In global coordinates: the content, the title bar above it, or both together.
OSStatus GetWindowBounds(WindowRef window, WindowRegionCode region, Rect* outBounds);
// Only the content region can be set; the window keeps its pixels' device scale.
OSStatus SetWindowBounds(WindowRef window, WindowRegionCode region, const Rect* bounds);
// Draws the window's visible controls now (a non-composited window's update): each gets a
// draw event with the window's port.
void UpdateControls(WindowRef window, RgnHandle updateRegion);
OSStatus SetUserFocusWindow(WindowRef window);
// Null while the system chooses (kUserFocusAuto).
WindowRef GetUserFocusWindow(void);

// Controls and HIViews.

typedef CGRect HIRect;
typedef CGPoint HIPoint;
typedef CGSize HISize;
typedef SInt16 ControlPartCode;
typedef ControlPartCode ControlFocusPart;
typedef UInt32 HICoordinateSpace;

struct HIViewID {
  OSType signature;
  SInt32 id;
};
typedef struct HIViewID HIViewID;

// The content view of a composited window.
extern const HIViewID kHIViewWindowContentID;

enum {
  kControlNoPart = 0,
  kControlEntireControl = 0,
  kControlFocusNoPart = 0,
  kControlEditTextPart = 5,
};

// User-pane features.
enum {
  kControlSupportsEmbedding = 1u << 1,
  kControlSupportsFocus = 1u << 2,
  kControlHandlesTracking = 1u << 5,
  kHIViewFeatureIsOpaque = 1u << 25,
  kHIViewFeatureDoesNotUseSpecialParts = 1u << 28,
};

enum {
  kHICoordSpace72DPIGlobal = 1,
  kHICoordSpaceScreenPixel = 2,
  kHICoordSpaceWindow = 3,
  kHICoordSpaceView = 4,
};

struct RGBColor {
  UInt16 red;
  UInt16 green;
  UInt16 blue;
};
typedef struct RGBColor RGBColor;

struct ControlFontStyleRec {
  SInt16 flags;
  SInt16 font;
  SInt16 size;
  SInt16 style;
  SInt16 mode;
  SInt16 just;
  RGBColor foreColor;
  RGBColor backColor;
};
typedef struct ControlFontStyleRec ControlFontStyleRec;

enum {
  kControlUseFontMask = 0x0001,
  kControlUseFaceMask = 0x0002,
  kControlUseSizeMask = 0x0004,
  kControlUseForeColorMask = 0x0008,
  kControlUseBackColorMask = 0x0010,
  kControlUseModeMask = 0x0020,
  kControlUseJustMask = 0x0040,
};

enum {
  teFlushDefault = 0,
  teCenter = 1,
  teFlushRight = -1,
  teFlushLeft = -2,
};

struct ControlEditTextSelectionRec {
  SInt16 selStart;
  SInt16 selEnd;
};
typedef struct ControlEditTextSelectionRec ControlEditTextSelectionRec;

// Control data tags of the edit-text control, and the font style of any control.
enum {
  kControlEditTextCFStringTag = 'cfst',  // a CFStringRef; a read gives one the caller releases
  kControlEditTextTextTag = 'text',      // the text's bytes; a read reports the whole length
  kControlEditTextSelectionTag = 'sele',
  kControlEditTextSingleLineTag = 'sglc',
  kControlFontStyleTag = 'font',
};

// A user pane in the window, not yet embedded anywhere; visible.
OSStatus CreateUserPaneControl(WindowRef window, const Rect* bounds, UInt32 features, ControlRef* outControl);
// An edit-text control; without a window it belongs to none until added to a view, and is
// hidden until shown. Keys that reach it and that no handler took edit its text as the
// system's field does: characters replace the selection, backspace and delete remove, the
// arrows move the caret.
OSStatus CreateEditUnicodeTextControl(WindowRef window, const Rect* bounds, CFStringRef text, Boolean isPassword,
                                      const ControlFontStyleRec* style, ControlRef* outControl);
// Disposes of the control, its subviews and every handler on them.
void DisposeControl(ControlRef control);
OSStatus GetRootControl(WindowRef window, ControlRef* outControl);
OSStatus CreateRootControl(WindowRef window, ControlRef* outControl);
OSStatus EmbedControl(ControlRef control, ControlRef container);
void SizeControl(ControlRef control, SInt16 width, SInt16 height);
OSStatus SetControlData(ControlRef control, ControlPartCode part, ResType tag, Size size, const void* data);
OSStatus GetControlData(ControlRef control, ControlPartCode part, ResType tag, Size bufferSize, void* buffer,
                        Size* actualSize);
OSStatus SetKeyboardFocus(WindowRef window, ControlRef control, ControlFocusPart part);
OSStatus GetKeyboardFocus(WindowRef window, ControlRef* outControl);

HIViewRef HIViewGetRoot(WindowRef window);
OSStatus HIViewFindByID(HIViewRef startView, HIViewID id, HIViewRef* outView);
OSStatus HIViewAddSubview(HIViewRef parent, HIViewRef child);
OSStatus HIViewRemoveFromSuperview(HIViewRef view);
HIViewRef HIViewGetSuperview(HIViewRef view);
// In the superview's coordinates in a composited window; in the port's in any other.
OSStatus HIViewSetFrame(HIViewRef view, const HIRect* frame);
OSStatus HIViewGetFrame(HIViewRef view, HIRect* outFrame);
OSStatus HIViewSetVisible(HIViewRef view, Boolean visible);
Boolean HIViewIsVisible(HIViewRef view);
// Marks all of the view (or nothing, with false) or a rectangle of it (view coordinates) for
// the window's next redraw.
OSStatus HIViewSetNeedsDisplay(HIViewRef view, Boolean needsDisplay);
OSStatus HIViewSetNeedsDisplayInRect(HIViewRef view, const HIRect* rect, Boolean needsDisplay);
// The deepest visible view under the event's mouse location within startView (startView itself
// when no subview is there); errUnknownControl when the location lies outside startView.
OSStatus HIViewGetViewForMouseEvent(HIViewRef startView, EventRef event, HIViewRef* outView);
// Gives the focus to the next visible view that takes it among root's subviews.
OSStatus HIViewAdvanceFocus(HIViewRef root, EventModifiers modifiers);
// From one space to another: a view's own, its window's (from the top left of the title
// bar), global points, or screen pixels (global points times the window's device scale).
OSStatus HIRectConvert(HIRect* rect, HICoordinateSpace fromSpace, void* fromObject, HICoordinateSpace toSpace,
                       void* toObject);

// Menus.

typedef struct OpaqueMenuRef* MenuRef;
typedef SInt16 MenuID;
typedef UInt16 MenuItemIndex;
typedef UInt32 MenuAttributes;
typedef UInt32 MenuItemAttributes;
typedef UInt32 MenuCommand;

enum {
  kMenuAttrCondenseSeparators = 1u << 5,
};

enum {
  kMenuItemAttrDisabled = 1u << 0,
  kMenuItemAttrSeparator = 1u << 6,
  kMenuItemAttrSectionHeader = 1u << 7,
  kMenuItemAttrIgnoreMeta = 1u << 8,
};

enum {
  kInsertHierarchicalMenu = -1,
};

// A menu ID that no menu in the menu list has (for 'MENU').
short UniqueID(ResType type);
// Menus are counted references: made with one, retained by the menu list and by a parent
// item, freed by the last release.
OSStatus CreateNewMenu(MenuID menuID, MenuAttributes attributes, MenuRef* outMenu);
OSStatus RetainMenu(MenuRef menu);
OSStatus ReleaseMenu(MenuRef menu);
MenuID GetMenuID(MenuRef menu);
UInt16 CountMenuItems(MenuRef menu);
OSStatus AppendMenuItemTextWithCFString(MenuRef menu, CFStringRef text, MenuItemAttributes attributes,
                                        MenuCommand command, MenuItemIndex* outNewItem);
OSStatus InsertMenuItemTextWithCFString(MenuRef menu, CFStringRef text, MenuItemIndex afterItem,
                                        MenuItemAttributes attributes, MenuCommand command);
void CheckMenuItem(MenuRef menu, MenuItemIndex item, Boolean checked);
OSStatus SetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef submenu);
OSStatus GetMenuItemHierarchicalMenu(MenuRef menu, MenuItemIndex item, MenuRef* outSubmenu);
// Item 0 is the menu itself.
OSStatus SetMenuItemRefCon(MenuRef menu, MenuItemIndex item, URefCon refCon);
OSStatus GetMenuItemRefCon(MenuRef menu, MenuItemIndex item, URefCon* outRefCon);
// Into the menu list (kInsertHierarchicalMenu: as a hierarchical menu); a menu whose ID is
// there already is not inserted again.
void InsertMenu(MenuRef menu, MenuID beforeID);
void DeleteMenu(MenuID menuID);
// The menu in the menu list with that ID, or null.
MenuRef GetMenuHandle(MenuID menuID);
// Shows the menu with its top-left corner at (left, top), global coordinates, and waits for a
// choice: the chosen item's menu ID in the high 16 bits and its number (from 1) in the low 16
// bits, 0 when nothing was chosen.
SInt32 PopUpMenuSelect(MenuRef menu, short top, short left, short popUpItem);

// Help tags.

typedef OSType HMContentType;
typedef SInt16 HMTagDisplaySide;

enum {
  kMacHelpVersion = 3,
};

enum {
  kHMCFStringLocalizedContent = 'cfsl',
  kHMNoContent = 'enon',
};

enum {
  kHMAbsoluteCenterAligned = 19,
};

struct HMHelpContent {
  HMContentType contentType;
  union {
    CFStringRef tagCFString;
    unsigned char tagString[256];
  } u;
};
typedef struct HMHelpContent HMHelpContent;

struct HMHelpContentRec {
  SInt32 version;
  Rect absHotRect;
  HMTagDisplaySide tagSide;
  HMHelpContent content[2];
};
typedef struct HMHelpContentRec HMHelpContentRec;

// Shows the tag (its text is copied); one tag at a time.
OSStatus HMDisplayTag(const HMHelpContentRec* content);
OSStatus HMHideTag(void);

// The cursor.

typedef UInt32 ThemeCursor;

enum {
  kThemeArrowCursor = 0,
  kThemeIBeamCursor = 4,
};

OSStatus SetThemeCursor(ThemeCursor cursor);

#ifdef __cplusplus
}
#endif
