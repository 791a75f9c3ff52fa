#include "Vexlora3.h"

#include <cmath>
#include <cstdint>
#include <functional>

#include "CMAudioProcessor.h"
#include "IParam.h"
#include "LoudnessMath.h"
#include "MeterSampleRates.h"
#include "Vexlora3Identity.h"
#include "Vexlora3Readings.h"

namespace {

const int kFactoryPresetCount = 17;

// The host gestures cover all thirteen, RMS first.
const int kGestureParams[] = {PARAM_OUT_RMS_IL,     PARAM_OUT_RMS_ML,    PARAM_OUT_RMS_ML_MAX, PARAM_OUT_RMS_PEAK_MAX,
                              PARAM_OUT_RMS_TP_MAX, PARAM_OUT_RMS_CREST, PARAM_OUT_EBU_IL,     PARAM_OUT_EBU_ML,
                              PARAM_OUT_EBU_ML_MAX, PARAM_OUT_EBU_SL,    PARAM_OUT_EBU_SL_MAX, PARAM_OUT_EBU_TP_MAX,
                              PARAM_OUT_EBU_LRA};

const int kRestoredFromPreset[] = {PARAM_METER_TYPE,    PARAM_RMS_CHANNEL_CONFIG, PARAM_RMS_GAIN,
                                   PARAM_RMS_REF_LEVEL, PARAM_RMS_METER_MODE,     PARAM_RMS_WINDOW,
                                   PARAM_RMS_OFFSET,    PARAM_RMS_WEIGHTING,      PARAM_EBU_CHANNEL_CONFIG,
                                   PARAM_EBU_GAIN,      PARAM_EBU_REF_LEVEL,      PARAM_EBU_OFFSET};

inline void Store(std::atomic<double>& v, double x) { v.store(x, std::memory_order_relaxed); }

// Channels (bit k for channel k + 1) that each configuration gains and meters; a value
// outside the enum includes none.
unsigned RMSChannels(int config) {
  static const unsigned kSets[] = {0x03, 0x01, 0x02, 0x0F, 0x3F};
  return config >= 0 && config <= RMS_CH_6 ? kSets[config] : 0u;
}

unsigned EBUChannels(int config) {
  static const unsigned kSets[] = {0x01, 0x03, 0x0F, 0x1F, 0x3F};
  return config >= 0 && config <= EBU_CH_5_1 ? kSets[config] : 0u;
}

// The loudness path's channel weights follow the weighting: BS.1770 and Leq(M) have their own.
int LoudnessKind(int weighting) { return weighting == 1 ? 1 : (weighting == 5 ? 2 : 0); }

}  // namespace

const char kVexlora3BuildDate[] = __DATE__;

Vexlora3::Vexlora3(IPlugInstanceInfo instanceInfo)
    : IPlugRTAS(instanceInfo, PARAM_COUNT, PARAM_COUNT, kVexlora3ChannelIO, kFactoryPresetCount, kVexlora3Name, "",
                kVexlora3Maker, kVexlora3VendorVersion, kVexlora3UniqueID, kVexlora3MakerID, 0, true, false, false, 0),
      mDSPSampleRate(GetSampleRate()),
      mDSPBlockSize(GetBlockSize()) {
  InitParameter();

  CreateEditorEngine();

  IPlugPathes::mPlug = this;
  MakePathes();

  mVersionCaption.Set("V");
  mVersionCaption.Append(kVexlora3VersionText);
  mBuildCaption.Set(" Build: ");
  mBuildCaption.Append(kVexlora3BuildDate);

  IPlugPresetmanager::mPlug = this;
  mUserPresetFolder.Set(mProductFolder.Get());
  mDefaultPresetFolder.Set(mRTASFolder.Get());
  mScanning = false;
  mFactoryPresetCount = 0;
  mLoadingDefaults = false;

  for (int i = 0; i < GetNParams(); ++i) GetParam(i)->mRestoreFromPreset = false;
  for (int idx : kRestoredFromPreset) GetParam(idx)->mRestoreFromPreset = true;

  IPM_Scan_FactoryUserPresets(true);

  if (IPM_Scan_StartDefaultPreset(true)) {
    // "default.fxp" has set the parameters while the scan kept OnParamChange out: take the
    // values into the mirrors, without side effects, and make them the defaults.
    mLoadingDefaults = true;
    for (int i = 0; i < PARAM_COUNT; ++i) {
      mInParamChange = false;
      OnParamChange(i);
      mInParamChange = false;
    }
    mLoadingDefaults = false;
    mGUIScaleX = mGUIScale.Get();
    mGUIScaleY = mGUIScale.Get();
    InitParameter();
  }

  InitDSP(mDSPSampleRate);

  InitSVGData();
  ScaleSVGScene();
  InitControls(GetGraphics(), 0);
  UpdateGUI();
}

