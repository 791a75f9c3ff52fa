#pragma once
// The platform-neutral editor engine: owns the controls and a back buffer of the editor's
// size, decides per timer tick what to redraw, carries values between plug-in and controls,
// routes mouse and key events, runs the value prompts and offers the drawing primitives.
// Everything that needs the window system is a pure virtual the platform layer fills.
#include "IBitmapCache.h"
#include "IControl.h"
#include "IGraphicsStructs.h"
#include "IPopupMenu.h"
#include "RelaxedAtomic.h"
#include "lice.h"
#include "lice_text.h"
#include "ptrlist.h"
#include "wdlstring.h"

class IParam;
class IPlugBase;

class IGraphics {
 public:
  IGraphics(IPlugBase* plug, int w, int h, int fps = 0);

  // Platform operations, in this order; the pure ones are the platform layer's.
  virtual bool DrawScreen(IRECT* rect) = 0;
  virtual bool MeasureIText(IText* text, const char* str, IRECT* destRect);
  virtual void ForceEndUserEdit() = 0;
  virtual void Resize(int w, int h, int keepControls);
  virtual void NewGraphics();
  virtual bool WindowIsOpen() { return GetWindow() != nullptr; }
  virtual const char* GetGUIAPI() { return ""; }
  virtual int ShowMessageBox(const char* text, const char* caption, int type) = 0;
  // Shows the menu modally at rect; returns the menu or submenu an item was chosen from, with
  // its chosen index set, or null when dismissed.
  virtual IPopupMenu* CreateIPopupMenu(IPopupMenu* menu, IRECT* rect) = 0;
  virtual void CreateTextEntry(IControl* control, IText* text, IRECT* rect, const char* str, IParam* param) = 0;
  virtual void HostPath(WDL_String* path) = 0;
  virtual void PluginPath(WDL_String* path) = 0;
  virtual void DesktopPath(WDL_String* path) = 0;
  virtual void AppSupportPath(WDL_String* path, bool isSystem = false) = 0;
  // Modal open or save dialog; the chosen path replaces file, an empty file means cancelled.
  virtual void PromptForFile(WDL_String* file, EFileAction action = FILE_ACTION_OPEN, WDL_String* dir = nullptr,
                             const char* extensions = "") = 0;
  virtual bool PromptForColor(IColor* color, const char* prompt = "") = 0;
  virtual bool OpenURL(const char* url, const char* windowTitle = nullptr, const char* confirmMsg = nullptr,
                       const char* errMsgOnFailure = nullptr) = 0;
  virtual void* OpenWindow(void* parent) = 0;
  virtual void* OpenWindow(void*, void*, short, short) { return nullptr; }
  virtual void AttachSubWindow(void*) {}
  virtual void RemoveSubWindow() {}
  virtual void CloseWindow() = 0;
  virtual void* GetWindow() = 0;
  virtual bool GetTextFromClipboard(WDL_String* str) = 0;
  virtual void UpdateFPS(int fps) = 0;
  virtual ~IGraphics();
  virtual void HideMouseCursor() {}
  virtual void ShowMouseCursor() {}
  virtual void UpdateTooltips() = 0;
  virtual LICE_IBitmap* OSLoadBitmap(int id, const char* name) = 0;

  IGraphics(const IGraphics&) = delete;
  IGraphics& operator=(const IGraphics&) = delete;

  // Contents. The engine owns what it is given; indices are the attach order.
  int AttachControl(IControl* control);
  IControl* GetControl(int idx) const { return mControls.Get(idx); }
  int GetNControls() const { return mControls.GetSize(); }
  IPlugBase* GetPlug() const { return mPlug; }
  int GetWidth() const { return mWidth; }
  int GetHeight() const { return mHeight; }
  int FPS() const { return mFPS; }
  // Whoever is handed the back buffer may draw into it: what the engine knows of its pixels is
  // given up.
  LICE_IBitmap* GetDrawBitmap() const {
    mFillKnown = false;
    return mDrawBitmap;
  }
  const IRECT* GetDrawRECT() const { return &mDrawRECT; }
  // The finished pictures of this editor's vector drawing; emptied with every new back buffer.
  IBitmapCache* GetBitmapCache() { return &mBitmapCache; }

  // Makes the back buffer; false when a bitmap of the editor's size cannot be made, and the
  // back buffer is then kept as it was.
  bool PrepDraw();

