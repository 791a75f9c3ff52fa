// The meter's editor at run time: the engine, the refresh of bars, LEDs and readouts from the
// editor's ticks, the captions and the shown group of the active meter type, and rescaling.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "IGraphics.h"
#include "IGraphicsMac.h"
#include "LoudnessMath.h"
#include "SVGControls.h"
#include "Vexlora3.h"
#include "Vexlora3Readings.h"

namespace {

// The bars' scale.
const double METER_BAR_MIN_DB = -60.0;
const double METER_BAR_MAX_DB = 12.0;

// The readouts' value controls by the OUT parameter they show.
struct ReadoutControl {
  int param;
  int Vexlora3::*control;
};
// clang-format off
const ReadoutControl kReadoutControls[] = {
  {PARAM_OUT_RMS_IL,       &Vexlora3::mRMSILControl},
  {PARAM_OUT_RMS_ML,       &Vexlora3::mRMSMLControl},
  {PARAM_OUT_RMS_ML_MAX,   &Vexlora3::mRMSMLMaxControl},
  {PARAM_OUT_RMS_PEAK_MAX, &Vexlora3::mRMSPeakMaxControl},
  {PARAM_OUT_RMS_TP_MAX,   &Vexlora3::mRMSTPMaxControl},
  {PARAM_OUT_RMS_CREST,    &Vexlora3::mRMSCrestControl},
  {PARAM_OUT_EBU_IL,       &Vexlora3::mEBUILControl},
  {PARAM_OUT_EBU_ML,       &Vexlora3::mEBUMLControl},
  {PARAM_OUT_EBU_ML_MAX,   &Vexlora3::mEBUMLMaxControl},
  {PARAM_OUT_EBU_SL,       &Vexlora3::mEBUSLControl},
  {PARAM_OUT_EBU_SL_MAX,   &Vexlora3::mEBUSLMaxControl},
  {PARAM_OUT_EBU_TP_MAX,   &Vexlora3::mEBUTPMaxControl},
  {PARAM_OUT_EBU_LRA,      &Vexlora3::mEBULRAControl},
};

// Unit captions that follow the offset switches.
const char* const kRMSUnits[] = {"dBFS", "dB"};
const char* const kEBUUnits[] = {"LUFS", "LU"};

// Labels of the six bars: the RMS meter's channels, and the EBU meter's by configuration.
const char* const kRMSChannelLabels[6] = {"L", "R", "3", "4", "5", "6"};
const char* const kEBUChannelLabels[][6] = {
  {"M", "",  "",   "",    "",    ""},    // 1.0
  {"L", "R", "",   "",    "",    ""},    // 2.0
  {"L", "R", "Ls", "Rs",  "",    ""},    // 4.0
  {"L", "R", "Ls", "Rs",  "LFE", ""},    // 4.1
  {"L", "R", "C",  "LFE", "Ls",  "Rs"},  // 5.1
};
// clang-format on
const int kEBUConfigs = static_cast<int>(sizeof(kEBUChannelLabels) / sizeof(kEBUChannelLabels[0]));

// The text control at idx; null for an index the layout did not fill.
ITextControl_SVG1* TextControl(IGraphics* graphics, int idx) {
  return graphics ? static_cast<ITextControl_SVG1*>(graphics->GetControl(idx)) : nullptr;
}

// A shown text is replaced only when it changes, so an unchanged one causes no redraw.
void SetText(IGraphics* graphics, int idx, const char* text) {
  ITextControl_SVG1* control = TextControl(graphics, idx);
  if (!control || std::strcmp(control->mStr.Get(), text) == 0) return;
  control->SetDirty(true);
  control->mStr.Set(text);
}

}  // namespace

void Vexlora3::CreateEditorEngine() {
  IGraphicsMac* graphics = new IGraphicsMac(this, static_cast<int>(mGUIWidth * mGUIScaleX),
                                            static_cast<int>(mGUIHeight * mGUIScaleY), GUI_FPS);
  graphics->mBundleID.Set(PLUG_BUNDLE_ID);
  AttachGraphics(graphics);
  graphics->mHandleMouseOver = true;
}

// The engine goes before the scene and the preset manager that its controls refer to.
void Vexlora3::DestroyEditor() {
  IGraphics* graphics = mGraphics;
  mGraphics = nullptr;
  mResizeControl = nullptr;
  delete graphics;
}