Vexlora3::~Vexlora3() {
  WDL_MutexLock lock(&mMutex);
  if (mAutomationGesturesOpen) EndAutomationGestures();
  // The editor's controls refer to the scene and the default preset: they go first.
  DestroyEditor();
  delete mRMSMeter;
  mRMSMeter = nullptr;
  delete mEBUMeter;
  mEBUMeter = nullptr;
}

void Vexlora3::InitParameter() {
  GetParam(PARAM_GUI_SCALE)->InitDouble("GUI Scale", mGUIScale, GUI_SCALE_MIN, GUI_SCALE_MAX, 0.1, "", "", 1.0);
  GetParam(PARAM_GUI_LAYOUT)->InitInt("GUI Layout", mGUILayout, 0, 1, "", "");

  IParam* type = GetParam(PARAM_METER_TYPE);
  type->InitEnum("Type", mMeterType, 2, "", "");
  type->SetDisplayText(METER_TYPE_RMS, "RMS");
  type->SetDisplayText(METER_TYPE_EBU, "EBU");

  GetParam(PARAM_SYNC)->InitInt("Sync", mSync, 0, 1, "", "");
  GetParam(PARAM_WRITE_AUTOMATION)->InitInt("WriteAutomationData", mWriteAutomation, 0, 1, "", "");

  IParam* rmsConfig = GetParam(PARAM_RMS_CHANNEL_CONFIG);
  rmsConfig->InitEnum("RMS Channel Config", mRMSChannelConfig, 5, "", "");
  rmsConfig->SetDisplayText(RMS_CH_STEREO, "Stereo");
  rmsConfig->SetDisplayText(RMS_CH_LEFT, "Left");
  rmsConfig->SetDisplayText(RMS_CH_RIGHT, "Right");
  rmsConfig->SetDisplayText(RMS_CH_4, "4 Ch.");
  rmsConfig->SetDisplayText(RMS_CH_6, "6 Ch.");

  GetParam(PARAM_RMS_GAIN)->InitDouble("RMS Gain", mRMSGain, -60.0, 60.0, 0.1, "dB", "", 1.0);
  GetParam(PARAM_RMS_REF_LEVEL)->InitDouble("RMS RefLevel", mRMSRefLevel, -120.0, 120.0, 0.1, "dBFS", "", 1.0);

  IParam* mode = GetParam(PARAM_RMS_METER_MODE);
  mode->InitEnum("RMS Meter Mode", mRMSMeterMode, 3, "", "");
  mode->SetDisplayText(RMS_MODE_SUM, "SUM");
  mode->SetDisplayText(RMS_MODE_AVG3, "AVG+3");
  mode->SetDisplayText(RMS_MODE_AVG, "AVG");

  IParam* window = GetParam(PARAM_RMS_WINDOW);
  window->InitDouble("RMS Window", mRMSWindow, 10.0, 10000.0, 1.0, "ms", "", 1.0);
  window->SetShape(2.5);

  GetParam(PARAM_RMS_OFFSET)->InitInt("RMS Offset", mRMSOffset, 0, 1, "", "");

  IParam* weighting = GetParam(PARAM_RMS_WEIGHTING);
  // Spelt as hosts and stored presets know it: the name stays.
  weighting->InitEnum("RMS Weighting Filer Mode", mRMSWeighting, 7, "", "");
  weighting->SetDisplayText(0, "---");
  weighting->SetDisplayText(1, "BS1770");
  weighting->SetDisplayText(2, "Leq(A)");
  weighting->SetDisplayText(3, "Leq(B)");
  weighting->SetDisplayText(4, "Leq(C)");
  weighting->SetDisplayText(5, "Leq(M)");
  weighting->SetDisplayText(6, "Leq(A)+3");

  GetParam(PARAM_OUT_RMS_IL)->InitDouble("OUT:RMS IL", SILENCE_DB, SILENCE_DB, 24.0, 0.1, "dBFS", "", 1.0);
  GetParam(PARAM_OUT_RMS_ML)->InitDouble("OUT:RMS ML", SILENCE_DB, SILENCE_DB, 24.0, 0.1, "dBFS", "", 1.0);
  GetParam(PARAM_OUT_RMS_ML_MAX)->InitDouble("OUT:RMS ML Max", SILENCE_DB, SILENCE_DB, 24.0, 0.1, "dBFS", "", 1.0);
  GetParam(PARAM_OUT_RMS_PEAK_MAX)->InitDouble("OUT:RMS Peak Max", SILENCE_DB, SILENCE_DB, 24.0, 0.1, "dBFS", "", 1.0);
  GetParam(PARAM_OUT_RMS_TP_MAX)->InitDouble("OUT:RMS TP Max", SILENCE_DB, SILENCE_DB, 24.0, 0.1, "dBFS", "", 1.0);
  GetParam(PARAM_OUT_RMS_CREST)->InitDouble("OUT:RMS Crest", 0.0, 0.0, 144.0, 0.1, "dB", "", 1.0);

  IParam* ebuConfig = GetParam(PARAM_EBU_CHANNEL_CONFIG);
  ebuConfig->InitEnum("EBU Channel Config", mEBUChannelConfig, 5, "", "");
  ebuConfig->SetDisplayText(EBU_CH_1_0, "1.0");
  ebuConfig->SetDisplayText(EBU_CH_2_0, "2.0");
  ebuConfig->SetDisplayText(EBU_CH_4_0, "4.0");
  ebuConfig->SetDisplayText(EBU_CH_4_1, "4.1");
  ebuConfig->SetDisplayText(EBU_CH_5_1, "5.1");

  GetParam(PARAM_EBU_GAIN)->InitDouble("EBU Gain", mEBUGain, -60.0, 60.0, 0.1, "LU", "", 1.0);
  GetParam(PARAM_EBU_REF_LEVEL)->InitDouble("EBU RefLevel", mEBURefLevel, -60.0, 12.0, 0.1, "LUFS", "", 1.0);
  GetParam(PARAM_EBU_OFFSET)->InitInt("EBU Offset", mEBUOffset, 0, 1, "", "");

  GetParam(PARAM_OUT_EBU_IL)
      ->InitDouble("OUT:EBU IL", LOUDNESS_ABSOLUTE_GATE, LOUDNESS_ABSOLUTE_GATE, 24.0, 0.1, "LUFS", "", 1.0);
  GetParam(PARAM_OUT_EBU_ML)->InitDouble("OUT:EBU ML", SILENCE_DB, SILENCE_DB, 24.0, 0.1, "LUFS", "", 1.0);
  GetParam(PARAM_OUT_EBU_ML_MAX)->InitDouble("OUT:EBU ML Max", SILENCE_DB, SILENCE_DB, 24.0, 0.1, "LUFS", "", 1.0);
  GetParam(PARAM_OUT_EBU_SL)->InitDouble("OUT:EBU SL", SILENCE_DB, SILENCE_DB, 24.0, 0.1, "LUFS", "", 1.0);
  GetParam(PARAM_OUT_EBU_SL_MAX)->InitDouble("OUT:EBU SL Max", SILENCE_DB, SILENCE_DB, 24.0, 0.1, "LUFS", "", 1.0);
  GetParam(PARAM_OUT_EBU_TP_MAX)->InitDouble("OUT:EBU TP Max", SILENCE_DB, SILENCE_DB, 24.0, 0.1, "dBFS", "", 1.0);
  GetParam(PARAM_OUT_EBU_LRA)->InitDouble("OUT:EBU LRA", 0.0, 0.0, 144.0, 0.1, "LU", "", 1.0);
}

