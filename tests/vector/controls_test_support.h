#pragma once
// A plug-in with the real preset code (factory presets, user files in a temporary user folder,
// the default preset, .fxp files) and a headless editor, logging what the controls ask of it;
// elements made of coloured frames and a text layer for the controls to draw.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "IGraphicsHeadless.h"
#include "IPlugBase.h"
#include "IPlugPathes.h"
#include "IPlugPresetmanager.h"
#include "SVGControls.h"
#include "TempHome.h"

namespace controls_test {

// Parameters: two restored by presets (gain, mode), the rest not.
enum EParam { kGain, kMode, kScale, kSync, kSingle, kLong, kNumParams };
const int kFactoryPresets = 17;
const int kRescanCommand = 41;
const int kSaveDefaultCommand = 42;
const char* const kModes[] = {"Peak", "RMS", "EBU", "Leq", "Off"};
// More than twenty bytes each; in the second a two-byte character takes bytes 20 and 21.
const char* const kLongTexts[] = {"Twenty-one characters", "Nineteen charactersé!"};

// The headless engine that also notes each menu it shows with its submenus, one line an item:
// the text, "---" for a separator, "*" after a checked item, "Factory/Init" for an item of the
// submenu "Factory".
class RecordingGraphics : public IGraphicsHeadless {
 public:
  using IGraphicsHeadless::IGraphicsHeadless;

  IPopupMenu* CreateIPopupMenu(IPopupMenu* menu, IRECT* rect) override {
    std::vector<std::string> lines;
    if (menu) Describe(menu, "", &lines);
    mMenus.push_back(lines);
    return IGraphicsHeadless::CreateIPopupMenu(menu, rect);
  }

  std::vector<std::vector<std::string>> mMenus;

 private:
  static void Describe(const IPopupMenu* menu, const std::string& prefix, std::vector<std::string>* lines) {
    for (int i = 0; i < menu->GetNItems(); ++i) {
      const IPopupMenuItem* item = menu->GetItem(i);
      lines->push_back(prefix + (item->GetIsSeparator() ? "---" : item->GetText()) + (item->GetChecked() ? "*" : ""));
      if (item->GetSubmenu()) Describe(item->GetSubmenu(), prefix + item->GetText() + "/", lines);
    }
  }
};

class ControlPlug : public IPlugBase, public IPlugPathes, public IPlugPresetmanager {
 public:
  ControlPlug()
      : IPlugBase(kNumParams, "2-2", kFactoryPresets, "Effect", "Product", "Maker", 0x00010200, 'QV17', 'QVSN', 0,
                  false, false, false, kAPIRTAS) {
    GetParam(kGain)->InitDouble("Gain", 6.0, -12.0, 12.0, 0.1, "dB");
    GetParam(kMode)->InitEnum("Mode", 2, 5);
    for (int i = 0; i < 5; ++i) GetParam(kMode)->SetDisplayText(i, kModes[i]);
    GetParam(kScale)->InitDouble("Scale", 1.0, 1.0, 3.0, 0.01);
    GetParam(kSync)->mKind = PARAM_KIND_BOOL;
    GetParam(kSync)->InitEnum("Sync", 0, 2);
    GetParam(kSync)->SetDisplayText(0, "OFF");
    GetParam(kSync)->SetDisplayText(1, "ON");
    GetParam(kSingle)->InitEnum("Single", 0, 1);
    GetParam(kSingle)->SetDisplayText(0, "Only");
    GetParam(kLong)->InitEnum("Long", 0, 2);
    for (int i = 0; i < 2; ++i) GetParam(kLong)->SetDisplayText(i, kLongTexts[i]);
    for (int i = 0; i < kNumParams; ++i) GetParam(i)->mRestoreFromPreset = i == kGain || i == kMode;

    // As the product builds itself: the engine first, then the folders and the presets.
    mHeadless = new RecordingGraphics(this, 616, 352, 30);
    AttachGraphics(mHeadless);
    mHeadless->mHandleMouseOver = true;
    IPlugPathes::mPlug = this;
    MakePathes();
    IPlugPresetmanager::mPlug = this;
    mUserPresetFolder.Set(mProductFolder.Get());
    mDefaultPresetFolder.Set(mRTASFolder.Get());
    IPM_Scan_FactoryUserPresets(true);
    mLog.clear();
  }

  // Preset i: gain i - 8 dB, mode i mod 5, scale 1 + i / 10, sync on for odd i.
  static double FactoryGain(int i) { return i - 8.0; }
  static std::string FactoryName(int i) {
    static const char* const named[] = {"Init", "Factory Default", "A name of twenty-five chs", "Exactly twenty chars"};
    if (i < 4) return named[i];
    char numbered[16];
    std::snprintf(numbered, sizeof(numbered), "Preset %02d", i);
    return numbered;
  }
  int CreatePresets() override {
    for (int i = 0; i < kFactoryPresets; ++i) {
      MakePresetFromNamedParams(FactoryName(i).c_str(), kNumParams, kGain, FactoryGain(i), kMode, i % 5, kScale,
                                1.0 + i / 10.0, kSync, i % 2, kSingle, 0, kLong, 0);
    }
    return kFactoryPresets;
  }
  // The default: gain -3 dB, mode "Leq", scale 2, sync on.
  void InitDefaultPreset(IPreset* preset) override {
    InitPresetFromNamedParams1(preset, "Factory Default", kNumParams, kGain, -3.0, kMode, 3, kScale, 2.0, kSync, 1,
                               kSingle, 0, kLong, 1);
  }

