#pragma once
// A test plug-in with a macOS editor engine in a host's Carbon window, and controls that log
// what the engine routes to them, into one log with the plug-in's own calls.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CarbonWorld.h"
#include "IGraphicsCarbon.h"
#include "IGraphicsMac.h"
#include "IPlugBase.h"
#include "LoggingPlug.h"

enum ECarbonTestParam { kGain, kMode, kCount, kSwitch, kNumCarbonTestParams };

class CarbonPlug : public LoggingPlug {
 public:
  CarbonPlug() : LoggingPlug(kNumCarbonTestParams) {
    GetParam(kGain)->InitDouble("Gain", 6.0, -12.0, 12.0, 0.1, "dB");
    GetParam(kMode)->InitEnum("Mode", 1, 3);
    const char* modes[] = {"Peak", "RMS", "EBU"};
    for (int i = 0; i < 3; ++i) GetParam(kMode)->SetDisplayText(i, modes[i]);
    GetParam(kCount)->InitInt("Count", 3, 0, 100);
    GetParam(kSwitch)->InitInt("Switch", 0, 0, 1);
    GetParam(kSwitch)->mKind = PARAM_KIND_BOOL;
  }

  // As the host binding does: the view is closed and, when the host hands its window over
  // again, opened anew at the new size.
  void ResizeGraphics(int w, int h, int keep) override {
    Log("resize " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(keep));
    if (!mClosesOnResize) return;
    IGraphics* graphics = GetGraphics();
    graphics->CloseWindow();
    if (mReopenIn) graphics->OpenWindow(mReopenIn, nullptr, mReopenX, mReopenY);
  }
  // A resize asked for by the editor's idle handler, as a GUI-scale change does: the controls
  // are drawn again at the new size.
  void OnGUIIdle() override {
    if (!mResizeTo) return;
    const int scale = mResizeTo;
    mResizeTo = 0;
    GetGraphics()->Resize(616 * scale, 352 * scale, mKeepControls);
    GetGraphics()->SetAllControlsDirty();
  }

  int mResizeTo = 0;
  int mKeepControls = 1;
  bool mClosesOnResize = true;  // else the view is resized in place
  WindowRef mReopenIn = nullptr;
  short mReopenX = 0;
  short mReopenY = 0;
};

// A control that logs "<name> <event>" with positions and, for presses, the modifiers.
class Probe : public IControl {
 public:
  Probe(CarbonPlug* plug, const char* name, IRECT r, int paramIdx = -1, IColor fill = IColor(0, 0, 0, 0))
      : IControl(plug, IRECTResize(r.L, r.T, r.W(), r.H()), paramIdx), mName(name), mLogPlug(plug), mFill(fill) {}

  bool Draw(IGraphics* g) override {
    if (mFill.A) g->FillIRect(&mFill, &mRECT);
    return true;
  }
  void OnMouseDown(int x, int y, IMouseMod* mod) override {
    Log("down " + Pos(x, y) + Mods(mod));
    if (mChooseOnPress) mLastChoice = mPlug->GetGraphics()->CreateIPopupMenu(&mMenu, &mRECT);
    IControl::OnMouseDown(x, y, mod);
  }
  void OnMouseUp(int x, int y, IMouseMod*) override { Log("up " + Pos(x, y)); }
  void OnMouseDrag(int x, int y, int, int, IMouseMod*) override { Log("drag " + Pos(x, y)); }
  void OnMouseDblClick(int x, int y, IMouseMod* mod) override { Log("dblclick " + Pos(x, y) + Mods(mod)); }
  void OnMouseWheel(int x, int y, IMouseMod*, int d) override { Log("wheel " + Pos(x, y) + " " + std::to_string(d)); }
  bool OnKeyDown(int, int, int key) override {
    Log("key " + std::to_string(key));
    return mTakesKeys;
  }
  void OnMouseOver(int x, int y, IMouseMod*) override {
    Log("over " + Pos(x, y));
    if (mCloseOnOver) mPlug->GetGraphics()->CloseWindow();
  }
  void TextFromTextEntry(const char* text) override {
    Log(std::string("text ") + text);
    if (mCloseOnText) mPlug->GetGraphics()->CloseWindow();
  }