void Vexlora3::InitDSP(double rate) {
  WDL_MutexLock lock(&mMutex);
  // Both meters are set up for the rate or neither, so the rate kept is the one they run at:
  // the EBU meter's set-up leaves it as it was when it fails, and the RMS meter's, which
  // allocates nothing, follows it.
  if (!mRMSMeter) mRMSMeter = new RMSMM6();
  if (!mEBUMeter) mEBUMeter = new EBUMM6();
  mEBUMeter->Init(rate);
  mRMSMeter->Init(10.0, 10000.0, rate);
  mDSPSampleRate = rate;

  mBarsPeriod = static_cast<int>(mBarsPeriodMs * 0.001 * rate);
  mReadoutsPeriod = static_cast<int>(mReadoutsPeriodMs * 0.001 * rate);
  mAutomationPeriod = static_cast<int>(mAutomationPeriodMs * 0.001 * rate);
  mBarsCounter = 0;
  mReadoutsCounter = 0;
  mAutomationCounter = 0;
  ApplyRMSWindow();
  ApplyRMSMode();
  for (W_Filter& filter : mWeightingFilters) filter.Init(mRMSWeighting, rate);
}

void Vexlora3::Reset() {
  WDL_MutexLock lock(&mMutex);
  const double rate = GetSampleRate();
  // A rate the meters are not designed for is refused, and one they could not be set up for
  // is not taken: the meters keep running as they are, and the plug-in reports their rate.
  // The next Reset tries again.
  if (!IsMeterSampleRate(rate)) {
    Trace(TRACE_ARGS, "sample rate refused:%f", rate);
    SetSampleRate(mDSPSampleRate);
    return;
  }
  if (mDSPSampleRate != rate || mDSPBlockSize != GetBlockSize()) {
    try {
      InitDSP(rate);
    } catch (...) {
      Trace(TRACE_ARGS, "meters not set up:%f", rate);
      SetSampleRate(mDSPSampleRate);
      throw;
    }
    mDSPBlockSize = GetBlockSize();
  }
}