  // One timer tick: the plug-in's idle call, then whether anything must be redrawn, with r
  // (empty on entry) grown to cover it.
  bool IsDirty(IRECT* r);
  // Redraws r into the back buffer and shows it.
  bool Draw(IRECT* r);

  // Values between plug-in and controls.
  void SetParameterFromPlug(int paramIdx, double value, bool isNormalized);
  void SetControlFromPlug(int controlIdx, double normalizedValue);
  void SetParameterFromGUI1(int paramIdx, double value, bool isNormalized);
  void SetAllControlsDirty(bool pushToPlug = false);
  void ResizeUpdateControls(int baseW, int baseH, double scaleX, double scaleY);

  // Drawing into the back buffer. Bitmaps are clipped to the rectangle being redrawn.
  bool DrawBitmap(IBitmap* bitmap, IRECT* dest, int srcX, int srcY, const IChannelBlend* blend);
  bool DrawBitmap(IBitmap* bitmap, IRECT* dest, int frame = 1, const IChannelBlend* blend = nullptr);
  bool FillIRect(const IColor* color, IRECT* rect, const IChannelBlend* blend = nullptr);
  // Measuring sets rect to the text's extent, placed by the style's alignment.
  bool DrawIText(IText* text, const char* str, IRECT* rect, bool measure = false);
  // The process-wide font for the style, made on first use; null when none can be made.
  LICE_CachedFont* CacheFont(IText* text);

  // Events from the platform layer, in editor pixels.
  void OnMouseDown(int x, int y, IMouseMod* mod);
  void OnMouseUp(int x, int y, IMouseMod* mod);
  void OnMouseDrag(int x, int y, IMouseMod* mod);
  bool OnMouseOver(int x, int y, IMouseMod* mod);
  bool OnMouseDblClick(int x, int y, IMouseMod* mod);
  void OnMouseWheel(int x, int y, IMouseMod* mod, int d);
  bool OnKeyDown(int x, int y, int key);
  void ReleaseMouseCapture();

  // The host's automation click: the parameter under the mouse, and the last one asked about
  // (given once).
  int GetParamIdxForPTAutomation(int x, int y);
  int GetLastClickedParamForPTAutomation();

  // The value prompt: a menu of the parameter's display texts or a text entry.
  void PromptUserInput(IControl* control, IParam* param, IRECT* rect);
  // The platform's answer to a confirmed text entry opened for a parameter.
  void SetFromStringAfterPrompt(IControl* control, IParam* param, const char* text);

  // Dispatch state, read by the platform views and the plug-in.
  int mMouseCapture = -1;
  int mMouseOver = -1;
  int mMouseX = 0;
  int mMouseY = 0;
  bool mHandleMouseOver = false;
  bool mStrict = true;
  bool mEnableTooltips = false;
  bool mMouseDown = false;
  IMouseMod mLastMouseMod;

 protected:
  // The control under (x, y) from the last attached down, skipping hidden and grayed ones; -1
  // when none.
  int GetMouseControlIdx(int x, int y) const;
  // Drops every control, last first, and whatever referred to them.
  void DeleteControls();

  int mFPS;
  WDL_PtrList<IControl> mControls;
  IPlugBase* mPlug;
  IRECT mDrawRECT;
  bool mCursorHidden = false;
  int mHiddenCursorX = -1;
  int mHiddenCursorY = -1;
  LICE_SysBitmap* mDrawBitmap = nullptr;
  int mWidth;
  int mHeight;
  int mIdleTicks = 0;
  // Asked by the host's thread, set on the editor's.
  RelaxedAtomic<int> mLastClickedParam{-1};
  IControl* mKeyCatcher = nullptr;
  IBitmapCache mBitmapCache;

 private:
  // A background filled over the whole back buffer every redraw, while the window shows only
  // the redrawn rectangle: the engine knows that the back buffer holds mFillColor everywhere but
  // in mDrawn, the box around what was drawn since, so the same fill again writes only that box.
  void NoteDrawn(long long l, long long t, long long r, long long b);
  mutable bool mFillKnown = false;
  LICE_pixel mFillColor = 0;
  long long mDrawnL = 0, mDrawnT = 0, mDrawnR = 0, mDrawnB = 0;  // empty when right <= left
};
