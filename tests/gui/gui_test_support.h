/*
 * Gives editor tests a plug-in with five parameters, controls that report their events, and a
 * fixture that joins both to a headless graphics engine. A test adds controls with Add and sends
 * input to the engine; the controls and the plug-in then write to the same log in the order they
 * are called. The plug-in has to exist before the engine and the controls, which keep pointers to
 * it.
 */
#pragma once
// A plug-in that logs what the editor engine asks of it, and a control that logs what the
// engine routes to it, both into one shared log so that tests can check the order.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "IGraphicsHeadless.h"
#include "IPlugBase.h"
#include "LoggingPlug.h"

// The values are parameter indices, and the last one is their number, which sizes the plug-in.
enum EGuiTestParam { kGain, kMode, kSwitch, kCount, kDepth, kNumGuiTestParams };

class GuiPlug : public LoggingPlug {
 public:
  GuiPlug() : LoggingPlug(kNumGuiTestParams) {
    GetParam(kGain)->InitDouble("Gain", 6.0, -12.0, 12.0, 0.1, "dB");
    GetParam(kMode)->InitEnum("Mode", 2, 4);
    const char* modes[] = {"Peak", "RMS", "EBU", "Off"};
    // Set after InitEnum, since an Init clears the texts. The default 2 shows "EBU".
    for (int i = 0; i < 4; ++i) GetParam(kMode)->SetDisplayText(i, modes[i]);
    // Set before InitInt, which keeps a kind that is already there; otherwise this would be an
    // integer parameter.
    GetParam(kSwitch)->mKind = PARAM_KIND_BOOL;
    GetParam(kSwitch)->InitInt("Switch", 0, 0, 1);
    GetParam(kSwitch)->SetDisplayText(0, "off");
    GetParam(kSwitch)->SetDisplayText(1, "on");
    GetParam(kCount)->InitInt("Count", 3, 0, 10);
    GetParam(kDepth)->InitDouble("Depth", -20.0, -60.0, 60.0, 0.1, "dB");
    // The sign is turned for display alone: the stored -20 is shown as 20.0.
    GetParam(kDepth)->mNegateDisplay = true;
  }

  void ResizeGraphics(int w, int h, int keep) override {
    Log("resize " + std::to_string(w) + "x" + std::to_string(h) + " " + std::to_string(keep));
  }
  void OnGUIIdle() override {
    // Off by default, as idle calls would otherwise mix with the events a test compares.
    if (mLogIdle) Log("plug idle");
  }
  void OnWindowNewGraphics() override { Log("new graphics"); }

  bool mLogIdle = false;
};

// A control that logs its events as "<name> <event>" into the plug-in's log.
class ProbeControl : public IControl {
 public:
  ProbeControl(GuiPlug* plug, const char* name, IRECT r, int paramIdx = -1)
      : IControl(plug, IRECTResize(r.L, r.T, r.W(), r.H()), paramIdx), mName(name), mLogPlug(plug) {}

  bool Draw(IGraphics* g) override {
    ++mDraws;
    // With an alpha of 0 nothing is painted, but the draw is still counted.
    if (mFill.A) g->FillIRect(&mFill, &mRECT, &mBlend);
    return true;
  }
  void OnMouseDown(int x, int y, IMouseMod* mod) override {
    // Logged before the prompt or the menu opens, so anything they cause to be logged comes after
    // it. The base handler runs last.
    Log("down " + Pos(x, y));
    if (mPromptOnPress) PromptUserInput();
    if (mChooseOnPress) mLastChoice = mPlug->GetGraphics()->CreateIPopupMenu(mMenu.get(), &mRECT);
    IControl::OnMouseDown(x, y, mod);
  }
  void OnMouseUp(int x, int y, IMouseMod*) override { Log("up " + Pos(x, y)); }
  void OnMouseDrag(int x, int y, int dX, int dY, IMouseMod*) override { Log("drag " + Pos(x, y) + " " + Pos(dX, dY)); }
  void OnMouseDblClick(int x, int y, IMouseMod* mod) override {
    Log("dblclick " + Pos(x, y));
    IControl::OnMouseDblClick(x, y, mod);
  }
  void OnMouseWheel(int x, int y, IMouseMod*, int d) override { Log("wheel " + Pos(x, y) + " " + std::to_string(d)); }
  bool OnKeyDown(int, int, int key) override {
    Log("key " + std::to_string(key));
    // The result tells the caller whether the key was used; a test clears mTakesKeys to play a
    // control that refuses it.
    return mTakesKeys;
  }
  void OnMouseOver(int x, int y, IMouseMod*) override { Log("over " + Pos(x, y)); }
  void OnMouseOut() override { Log("out"); }
  void OnGUIIdle() override { Log("idle"); }
  void TextFromTextEntry(const char* text) override { Log(std::string("text ") + text); }

  using IControl::mAuxParams;
  using IControl::mClampHi;
  using IControl::mClampLo;
  using IControl::mDirty;
  using IControl::mRedraw;
  using IControl::mValue;

  std::string mName;
  GuiPlug* mLogPlug;
  int mDraws = 0;
  IColor mFill{0, 0, 0, 0};
  bool mTakesKeys = true;
  bool mPromptOnPress = false;
  bool mChooseOnPress = false;
  std::unique_ptr<IPopupMenu> mMenu{new IPopupMenu};
  // What the latest menu call returned, or null before the first one.
  IPopupMenu* mLastChoice = nullptr;

 private:
  static std::string Pos(int x, int y) { return std::to_string(x) + "," + std::to_string(y); }
  void Log(const std::string& what) { mLogPlug->Log(mName + " " + what); }
};

// The plug-in with its headless engine attached, at the meter's base size.
class EditorTest : public ::testing::Test {
 protected:
  EditorTest() {
    // The engine is handed to the plug-in at once and goes with it, so the fixture must not delete
    // it.
    graphics = new IGraphicsHeadless(&plug, 616, 352, 30);
    plug.AttachGraphics(graphics);
  }

  // Passes the new control to the engine and returns a plain pointer for the test to inspect; the
  // test does not delete it.
  ProbeControl* Add(const char* name, IRECT r, int paramIdx = -1) {
    ProbeControl* c = new ProbeControl(&plug, name, r, paramIdx);
    graphics->AttachControl(c);
    return c;
  }

  GuiPlug plug;
  IGraphicsHeadless* graphics;  // owned by the plug-in
  IMouseMod left{true};
};