void Vexlora3::ApplyRMSWindow() {
  if (mRMSMeter) mRMSMeter->SetWindow(mRMSWindow);
}

void Vexlora3::ApplyRMSMode() {
  if (!mRMSMeter) return;
  mRMSMeter->mMeterMode = mRMSMeterMode;
  Store(mRMSMeter->mLevelOffsetDb, mRMSMeterMode == RMS_MODE_AVG3 ? 3.0 : 0.0);
  Store(mRMSMeter->mPeakOffsetDb, 0.0);
}

void Vexlora3::Reconfigure() {
  if (!mRMSMeter || !mEBUMeter) return;
  ++mSetUps;
  ApplyRMSMode();
  // A window it takes resets the RMS meter; else it is reset here, once either way.
  if (!mRMSMeter->SetWindow(mRMSWindow)) mRMSMeter->Reset();
  mEBUMeter->Reset();
  for (W_Filter& filter : mWeightingFilters) filter.Init(mRMSWeighting, mDSPSampleRate);
}

void Vexlora3::OnParamChangesDone() {
  const bool reconfigure = mChangesReconfigure, resetRMS = mChangesResetRMS;
  mChangesReconfigure = mChangesResetRMS = false;
  if (reconfigure) {
    Reconfigure();
    mBarsDue = true;
    mReadoutsDue = true;
  } else if (resetRMS && mRMSMeter) {
    mRMSMeter->Reset();
  }
}

namespace {
// n samples of one channel times the gain, in place and, unless out is null, into out; and into
// every sixth entry of frames from its first, a broken sample as silence.
VEXLORA_AVX_CLONES void GainAndTake(double* x, double* out, int n, double gain, double* frames) {
  if (out) {
    for (int i = 0; i < n; ++i) {
      const double v = x[i] * gain;
      x[i] = v;
      out[i] = v;
      frames[6 * i] = std::isfinite(v) ? v : 0.0;
    }
    return;
  }
  for (int i = 0; i < n; ++i) {
    x[i] *= gain;
    frames[6 * i] = std::isfinite(x[i]) ? x[i] : 0.0;
  }
}

// Whether n samples at a and n at b share no sample.
bool Apart(const double* a, const double* b, int n) {
  const std::uintptr_t x = reinterpret_cast<std::uintptr_t>(a), y = reinterpret_cast<std::uintptr_t>(b);
  const std::uintptr_t bytes = sizeof(double) * static_cast<std::uintptr_t>(n);
  return x + bytes <= y || y + bytes <= x;
}

// A counter that goes up by one per frame and back to 0 when it reaches its period, moved on by
// n frames; true when it reached the period on one of them.
bool CountFrames(int& counter, int period, int n) {
  if (n <= 0) return false;
  if (counter + n < period) {
    counter += n;
    return false;
  }
  const int first = period - counter > 1 ? period - counter : 1;  // frames up to the first return
  counter = period > 1 ? (n - first) % period : 0;
  return true;
}
}  // namespace