void Vexlora3::NoteEditorThread() { mEditorThread.store(std::this_thread::get_id(), std::memory_order_relaxed); }

bool Vexlora3::OnEditorThread() const {
  return mEditorThread.load(std::memory_order_relaxed) == std::this_thread::get_id();
}

void Vexlora3::NoteEditorView() {
  WDL_MutexLock lock(&mEditorViewMutex);
  mEditorViewOpen = mGraphics && mGraphics->WindowIsOpen();
}

void Vexlora3::OnGUIOpen() {
  NoteEditorThread();
  // A scale loaded from "default.fxp" takes effect at the first opening (which closes the view
  // again for the host to open it at the new size).
  if (!mGUIOpened && mGraphics) {
    mGraphics->Resize(static_cast<int>(mGUIWidth * mGUIScaleX), static_cast<int>(mGUIHeight * mGUIScaleY), 1);
  }
  mGUIOpened = true;
  NoteEditorView();
  // Captions left due by a view closed before its next tick.
  if (mGUIDue.exchange(false, std::memory_order_acq_rel)) ApplyGUILocked();
}

void Vexlora3::OnGUIClose() {}

void Vexlora3::OnGUIIdle() {
  if (!mGUIOpened || !mGraphics) return;
  NoteEditorThread();
  if (mResizePending) {
    mResizePending = false;
    mGraphics->Resize(static_cast<int>(mGUIWidth * mGUIScaleX), static_cast<int>(mGUIHeight * mGUIScaleY), 1);
  }
  // Captions asked for by another thread while the view was open.
  if (mGUIDue.exchange(false, std::memory_order_acq_rel)) ApplyGUILocked();
  // Each flag is cleared first: one the audio thread raises again meanwhile stays for the next tick.
  if (mBarsDue) {
    mBarsDue = false;
    ProcessDoubleReplacing_GUI0();
  }
  if (mReadoutsDue) {
    mReadoutsDue = false;
    ProcessDoubleReplacing_GUI1();
  }
}

void Vexlora3::ProcessDoubleReplacing_GUI0() {
  const int type = mMeterType;
  const ChannelPeakHold* holds = nullptr;
  if (type == METER_TYPE_EBU && mEBUMeter) holds = mEBUMeter->mChannelPeak;
  if (type == METER_TYPE_RMS && mRMSMeter) holds = mRMSMeter->mChannelPeak;
  if (!holds) return;
  for (int k = 0; k < 6; ++k) {
    const double bar = holds[k].mBar.load(std::memory_order_relaxed);
    const double hold = holds[k].mHold.load(std::memory_order_relaxed);
    UpdateMeter(AmplitudeToDb(std::fabs(bar)), AmplitudeToDb(std::fabs(hold)), mBarControls[k], mBarValueControls[k],
                mLEDControls[k]);
  }
}

void Vexlora3::UpdateMeter(double barDb, double textDb, int barControl, int textControl, int ledControl) {
  IGraphics* graphics = mGraphics;
  if (!graphics) return;
  const double v = barDb > METER_BAR_MIN_DB ? barDb : METER_BAR_MIN_DB;
  const double value = v < METER_BAR_MAX_DB ? (v - METER_BAR_MIN_DB) / (METER_BAR_MAX_DB - METER_BAR_MIN_DB) : 1.0;
  graphics->SetControlFromPlug(barControl, value);

  const double r = RoundToTenth(textDb);
  char text[20];
  if (r > SILENCE_DB)
    std::snprintf(text, sizeof(text), " %.1lf", r);
  else
    std::snprintf(text, sizeof(text), "-inf");
  SetText(graphics, textControl, text);

  graphics->SetControlFromPlug(ledControl, r > 0.0 ? 1.0 : 0.0);
}

void Vexlora3::ProcessDoubleReplacing_GUI1() {
  IGraphics* graphics = mGraphics;
  if (!graphics) return;
  // The same readings the OUT parameters send and the runner prints; the meters keep them as shown.
  const ShownReadings shown = ReadActiveShown(*this);
  KeepShown(shown);
  for (int i = 0; i < shown.count; ++i) {
    const ShownReading& reading = shown.items[i];
    for (const ReadoutControl& rc : kReadoutControls) {
      if (rc.param != reading.param) continue;
      char text[20];
      FormatShown(reading, text, sizeof(text));
      SetText(graphics, this->*rc.control, text);
    }
  }
}

