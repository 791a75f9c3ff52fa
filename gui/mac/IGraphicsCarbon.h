#pragma once
// The editor's view inside a host's Carbon window: a user pane that shows the engine, the
// window's mouse and key events translated for the engine, a frame timer that asks the engine
// what to redraw and counts down the help tag, popup menus built from the engine's menu models,
// and a text field for typed values.
#include <Carbon/Carbon.h>

class IControl;
class IGraphicsMac;
class IParam;
class IPopupMenu;
struct IRECT;
struct IText;

class IGraphicsCarbon {
 public:
  IGraphicsCarbon(IGraphicsMac* graphicsMac, WindowRef window, ControlRef parentControl, short leftOffset,
                  short topOffset);
  ~IGraphicsCarbon();
  IGraphicsCarbon(const IGraphicsCarbon&) = delete;
  IGraphicsCarbon& operator=(const IGraphicsCarbon&) = delete;

  // The user pane that shows the editor; null when it could not be made.
  ControlRef GetView() const { return mPane; }
  // The context of the draw event in progress; null outside one.
  CGContextRef GetCGContext() const { return mDrawContext; }
  bool GetIsComposited() const { return mComposited; }

  // Makes the window's content and the pane w x h; false without a window or pane.
  bool Resize(int w, int h);
  // The menu or submenu model an item was chosen from, with its chosen index set; null when
  // nothing was chosen.
  IPopupMenu* CreateIPopupMenu(IPopupMenu* menu, IRECT* rect);
  // The Carbon menu for the model and its submenus, in the menu list; null for a model without
  // items or when no menu can be made.
  MenuRef CreateMenu(IPopupMenu* menu);
  void CreateTextEntry(IControl* control, IText* text, IRECT* textRect, const char* str, IParam* param);
  // Closes an open text entry, handing its text on when commit is set; resets the cursor and
  // the user focus in any case.
  void EndUserInput(bool commit);
  // Forgets the pending or shown help tag: its control and the text it points into are gone.
  void DropHelpTag();

 private:
  static OSStatus MainEventHandler(EventHandlerCallRef callRef, EventRef event, void* view);
  static void TimerHandler(EventLoopTimerRef timer, void* view);
  static OSStatus TextEntryHandler(EventHandlerCallRef callRef, EventRef event, void* view);

  OSStatus OnDraw(EventRef event);
  OSStatus OnMouse(EventHandlerCallRef callRef, EventRef event, UInt32 kind);
  OSStatus OnKey(EventRef event);
  void StartHelpTag();
  void CountDownHelpTag();
  void HideHelpTag();
  // Removes the menu and its submenus from the menu list. Static: a frame tick during the
  // popup may have closed the view.
  static void DeleteMenuTree(MenuRef menu);

  IGraphicsMac* mEngine;
  bool mComposited = false;
  WindowRef mHostWindow;
  ControlRef mPane = nullptr;
  EventLoopTimerRef mFrameTimer = nullptr;
  EventHandlerRef mPaneEventHandler = nullptr;
  EventHandlerRef mWindowEventHandler = nullptr;
  EventHandlerRef mTextEventHandler = nullptr;  // null when no text entry is open
  CGContextRef mDrawContext = nullptr;
  ControlRef mTextField = nullptr;
  IControl* mTextControl = nullptr;
  IParam* mTextParam = nullptr;  // null: the control itself takes the text
  int mLastMouseX = 0;
  int mLastMouseY = 0;
  short mPaneOffsetX;
  short mPaneOffsetY;
  bool mTagShown = false;
  int mTagControl = -1;
  int mTagTicks = 0;
  const char* mTagText = nullptr;  // the control's tooltip, not owned
};