void Vexlora3::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) {
  if (nFrames < 0) nFrames = 0;

  int nIn = 0;
  for (int i = 0; i < GetNInChannels(); ++i) nIn += IsInChannelConnected(i) ? 1 : 0;
  int nOut = 0;
  for (int i = 0; i < GetNOutChannels(); ++i) nOut += IsOutChannelConnected(i) ? 1 : 0;

  double* channels[6] = {};
  for (int k = 0; k < 6 && k < nIn && inputs; ++k) channels[k] = inputs[k];
  const int nCopy = nIn < nOut ? nIn : nOut;

  // The mirrors do not change during a block: OnParamChange waits for the lock the block holds.
  const int type = mMeterType;
  const bool ebu = type == METER_TYPE_EBU;
  const bool rms = type == METER_TYPE_RMS;
  const int config = ebu ? mEBUChannelConfig : mRMSChannelConfig;
  const double gainDb = ebu ? mEBUGain : mRMSGain;
  const double gain = DbToGain(gainDb);
  const unsigned included = ebu ? EBUChannels(config) : (rms ? RMSChannels(config) : 0u);
  // The RMS meter's channels, one run of them: only their weighting filters run.
  int first = 0;
  while (first < 6 && !((included >> first) & 1u)) ++first;
  int count = 0;
  while (first + count < 6 && ((included >> (first + count)) & 1u)) ++count;
  // The outputs of the included channels take their samples as the gain is applied, not by a
  // copy at the end, when that writes the same: each is its own input or lies apart from every
  // input.
  double* passedOn[6] = {};
  for (int k = 0; k < 6 && k < nCopy && outputs; ++k) {
    if (!channels[k] || !outputs[k] || !(included & (1u << k))) continue;
    bool apart = true;
    for (int j = 0; j < nIn && apart; ++j)
      if (inputs[j] && !(j == k && inputs[j] == outputs[k])) apart = Apart(inputs[j], outputs[k], nFrames);
    if (apart) passedOn[k] = outputs[k];
  }
  const bool sync = mSync != 0;
  const bool writeAutomation = mWriteAutomation != 0;
  const int kind = LoudnessKind(mRMSWeighting);
  RMSMM6* rmsMeter = mRMSMeter;
  EBUMM6* ebuMeter = mEBUMeter;

  // The host renders a block at one transport state, so it is asked once per block.
  bool running = true;
  if (sync) {
    ITimeInfo time;
    GetTime(&time);
    running = time.mTransportIsRunning;
    if (running && !mTransportWasRunning) {
      rmsMeter->Reset();
      ebuMeter->Reset();
      for (W_Filter& filter : mWeightingFilters) filter.ClearState();
    }
    mTransportWasRunning = running;
  }

  // Runs of frames that end at the latest on the frame after which the OUT parameters are sent,
  // so that they carry the readings of that frame.
  for (int start = 0; start < nFrames;) {
    const int toSend = mAutomationCounter + 1 >= mAutomationPeriod ? 1 : mAutomationPeriod - mAutomationCounter;
    int n = nFrames - start;
    if (n > toSend) n = toSend;
    if (n > kMeterRun) n = kMeterRun;

    // The included channels with the gain applied, passed on so; a broken sample reaches the
    // meters as silence, so it cannot leave a reading stuck until the next reset.
    double* frames = mMeterFrames;
    for (int k = 0; k < 6; ++k) {
      double* x = (included & (1u << k)) ? channels[k] : nullptr;
      if (!x) {
        if (!(mSilentMeterChannels & (1u << k))) {
          for (int i = 0; i < kMeterRun; ++i) frames[6 * i + k] = 0.0;
          mSilentMeterChannels |= 1u << k;
        }
        continue;
      }
      mSilentMeterChannels &= ~(1u << k);
      GainAndTake(x + start, passedOn[k] ? passedOn[k] + start : nullptr, n, gain, frames + k);
    }

    if (ebu) {
      ebuMeter->ProcessFrames(frames, n, config, running ? 1 : 0);
    } else if (rms) {
      // Weighting over the whole run, then true peaks, and the holds and windows side by side.
      if (running) {
        // A weighting that passes the frames through has the meter read them as they are.
        const bool weigh = !mWeightingFilters[0].PassesThrough();
        if (weigh) W_Filter::ProcessChannels(mWeightingFilters, first, count, frames, n, mMeterWeighted);
        rmsMeter->MeterFrames(frames, weigh ? mMeterWeighted : nullptr, n, config, kind);
      } else {
        rmsMeter->HoldFrames(frames, n, config);
      }
    }

    if (CountFrames(mBarsCounter, mBarsPeriod, n)) mBarsDue = true;
    if (CountFrames(mReadoutsCounter, mReadoutsPeriod, n)) mReadoutsDue = true;
    if (CountFrames(mAutomationCounter, mAutomationPeriod, n) && writeAutomation) WriteAutomation();
    start += n;
  }

  if (inputs && outputs)
    for (int c = 0; c < nCopy; ++c)
      if (c >= 6 || !passedOn[c])
        CMAudioProcessor::CopyAudioBuffer(inputs + c, outputs + c, static_cast<unsigned long>(nFrames), 1, 0);
}

void Vexlora3::SendOutParam(int idx, double value) {
  IParam* param = GetParam(idx);
  // A value outside the range (or no number at all) is sent as the nearest end.
  param->mValue = value > param->mMin ? (value < param->mMax ? value : param->mMax) : param->mMin;
  InformHostOfParamChange(idx, value);
}

void Vexlora3::WriteAutomation() {
  const ShownReadings shown = ReadActiveShown(*this);
  KeepShown(shown);
  for (int i = 0; i < shown.count; ++i) SendOutParam(shown.items[i].param, shown.items[i].value);
}

void Vexlora3::BeginAutomationGestures() {
  for (int idx : kGestureParams) BeginInformHostOfParamChange(idx);
  mAutomationGesturesOpen = true;
}