void Vexlora3::UpdateGUI() {
  // A caption's text must not change while the editor thread draws it: from another thread, with
  // a view open, the next tick applies what is due.
  WDL_MutexLock lock(&mEditorViewMutex);
  if (mEditorViewOpen && !OnEditorThread()) {
    mGUIDue.store(true, std::memory_order_release);
    return;
  }
  ApplyGUI();
}

void Vexlora3::ApplyGUILocked() {
  WDL_MutexLock lock(&mEditorViewMutex);
  ApplyGUI();
}

void Vexlora3::ApplyGUI() {
  IGraphics* graphics = mGraphics;
  if (!graphics) return;
  auto hide = [graphics](const WDL_TypedBuf<int>& group, bool hidden) {
    for (int i = 0; i < group.GetSize(); ++i) {
      if (IControl* control = graphics->GetControl(group.Get()[i])) control->Hide(hidden);
    }
  };
  const int type = mMeterType;
  hide(mRMSControls, true);
  hide(mEBUControls, true);
  if (type == METER_TYPE_EBU) hide(mEBUControls, false);
  if (type == METER_TYPE_RMS) hide(mRMSControls, false);

  const int rmsOffset = mRMSOffset;
  if (rmsOffset == 0 || rmsOffset == 1) {
    for (int idx : {mRMSILUnitControl, mRMSMLUnitControl, mRMSMLMaxUnitControl})
      SetText(graphics, idx, kRMSUnits[rmsOffset]);
  }
  const int ebuOffset = mEBUOffset;
  if (ebuOffset == 0 || ebuOffset == 1) {
    for (int idx :
         {mEBUILUnitControl, mEBUSLUnitControl, mEBUSLMaxUnitControl, mEBUMLUnitControl, mEBUMLMaxUnitControl})
      SetText(graphics, idx, kEBUUnits[ebuOffset]);
  }

  if (type == METER_TYPE_RMS) {
    for (int c = 0; c < 6; ++c) SetText(graphics, mChannelLabelControls[c], kRMSChannelLabels[c]);
    SetText(graphics, mBarCaptionControl, "Peak");
    SetText(graphics, mBarUnitControl, "dBFS");
  } else if (type == METER_TYPE_EBU) {
    SetText(graphics, mBarCaptionControl, "True Peak");
    SetText(graphics, mBarUnitControl, "dBTP");
    const int config = mEBUChannelConfig;
    if (config >= 0 && config < kEBUConfigs) {
      for (int c = 0; c < 6; ++c) SetText(graphics, mChannelLabelControls[c], kEBUChannelLabels[config][c]);
    }
  }
}

void Vexlora3::OnWindowResize(int keepControls) {
  if (keepControls != 1 || !mGraphics) return;
  NoteEditorThread();
  // The host binding closes the view before it resizes the window.
  NoteEditorView();
  ScaleSVGScene();
  mGraphics->ResizeUpdateControls(static_cast<int>(mGUIWidth), static_cast<int>(mGUIHeight), mGUIScaleX, mGUIScaleY);
  RedrawParamControls();
  UpdateGUI();
}

// The engine's mouse state: the button held since a press on a click control, and the
// modifiers of the last mouse event.
bool Vexlora3::EditorMouseDown() const { return mGraphics && mGraphics->mMouseDown; }

bool Vexlora3::EditorCtrlClickWithoutShift() const {
  return mGraphics && mGraphics->mLastMouseMod.C && !mGraphics->mLastMouseMod.S;
}

bool Vexlora3::EditorGripMovement(double* dx, double* dy) const {
  if (!mResizeControl) return false;
  *dx = mResizeControl->mDX;
  *dy = mResizeControl->mDY;
  return true;
}

// The gain field takes the value as the user's input and hands it on to the plug-in, which sets
// the parameter and tells the host; without an editor the base does both directly.
void Vexlora3::SetParameterThroughEditor(int idx, double value) {
  if (mGraphics)
    mGraphics->SetParameterFromGUI1(idx, value, false);
  else
    IPlugBase::SetParameterFromGUI1(idx, value, false);
}
