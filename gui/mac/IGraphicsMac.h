#pragma once
// The macOS editor engine: shows the back buffer in a Carbon or a Cocoa view, opens and closes
// that view, and gives the engine the platform's message boxes, file panels, folders, cursor
// and URLs. Plain C++ sees it too (the folder operations serve the framework): the Objective-C
// objects it holds stay behind untyped pointers here.
#include <CoreGraphics/CoreGraphics.h>

#include "IGraphics.h"
#include "heapbuf.h"
#include "wdlstring.h"

class IGraphicsCarbon;

class IGraphicsMac : public IGraphics {
 public:
  IGraphicsMac(IPlugBase* plug, int w, int h, int fps = 0);
  ~IGraphicsMac() override;

  bool DrawScreen(IRECT* rect) override;
  bool MeasureIText(IText* text, const char* str, IRECT* destRect) override;
  void ForceEndUserEdit() override;
  void Resize(int w, int h, int keepControls) override;
  bool WindowIsOpen() override;
  const char* GetGUIAPI() override;
  int ShowMessageBox(const char* text, const char* caption, int type) override;
  IPopupMenu* CreateIPopupMenu(IPopupMenu* menu, IRECT* rect) override;
  void CreateTextEntry(IControl* control, IText* text, IRECT* rect, const char* str, IParam* param) override;
  void HostPath(WDL_String* path) override;
  void PluginPath(WDL_String* path) override;
  void DesktopPath(WDL_String* path) override;
  void AppSupportPath(WDL_String* path, bool isSystem = false) override;
  void PromptForFile(WDL_String* file, EFileAction action = FILE_ACTION_OPEN, WDL_String* dir = nullptr,
                     const char* extensions = "") override;
  bool PromptForColor(IColor* color, const char* prompt = "") override;
  bool OpenURL(const char* url, const char* windowTitle = nullptr, const char* confirmMsg = nullptr,
               const char* errMsgOnFailure = nullptr) override;
  // The Cocoa view, added to parentView when given.
  void* OpenWindow(void* parentView) override;
  // The Carbon view in a host's window; returns its pane.
  void* OpenWindow(void* window, void* control, short leftOffset, short topOffset) override;
  // The Cocoa view in a borderless child window over a Carbon window.
  void AttachSubWindow(void* hostWindowRef) override;
  void RemoveSubWindow() override;
  void CloseWindow() override;
  void* GetWindow() override;
  bool GetTextFromClipboard(WDL_String* str) override;
  void UpdateFPS(int fps) override;
  void HideMouseCursor() override;
  void ShowMouseCursor() override;
  void UpdateTooltips() override;
  LICE_IBitmap* OSLoadBitmap(int id, const char* name) override;

  // The user's application-support folder; empty when the system names none.
  static void AppSupportPathStatic(WDL_String* path);
  // Creates the folder (its last component) when nothing exists at path; failures are silent.
  static void CheckAndCreateDir(WDL_String* path);

  IGraphicsCarbon* GetCarbonHost() const { return mCarbonHost; }
  // The frame rate, set by the Cocoa view when its timer changes rate.
  void SetFPS(int fps) { mFPS = fps; }
  // How many Carbon views this engine has closed: a view's handlers and timer compare it
  // before and after calling out to learn whether they were closed meanwhile (a new view may
  // sit at the old one's address).
  unsigned GetCarbonCloses() const { return mCarbonCloses; }

  WDL_String mBundleID;  // the plug-in bundle's identifier, set by the plug-in

 protected:
  // The blit once a context is chosen: the whole back buffer into the editor's rectangle,
  // pixel-doubled for a screen with two device pixels per point.
  void DrawToContext(CGContextRef context);

  IGraphicsCarbon* mCarbonHost = nullptr;
  unsigned mCarbonCloses = 0;
  void* mCocoaView = nullptr;                   // IGraphicsCocoa_vVexlora3_rtas*, one reference held
  CGColorSpaceRef mScreenColorSpace = nullptr;  // made by the first blit
  WDL_HeapBuf mRetinaPixels;                    // the doubled image; only grows
  void* mHostNSWindow = nullptr;                // NSWindow* over the Carbon window of AttachSubWindow
};

// A PNG resource of the bundle with that identifier, decoded into a new bitmap the caller
// owns; null when the name is null or not a ".png" (in any case) or there is no such resource.
LICE_IBitmap* LoadImgFromResourceOSX(const char* bundleID, const char* fileName);

#ifdef __OBJC__
@class NSString;
// An autoreleased string of the UTF-8 text; null for null or text that is not UTF-8.
NSString* ToNSString(const char* text);
#endif