  std::string mName;
  CarbonPlug* mLogPlug;
  IColor mFill;
  bool mTakesKeys = true;
  bool mChooseOnPress = false;
  bool mCloseOnText = false;  // the text taken closes the editor's view
  bool mCloseOnOver = false;  // the mouse coming over closes the editor's view
  IPopupMenu mMenu;
  IPopupMenu* mLastChoice = nullptr;

 private:
  static std::string Pos(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
  static std::string Mods(const IMouseMod* mod) {
    std::string s;
    if (mod->L) s += " L";
    if (mod->R) s += " R";
    if (mod->S) s += " S";
    if (mod->C) s += " C";
    if (mod->A) s += " A";
    return s;
  }
  void Log(const std::string& what) { mLogPlug->Log(mName + " " + what); }
};

// The plug-in with its engine (616 x 352 at 30 frames per second) and a host window whose
// content starts at (200, 100) on the screen.
class CarbonViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    MacWorld::Reset();
    plug.reset(new CarbonPlug);
    engine = new IGraphicsMac(plug.get(), 616, 352, 30);
    plug->AttachGraphics(engine);
  }
  void TearDown() override {
    plug.reset();
    EXPECT_TRUE(MacWorld::CarbonMisuses().empty()) << "first: " << MacWorld::CarbonMisuses().front();
    MacWorld::Reset();
  }

  WindowRef NewWindow(bool composited, int width = 616, int height = 352) {
    const Rect content = {100, 200, static_cast<SInt16>(100 + height), static_cast<SInt16>(200 + width)};
    WindowRef made = nullptr;
    CreateNewWindow(kDocumentWindowClass, composited ? kWindowCompositingAttribute : kWindowNoAttributes, &content,
                    &made);
    return made;
  }
  // The editor in a new host window, at the offsets.
  void Open(bool composited = true, short x = 0, short y = 0, int width = 616, int height = 352) {
    window = NewWindow(composited, width, height);
    pane = static_cast<ControlRef>(engine->OpenWindow(window, nullptr, x, y));
    offsetX = x;
    offsetY = y;
  }
  Probe* Add(const char* name, IRECT r, int paramIdx = -1, IColor fill = IColor(0, 0, 0, 0)) {
    Probe* probe = new Probe(plug.get(), name, r, paramIdx, fill);
    engine->AttachControl(probe);
    return probe;
  }
  // Mouse events at editor coordinates.
  OSStatus Down(int x, int y, UInt32 mods = 0, EventMouseButton button = kEventMouseButtonPrimary, UInt32 clicks = 1) {
    return MacWorld::SendMouseDown(window, x + offsetX, y + offsetY, mods, button, clicks);
  }
  OSStatus Up(int x, int y) { return MacWorld::SendMouseUp(window, x + offsetX, y + offsetY); }
  OSStatus Move(int x, int y) { return MacWorld::SendMouseMoved(window, x + offsetX, y + offsetY); }
  OSStatus Drag(int x, int y) { return MacWorld::SendMouseDragged(window, x + offsetX, y + offsetY); }
  OSStatus Wheel(int x, int y, SInt32 d, EventMouseWheelAxis axis = kEventMouseWheelAxisY) {
    return MacWorld::SendMouseWheel(window, x + offsetX, y + offsetY, d, axis);
  }
  // The open text field (the pane's only subview), or null.
  ControlRef TextField() const {
    const std::vector<HIViewRef> fields = MacWorld::Subviews(pane);
    return fields.empty() ? nullptr : fields.front();
  }

  std::unique_ptr<CarbonPlug> plug;
  IGraphicsMac* engine = nullptr;  // the plug-in's
  WindowRef window = nullptr;
  ControlRef pane = nullptr;
  short offsetX = 0;
  short offsetY = 0;
};