void Vexlora3::EndAutomationGestures() {
  for (int idx : kGestureParams) EndInformHostOfParamChange(idx);
  mAutomationGesturesOpen = false;
}

void Vexlora3::OnParamChange(int idx) {
  // The disk is touched only once the plug-in mutex is left, so no audio block waits on a
  // file or a folder (unless the caller holds the mutex itself).
  switch (ChangeUnderLock(idx)) {
    case CMD_RESCAN_PRESETS:
      RescanPresets();
      break;
    case CMD_SAVE_DEFAULT_PRESET:
      IPlugPresetmanager_WriteDefaultFXP(WDL_String(mRTASFolder.Get()));
      break;
    default:
      break;
  }
}

void Vexlora3::RescanPresets() {
  IPM_Rescan([this](const std::function<void()>& swapIn) {
    WDL_MutexLock lock(&mMutex);
    if (mScanning || mInParamChange) return false;
    mInParamChange = true;
    try {
      swapIn();
    } catch (...) {
      mInParamChange = false;
      throw;
    }
    mInParamChange = false;
    return true;
  });
}

int Vexlora3::ChangeUnderLock(int idx) {
  WDL_MutexLock lock(&mMutex);
  if (mScanning || mInParamChange) return -1;
  mInParamChange = true;
  int fileCommand = -1;
  bool reconfigure = false;
  bool resetRMS = false;
  bool refresh = false;
  // The meters' readings as shown change with this, though no audio may come to show them.
  bool reread = false;

  IParam* param = idx >= 0 && idx < PARAM_COUNT ? GetParam(idx) : nullptr;
  const double v = param ? param->mValue : 0.0;
  if (!std::isfinite(v)) {
    // The framework never stores such a value; should one arrive, the mirror keeps its own.
    mInParamChange = false;
    return -1;
  }
  const int n = static_cast<int>(v);

  const bool live = !mLoadingDefaults;
  switch (idx) {
    case PARAM_GUI_SCALE:
      // Only a new scale asks for a resize.
      if (v != mGUIScale) {
        mGUIScale = v;
        if (live) {
          mGUIScaleX = v;
          mGUIScaleY = v;
          mResizePending = true;
        }
      }
      break;
    case PARAM_METER_TYPE:
      mMeterType = n;
      reconfigure = refresh = true;
      break;
    case PARAM_SYNC:
      mSync = n;
      break;
    case PARAM_WRITE_AUTOMATION:
      mWriteAutomation = n;
      // Every restore sweeps all parameters through here: the gestures follow the switch's
      // value, not its last change, so a value that came in with "default.fxp" or a state
      // opens them at the next sweep, and they stay paired.
      if (live && n == 1 && !mAutomationGesturesOpen) BeginAutomationGestures();
      if (live && n == 0 && mAutomationGesturesOpen) EndAutomationGestures();
      break;
    case PARAM_RMS_CHANNEL_CONFIG:
      mRMSChannelConfig = n;
      reconfigure = refresh = true;
      break;
    case PARAM_RMS_GAIN:
      mRMSGain = v;
      resetRMS = live;
      reread = true;
      break;
    case PARAM_RMS_REF_LEVEL:
      mRMSRefLevel = v;
      reread = true;
      break;
    case PARAM_RMS_METER_MODE:
      mRMSMeterMode = n;
      reconfigure = true;
      break;
    case PARAM_RMS_WINDOW:
      mRMSWindow = v;
      reconfigure = true;
      break;
    case PARAM_RMS_OFFSET:
      mRMSOffset = n;
      refresh = true;
      break;
    case PARAM_RMS_WEIGHTING:
      mRMSWeighting = n;
      reconfigure = true;
      break;
    case PARAM_EBU_CHANNEL_CONFIG:
      mEBUChannelConfig = n;
      reconfigure = refresh = true;
      break;
    case PARAM_EBU_GAIN:
      mEBUGain = v;
      // The RMS meter restarts here too, as it always has.
      resetRMS = live;
      reread = true;
      break;
    case PARAM_EBU_REF_LEVEL:
      mEBURefLevel = v;
      reread = true;
      break;
    case PARAM_EBU_OFFSET:
      mEBUOffset = n;
      refresh = true;
      break;
    case CMD_RESET_METERS:
      reconfigure = refresh = true;
      break;
    case CMD_MATCH_RMS_IL:
    case CMD_MATCH_RMS_ML_MAX:
    case CMD_MATCH_RMS_PEAK_MAX:
    case CMD_MATCH_RMS_TP_MAX:
    case CMD_MATCH_EBU_IL:
    case CMD_MATCH_EBU_SL_MAX:
    case CMD_MATCH_EBU_ML_MAX:
    case CMD_MATCH_EBU_TP_MAX:
      if (live && EditorMouseDown()) reconfigure = MatchGainToReading(idx);
      break;
    case CMD_SCALE_RESET:
      if (live && EditorMouseDown() && EditorCtrlClickWithoutShift()) ResetGUIScale();
      break;
    case CMD_RESIZE_DRAG: {
      double dx = 0.0;
      double dy = 0.0;
      if (live && EditorGripMovement(&dx, &dy)) ResizeFromDrag(dx, dy);
      break;
    }
    case CMD_RESCAN_PRESETS:
    case CMD_SAVE_DEFAULT_PRESET:
      if (live) fileCommand = idx;
      break;
    default:
      break;
  }

  // While the constructor replays "default.fxp" only the mirrors change; it clears the guard.
  if (mLoadingDefaults) return -1;
  mChangesReconfigure |= reconfigure;
  mChangesResetRMS |= resetRMS;
  // A change of its own is done at once; one of several when they end.
  if (!InParamChanges()) OnParamChangesDone();
  if (refresh) UpdateGUI();
  // A stopped transport raises no refresh: the editor's next tick shows the active meter as it
  // stands, once, in place of the readings of before.
  if (reconfigure || refresh || reread) {
    mBarsDue = true;
    mReadoutsDue = true;
  }
  mInParamChange = false;
  return fileCommand;
}

