#pragma once
// The level and loudness meter plug-in: parameter table, lifecycle, audio path, parameter
// changes, editor commands and factory presets. The editor side is in Vexlora3_editor.cpp.
#include "EBUMM6.h"
#include "IPlugPathes.h"
#include "IPlugPresetmanager.h"
#include "IPlugRTAS.h"
#include "RMSMM6.h"
#include "Vexlora3Defs.h"
#include "W_Filter.h"
#include "heapbuf.h"
#include "wdlstring.h"

class ISVGResizeControl;

class Vexlora3 : public IPlugRTAS, public IPlugPathes, public IPlugPresetmanager {
 public:
  explicit Vexlora3(IPlugInstanceInfo instanceInfo);
  ~Vexlora3() override;

  void Reset() override;
  void OnParamChange(int idx) override;
  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override;

  int CreatePresets() override;
  void InitDefaultPreset(IPreset* preset) override;

  // Defines the 29 parameters; every setting takes its mirror's value as default.
  void InitParameter();
  // Sets the meters, the weighting filters and the refresh periods up for mDSPSampleRate.
  void InitDSP();

  // Editor side (Vexlora3_editor.cpp).
  void InitSVGData();
  void InitControls(IGraphics* graphics, int status);
  void UpdateGUI();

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

  WDL_TypedBuf<int> mRMSControls;
  WDL_TypedBuf<int> mEBUControls;

  // Frames the audio path hands the meter at once, and room for them, six samples a frame.
  static constexpr int kMeterRun = 256;
  double mMeterFrames[kMeterRun * 6];

  // The host gestures on the OUT parameters are open (begun and not yet ended).
  bool mAutomationGesturesOpen = false;

 private:
  friend struct Vexlora3TestAccess;

  // Window and mode of the RMS meter from the mirrors.
  void ApplyRMSWindow();
  void ApplyRMSMode();
  // Window and mode, both meters reset, weighting filters designed again.
  void Reconfigure();
  // Sends the OUT parameters of the active meter type to the host.
  void WriteAutomation();
  // One OUT parameter: stored clamped into its range and sent.
  void SendOutParam(int idx, double value);
  void BeginAutomationGestures();
  void EndAutomationGestures();
  // Commands 31 to 38 once the click is confirmed: true when a gain was set.
  bool MatchGainToReading(int code);
  // Command 40 with the drag movement since the previous event.
  void ResizeFromDrag(double dx, double dy);
  void ResetGUIScale();

  // Editor side (Vexlora3_editor.cpp).
  void CreateEditorEngine();
  void ScaleSVGScene();
  void DestroyEditor();
  // The editor's mouse button is down on a click control.
  bool EditorMouseDown() const;
  // The click is a Ctrl-click without Shift.
  bool EditorCtrlClickWithoutShift() const;
  // The grip's movement since its previous drag event; false without a grip.
  bool EditorGripMovement(double* dx, double* dy) const;
  // A plain value handed to the editor's controls of a parameter, which set it and tell the host.
  void SetParameterThroughEditor(int idx, double value);
};

IPlugBase* MakePlug();
