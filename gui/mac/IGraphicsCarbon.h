#pragma once
// The editor's view inside a host's Carbon window: a user pane with the window's events, the
// draw context of the draw event in progress, a frame timer, menus, help tags and text entry.
// So far only what the engine calls: the view does not appear in the window yet.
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

  // The user pane that shows the editor; null while there is none.
  ControlRef GetView() const { return mView; }
  // The context of the draw event in progress; null outside one.
  CGContextRef GetCGContext() const { return mCGC; }
  bool GetIsComposited() const { return mIsComposited; }

  void Resize(int w, int h);
  IPopupMenu* CreateIPopupMenu(IPopupMenu* menu, IRECT* rect);
  void CreateTextEntry(IControl* control, IText* text, IRECT* textRect, const char* str, IParam* param);
  // Closes an open text entry, taking its text into the control when commit is set.
  void EndUserInput(bool commit);

 private:
  IGraphicsMac* mGraphicsMac;
  WindowRef mWindow;
  ControlRef mView = nullptr;
  CGContextRef mCGC = nullptr;
  bool mIsComposited = false;
};