bool Vexlora3::MatchGainToReading(int code) {
  // The readout each click spot lies on, for the commands 31 to 38.
  static const int kReadoutOf[] = {PARAM_OUT_RMS_IL,     PARAM_OUT_RMS_ML_MAX, PARAM_OUT_RMS_PEAK_MAX,
                                   PARAM_OUT_RMS_TP_MAX, PARAM_OUT_EBU_IL,     PARAM_OUT_EBU_SL_MAX,
                                   PARAM_OUT_EBU_ML_MAX, PARAM_OUT_EBU_TP_MAX};
  if (!mRMSMeter || !mEBUMeter || code < CMD_MATCH_RMS_IL || code > CMD_MATCH_EBU_TP_MAX) return false;
  const ShownReading shown = ReadShown(*this, kReadoutOf[code - CMD_MATCH_RMS_IL]);
  KeepShown(shown);
  // A reading at its floor holds no signal: a gain calibrated from it would be meaningless
  // (and +60 dB on the outputs), so such a click changes nothing.
  if (!shown.hasData || !shown.hasSignal) return false;
  const double reading = shown.level;

  const bool isRMS = code <= CMD_MATCH_RMS_TP_MAX;
  const double ref = isRMS ? mRMSRefLevel.Get() : mEBURefLevel.Get();
  const double gain = isRMS ? mRMSGain.Get() : mEBUGain.Get();
  double newGain = ref - (reading - gain);
  newGain = newGain > -60.0 ? (newGain < 60.0 ? newGain : 60.0) : -60.0;
  if (isRMS) {
    mRMSGain = newGain;
    SetParameterThroughEditor(PARAM_RMS_GAIN, newGain);
  } else {
    mEBUGain = newGain;
    SetParameterThroughEditor(PARAM_EBU_GAIN, newGain);
  }
  return true;
}

void Vexlora3::ResetGUIScale() {
  mGUIScale = 1.0;
  mGUIScaleX = 1.0;
  mGUIScaleY = 1.0;
  IPlugBase::SetParameterFromGUI1(PARAM_GUI_SCALE, 1.0, false);
  mResizePending = true;
}

void Vexlora3::ResizeFromDrag(double dx, double dy) {
  if (dx == 0.0 && dy == 0.0) return;
  const double w = static_cast<int>(GUI_BASE_WIDTH * mGUIScaleX);
  const double h = static_cast<int>(GUI_BASE_HEIGHT * mGUIScaleY);
  const double fx = dx / w + 1.0;
  const double fy = dy / h + 1.0;
  // A drag past the window's left or top edge, or past both (whose two negative factors would
  // multiply to a positive one), leaves no size to scale by: the smallest scale.
  double s = fx > 0.0 && fy > 0.0 ? std::sqrt(fx * fy) * mGUIScale : GUI_SCALE_MIN;
  if (!std::isfinite(s)) s = GUI_SCALE_MIN;
  s = s < GUI_SCALE_MIN ? GUI_SCALE_MIN : (s > GUI_SCALE_MAX ? GUI_SCALE_MAX : s);
  mGUIScale = s;
  mGUIScaleX = s;
  mGUIScaleY = s;
  IPlugBase::SetParameterFromGUI1(PARAM_GUI_SCALE, s, false);
  mResizePending = true;
}

