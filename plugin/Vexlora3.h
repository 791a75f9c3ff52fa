#pragma once
// The level and loudness meter plug-in: parameter table, lifecycle, audio path, parameter
// changes, editor commands and factory presets. The editor side is in Vexlora3_scene.cpp (the
// vector scene), Vexlora3_layout.cpp (the controls) and Vexlora3_editor.cpp (the refresh).
#include <atomic>
#include <string>
#include <thread>

#include "EBUMM6.h"
#include "IPlugPathes.h"
#include "IPlugPresetmanager.h"
#include "IPlugRTAS.h"
#include "RMSMM6.h"
#include "SVGScene.h"
#include "Vexlora3Defs.h"
#include "W_Filter.h"
#include "heapbuf.h"
#include "mutex.h"
#include "wdlstring.h"

class ISVGResizeControl;

// The build date the editor shows after "Build:", the compiler's date of the plug-in.
extern const char kVexlora3BuildDate[];

class Vexlora3 : public IPlugRTAS, public IPlugPathes, public IPlugPresetmanager {
 public:
  explicit Vexlora3(IPlugInstanceInfo instanceInfo);
  ~Vexlora3() override;

  void Reset() override;
  void OnParamChange(int idx) override;
  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override;

  int CreatePresets() override;
  void InitDefaultPreset(IPreset* preset) override;
  // The factory preset of that name restored as the editor's preset menu restores one; false
  // if no factory preset has the name. The runner's --preset.
  bool RestoreFactoryPreset(const std::string& name);

  // Defines the 29 parameters; every setting takes its mirror's value as default.
  void InitParameter();
  // Sets the meters, the weighting filters and the refresh periods up for rate, which becomes
  // mDSPSampleRate; when an allocation fails, everything stays as it was and the exception
  // is passed on.
  void InitDSP(double rate);

  // Editor side (Vexlora3_scene.cpp, Vexlora3_layout.cpp, Vexlora3_editor.cpp).
  void OnGUIOpen() override;
  void OnGUIClose() override;
  void OnGUIIdle() override;
  void OnWindowResize(int keepControls) override;

  // The 60 elements of the editor's vector scene, and the three builders of one meter channel.
  void InitSVGData();
  void InitSVG_MeterBar(int index);
  void InitSVG_MeterTxt(int index);
  void InitSVG_MeterLed(int index);
  // Status 0 attaches the 177 controls and places them, 1 only places them again.
  void InitControls(IGraphics* graphics, int status);
  // The shown group, the unit captions and the bar captions and labels of the active type.
  void UpdateGUI();
  // The six bars, their value texts and over LEDs; the numeric readouts.
  void ProcessDoubleReplacing_GUI0();
  void ProcessDoubleReplacing_GUI1();
  void UpdateMeter(double barDb, double textDb, int barControl, int textControl, int ledControl);

  bool mLoadingDefaults = false;
  double mDSPSampleRate;
  int mDSPBlockSize;
  bool mInParamChange = false;
  bool mTransportWasRunning = false;
  WDL_String mVersionCaption;
  WDL_String mBuildCaption;
  double mGUIWidth = GUI_BASE_WIDTH;
  double mGUIHeight = GUI_BASE_HEIGHT;
  // Read by the editor's timer without the lock.
  RelaxedAtomic<double> mGUIScaleX{1.0};
  RelaxedAtomic<double> mGUIScaleY{1.0};
  RelaxedAtomic<bool> mGUIOpened{false};
  RelaxedAtomic<bool> mResizePending{false};
  // Raised by the audio thread, cleared by the editor's timer.
  RelaxedAtomic<bool> mBarsDue{false};
  RelaxedAtomic<bool> mReadoutsDue{false};
  ISVGResizeControl* mResizeControl = nullptr;  // the editor's grip, not owned
  SVG_Element_List mSVGScene;

  // Mirrors of the settings: plain values, written under the lock, read by the audio path and,
  // without the lock, by the editor.
  RelaxedAtomic<double> mGUIScale{1.0};
  RelaxedAtomic<int> mGUILayout{1};

  double mBarsPeriodMs = 50.0;
  double mReadoutsPeriodMs = 200.0;
  double mAutomationPeriodMs = 50.0;
  int mBarsPeriod = 0;
  int mBarsCounter = 0;
  int mReadoutsPeriod = 0;
  int mReadoutsCounter = 0;
  int mAutomationPeriod = 0;
  int mAutomationCounter = 0;

  RelaxedAtomic<int> mMeterType{METER_TYPE_RMS};
  RelaxedAtomic<int> mSync{0};
  RelaxedAtomic<int> mWriteAutomation{0};
  RelaxedAtomic<int> mRMSChannelConfig{RMS_CH_STEREO};
  RelaxedAtomic<double> mRMSGain{0.0};
  RelaxedAtomic<double> mRMSRefLevel{-18.0};
  RelaxedAtomic<int> mRMSMeterMode{RMS_MODE_SUM};
  RelaxedAtomic<double> mRMSWindow{600.0};
  RelaxedAtomic<int> mRMSOffset{0};
  RelaxedAtomic<int> mRMSWeighting{0};
  RelaxedAtomic<int> mEBUChannelConfig{EBU_CH_2_0};
  RelaxedAtomic<double> mEBUGain{0.0};
  RelaxedAtomic<double> mEBURefLevel{-23.0};
  RelaxedAtomic<int> mEBUOffset{0};

  // Made once and set up again in place, so the editor, which reads them without the lock,
  // never holds a freed object.
  RMSMM6* mRMSMeter = nullptr;
  EBUMM6* mEBUMeter = nullptr;
  W_Filter mWeightingFilters[6] = {};