  // Commands 41 and 42 as the product handles them, and the grip's movement read on its
  // command; every call is logged.
  void OnParamChange(int idx) override {
    if (mScanning) return;
    Log("change " + std::to_string(idx));
    if (mGrip && idx == mGrip->mActionIdx) Log("grip " + std::to_string(mGrip->mDX) + "," + std::to_string(mGrip->mDY));
    if (idx == kRescanCommand) IPM_Scan_FactoryUserPresets(false);
    if (idx == kSaveDefaultCommand) IPlugPresetmanager_WriteDefaultFXP(WDL_String(mRTASFolder.Get()));
  }
  void BeginInformHostOfParamChange(int idx) override { Log("begin " + std::to_string(idx)); }
  void InformHostOfParamChange(int idx, double) override { Log("inform " + std::to_string(idx)); }
  void EndInformHostOfParamChange(int idx) override { Log("end " + std::to_string(idx)); }
  void InformHostOfProgramChange() override { Log("program"); }
  int GetSamplePos() override { return 0; }
  double GetTempo() override { return 120.0; }
  void GetTimeSig(int* n, int* d) override { *n = *d = 4; }
  void GetTime(ITimeInfo*) override {}
  void ResizeGraphics(int, int, int) override {}
  bool SendMidiMsg(IMidiMsg*) override { return false; }

  IPreset* Preset(int i) { return mPresets.Get(i); }
  void SetCurrentPresetIdx(int i) { mCurrentPresetIdx = i; }
  double Value(int i) const { return GetParam(i)->mValue; }
  std::vector<double> Values() const {
    std::vector<double> values;
    for (int i = 0; i < kNumParams; ++i) values.push_back(Value(i));
    return values;
  }
  // The serialised state of a slot.
  std::vector<unsigned char> Bytes(int i) {
    IPreset* p = Preset(i);
    return p ? std::vector<unsigned char>(p->mChunk.GetBytes(), p->mChunk.GetBytes() + p->mChunk.Size())
             : std::vector<unsigned char>();
  }

  void Log(const std::string& what) { mLog.push_back(what); }
  // The log since the last call.
  std::vector<std::string> TakeLog() {
    std::vector<std::string> log;
    log.swap(mLog);
    return log;
  }
  // How often an entry stands in the log, without taking it.
  int Count(const std::string& what) const {
    int n = 0;
    for (const std::string& entry : mLog) n += entry == what;
    return n;
  }

  RecordingGraphics* mHeadless;        // owned by the base
  ISVGResizeControl* mGrip = nullptr;  // owned by the engine
  std::vector<std::string> mLog;
};

// An element of one rectangle layer, one atom per frame in the given colours, and, when asked,
// a last layer holding a text atom.
inline SVG_Element* FramesElement(SVG_Element_List* scene, std::vector<IColor> frames, bool withText = true) {
  SVG_Element* element = new SVG_Element;
  SVG_Layer* shapes = new SVG_Layer;
  for (const IColor& c : frames) {
    SVG_NAtom* atom = new SVG_NAtom;
    atom->mKind = SVG_KIND_ROUND_RECT;
    atom->mColor = c;
    shapes->AddAtom(atom);
  }
  element->AddLayer(shapes);
  if (withText) {
    SVG_Layer* text = new SVG_Layer;
    SVG_NAtom* label = text->CreateTextCairo(WDL_String("scene"), "", 11, SVG_NAtom_Text::SVG_WEIGHT_BOLD,
                                             SVG_NAtom_Text::SVG_SLANT_NORMAL, SVG_NAtom_Text::SVG_HALIGN_CENTER,
                                             SVG_NAtom_Text::SVG_VALIGN_MIDDLE, SVG_NAtom_Text::SVG_QUALITY_DEFAULT);
    label->mColor = IColor(255, 255, 255, 230);
    element->AddLayer(text);
  }
  scene->Add(element);
  return element;
}

inline const char* TextOf(SVG_Element* element) { return SVGTextAtom(element)->mText.Get(); }

// The plug-in with its engine in a fresh user folder, and a scene for the controls.
class ControlsTest : public ::testing::Test {
 protected:
  ControlsTest() : plug(new ControlPlug), graphics(plug->mHeadless) {}

  template <class C>
  C* Attach(C* control) {
    graphics->AttachControl(control);
    return control;
  }
  // A press and release at the centre of a rectangle, through the engine.
  void Click(const IRECT& r, IMouseMod mod = IMouseMod(true)) {
    const int x = (r.L + r.R) / 2, y = (r.T + r.B) / 2;
    graphics->OnMouseDown(x, y, &mod);
    graphics->OnMouseUp(x, y, &mod);
  }
  void Redraw() {
    IRECT all(0, 0, graphics->GetWidth(), graphics->GetHeight());
    graphics->Draw(&all);
  }
  IColor At(int x, int y) const {
    const LICE_pixel p = graphics->Pixel(x, y);
    return IColor(LICE_GETA(p), LICE_GETR(p), LICE_GETG(p), LICE_GETB(p));
  }

  TempHome home;
  SVG_Element_List scene;
  std::unique_ptr<ControlPlug> plug;
  RecordingGraphics* graphics;  // owned by the plug-in
  IMouseMod left{true};
};

}  // namespace controls_test