int Vexlora3::CreatePresets() {
  // The EBU and K-system presets name the same eleven settings.
  auto standard = [this](const char* name, int type, double rmsRef, double window, int rmsOffset, int ebuConfig,
                         double ebuRef, int ebuOffset) {
    MakePresetFromNamedParams(name, 11, int(PARAM_METER_TYPE), type, int(PARAM_RMS_CHANNEL_CONFIG), int(RMS_CH_STEREO),
                              int(PARAM_RMS_GAIN), 0.0, int(PARAM_RMS_REF_LEVEL), rmsRef, int(PARAM_RMS_METER_MODE),
                              int(RMS_MODE_SUM), int(PARAM_RMS_WINDOW), window, int(PARAM_RMS_OFFSET), rmsOffset,
                              int(PARAM_EBU_CHANNEL_CONFIG), ebuConfig, int(PARAM_EBU_GAIN), 0.0,
                              int(PARAM_EBU_REF_LEVEL), ebuRef, int(PARAM_EBU_OFFSET), ebuOffset);
  };
  MakePresetFromNamedParams("Init", 0);
  MakePresetFromNamedParams("Factory Default", 0);
  standard("LUFS EBU R128", METER_TYPE_EBU, -18.0, 300.0, 0, EBU_CH_2_0, -23.0, 0);
  standard("LU EBU R128", METER_TYPE_EBU, -18.0, 300.0, 0, EBU_CH_2_0, -23.0, 1);
  standard("LU -20 (-20LUFS)", METER_TYPE_EBU, -18.0, 300.0, 0, EBU_CH_2_0, -20.0, 1);
  standard("LU -16 (-16LUFS)", METER_TYPE_EBU, -18.0, 300.0, 0, EBU_CH_2_0, -16.0, 1);
  standard("LU -14 (-14LUFS)", METER_TYPE_EBU, -18.0, 300.0, 0, EBU_CH_2_0, -14.0, 1);
  standard("LU -12 (-12LUFS)", METER_TYPE_EBU, -18.0, 300.0, 0, EBU_CH_2_0, -12.0, 1);
  standard("LU -10 (-10LUFS)", METER_TYPE_EBU, -18.0, 300.0, 0, EBU_CH_2_0, -10.0, 1);
  standard("LKFS ITU BS1770-4", METER_TYPE_EBU, -18.0, 300.0, 0, EBU_CH_2_0, -24.0, 0);
  standard("LKFS ATSC A/85", METER_TYPE_EBU, -18.0, 300.0, 0, EBU_CH_2_0, -24.0, 0);
  standard("dB K-20", METER_TYPE_RMS, -20.0, 600.0, 1, EBU_CH_1_0, -23.0, 0);
  standard("dB K-16", METER_TYPE_RMS, -16.0, 600.0, 1, EBU_CH_1_0, -23.0, 0);
  standard("dB K-14", METER_TYPE_RMS, -14.0, 600.0, 1, EBU_CH_1_0, -23.0, 0);
  standard("dB K-12", METER_TYPE_RMS, -12.0, 600.0, 1, EBU_CH_1_0, -23.0, 0);
  standard("dB K-10", METER_TYPE_RMS, -10.0, 600.0, 1, EBU_CH_1_0, -23.0, 0);
  MakePresetFromNamedParams("TASA Leq(M)", 12, int(PARAM_METER_TYPE), int(METER_TYPE_RMS),
                            int(PARAM_RMS_CHANNEL_CONFIG), int(RMS_CH_STEREO), int(PARAM_RMS_GAIN), 0.0,
                            int(PARAM_RMS_REF_LEVEL), -108.0, int(PARAM_RMS_METER_MODE), int(RMS_MODE_SUM),
                            int(PARAM_RMS_WINDOW), 3000.0, int(PARAM_RMS_OFFSET), 1, int(PARAM_RMS_WEIGHTING), 5,
                            int(PARAM_EBU_CHANNEL_CONFIG), int(EBU_CH_1_0), int(PARAM_EBU_GAIN), 0.0,
                            int(PARAM_EBU_REF_LEVEL), -23.0, int(PARAM_EBU_OFFSET), 0);
  return kFactoryPresetCount;
}

void Vexlora3::InitDefaultPreset(IPreset* preset) { InitPresetFromNamedParams1(preset, "Factory Default", 0); }

bool Vexlora3::RestoreFactoryPreset(const std::string& name) {
  const int factoryPresets = mFactoryPresetCount < GetNPresets() ? mFactoryPresetCount : GetNPresets();
  for (int i = 0; i < factoryPresets; ++i) {
    if (name == GetPresetName(i)) return RestorePresetFromGUI(i);
  }
  return false;
}