  // The editor's controls by index (attach order), filled once by InitControls.
  WDL_TypedBuf<int> mRMSControls;
  WDL_TypedBuf<int> mEBUControls;
  int mRMSILControl = -1, mRMSILUnitControl = -1;
  int mRMSMLControl = -1, mRMSMLUnitControl = -1;
  int mRMSMLMaxControl = -1, mRMSMLMaxUnitControl = -1;
  int mRMSPeakMaxControl = -1, mRMSPeakMaxUnitControl = -1;
  int mRMSTPMaxControl = -1, mRMSTPMaxUnitControl = -1;
  int mRMSCrestControl = -1, mRMSCrestUnitControl = -1;
  int mEBUILControl = -1, mEBUILUnitControl = -1;
  int mEBUSLControl = -1, mEBUSLUnitControl = -1;
  int mEBUSLMaxControl = -1, mEBUSLMaxUnitControl = -1;
  int mEBUMLControl = -1, mEBUMLUnitControl = -1;
  int mEBUMLMaxControl = -1, mEBUMLMaxUnitControl = -1;
  int mEBUTPMaxControl = -1, mEBUTPMaxUnitControl = -1;
  int mEBULRAControl = -1, mEBULRAUnitControl = -1;
  int mBarCaptionControl = -1;
  int mBarUnitControl = -1;
  int mBarControls[6] = {-1, -1, -1, -1, -1, -1};
  int mLEDControls[6] = {-1, -1, -1, -1, -1, -1};
  int mBarValueControls[6] = {-1, -1, -1, -1, -1, -1};
  int mChannelLabelControls[6] = {-1, -1, -1, -1, -1, -1};

  // Frames the audio path hands the meter at once, and room for them, six samples a frame,
  // and for their weighted samples, eight lanes a frame.
  static constexpr int kMeterRun = 256;
  double mMeterFrames[kMeterRun * 6];
  double mMeterWeighted[kMeterRun * 8];
  // Channels (bit k for channel k + 1) whose samples in mMeterFrames are all 0, for every frame:
  // a channel the meters do not take is cleared once, not on every block.
  unsigned mSilentMeterChannels = 0;

  // The host gestures on the OUT parameters are open (begun and not yet ended).
  bool mAutomationGesturesOpen = false;

  // Meter set-ups made since the plug-in was made, under the lock: what tests bound the work
  // of an operation by.
  long mSetUps = 0;

 private:
  // Window and mode of the RMS meter from the mirrors.
  void ApplyRMSWindow();
  void ApplyRMSMode();
  // Window and mode, both meters reset, weighting filters designed again.
  void Reconfigure();
  // Parameter changes made as one (a restore's sweep, the values a host sends back) set the
  // meters up once, for the settings they leave, when they end: each set-up resets them.
  void OnParamChangesDone() override;
  bool mChangesReconfigure = false;  // a change of the scope in progress asked for Reconfigure
  bool mChangesResetRMS = false;     // ... or for the RMS meter's reset
  // Sends the OUT parameters of the active meter type to the host.
  void WriteAutomation();
  // One OUT parameter: stored clamped into its range and sent.
  void SendOutParam(int idx, double value);
  void BeginAutomationGestures();
  void EndAutomationGestures();
  // OnParamChange's work under the plug-in mutex; the file command (41 or 42) that is left to
  // run once the mutex is left, else -1.
  int ChangeUnderLock(int idx);
  // Command 41: the preset files are read without the lock and the new list swapped in under
  // it, inside the re-entry guard as every change of the plug-in's own.
  void RescanPresets();
  // Commands 31 to 38 once the click is confirmed: true when a gain was set.
  bool MatchGainToReading(int code);
  // Command 40 with the drag movement since the previous event.
  void ResizeFromDrag(double dx, double dy);
  void ResetGUIScale();

  // Editor side (Vexlora3_scene.cpp, Vexlora3_editor.cpp).
  void CreateEditorEngine();
  // The current scale pair into every atom of the scalable elements.
  void ScaleSVGScene();
  void DestroyEditor();
  // The shown group and the captions, at once.
  void ApplyGUI();
  // The editor's thread is the one that runs its ticks, opens it and resizes it.
  void NoteEditorThread();
  bool OnEditorThread() const;
  // The editor's mouse button is down on a click control.
  bool EditorMouseDown() const;
  // The click is a Ctrl-click without Shift.
  bool EditorCtrlClickWithoutShift() const;
  // The grip's movement since its previous drag event; false without a grip.
  bool EditorGripMovement(double* dx, double* dy) const;
  // A plain value handed to the editor's controls of a parameter, which set it and tell the host.
  void SetParameterThroughEditor(int idx, double value);

  // Whether the editor's view is open, as the editor thread last saw it when it opened or was
  // resized.
  void NoteEditorView();
  // The captions applied under mEditorViewMutex, so that no other thread applies them meanwhile.
  void ApplyGUILocked();

  // The thread of the editor's ticks; UpdateGUI from any other, while a view is open, only
  // raises mGUIDue for the next tick. The engine's own window state belongs to the editor
  // thread: other threads read mEditorViewOpen, under its mutex, which also keeps their
  // captions from being applied while the view opens.
  std::atomic<std::thread::id> mEditorThread{};
  std::atomic<bool> mGUIDue{false};
  WDL_Mutex mEditorViewMutex;
  bool mEditorViewOpen = false;
};

IPlugBase* MakePlug();
