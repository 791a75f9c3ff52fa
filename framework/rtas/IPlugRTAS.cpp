/*
 * Translates between the plug-in's parameters and the host's controls and runs audio blocks for
 * the process object. A change in the plug-in goes out through InformHostOfParamChange to the
 * process, and a host change comes back through SetParameter. Audio processing, SetParameter and
 * side chain changes share the plug-in mutex, so they do not overlap. Created must supply the
 * process before the host can be reached; until then host notifications do nothing and time
 * queries return defaults.
 */
#include "IPlugRTAS.h"

#include <climits>
#include <cmath>

#include "CPluginControl.h"
#include "IGraphics.h"
#include "IPlugProcess.h"

long TruncatedControlInt(double value) {
  // NaN fails both comparisons below and would reach the cast, which is undefined for it and for
  // values outside the range of long.
  if (std::isnan(value)) return 0;
  if (value <= static_cast<double>(LONG_MIN)) return LONG_MIN;
  if (value >= static_cast<double>(LONG_MAX)) return LONG_MAX;
  return static_cast<long>(value);
}

bool IsDiscreteKind(int kind) { return kind == PARAM_KIND_BOOL || kind == PARAM_KIND_INT || kind == PARAM_KIND_ENUM; }

bool ParamControlValue(const IParam* param, CPluginControl* control, long* value) {
  if (IsDiscreteKind(param->mKind)) {
    // The conversion belongs to the concrete control class, so a control that does not match the
    // parameter's kind is refused and *value stays untouched.
    auto* discrete = dynamic_cast<CPluginControl_Discrete*>(control);
    if (!discrete) return false;
    *value = discrete->ConvertDiscreteToControl(TruncatedControlInt(param->mValue));
    return true;
  }
  if (param->mKind == PARAM_KIND_DOUBLE) {
    auto* continuous = dynamic_cast<CPluginControl_Continuous*>(control);
    if (!continuous) return false;
    *value = continuous->ConvertContinuousToControl(param->mValue);
    return true;
  }
  return false;
}

IPlugRTAS::IPlugRTAS(IPlugInstanceInfo, int nHostParams, int nParams, const char* channelIOStr, int nPresets,
                     const char* effectName, const char* productName, const char* mfrName, int vendorVersion,
                     int uniqueID, int mfrID, int latency, bool plugDoesMidi, bool plugDoesChunks, bool plugIsInst,
                     int nSideChainChans)
    : IPlugBase(nParams, channelIOStr, nPresets, effectName, productName, mfrName, vendorVersion, uniqueID, mfrID,
                latency, plugDoesMidi, plugDoesChunks, plugIsInst, kAPIRTAS) {
  mSideChainIsConnected = false;
  mNHostParams = nHostParams;
  const int nIn = GetNInChannels();
  const int nOut = GetNOutChannels();
  if (nIn > 0) mDelayLine = new NChanDelayLine(nIn, nOut, latency);
  SetInputChannelConnections(0, nIn, true);
  SetOutputChannelConnections(0, nOut, true);
  mHasSideChain = nSideChainChans > 0;
  SetBlockSize(1024);
  // The process is attached later by Created, so host calls made while the product's constructor
  // runs find null here.
  mProcess = nullptr;
}

IPlugRTAS::~IPlugRTAS() {}

void IPlugRTAS::SetIO(int nIn, int nOut) {
  // The side chain takes one input after the main ones. With nIn 2, a connected side chain and 4
  // input channels, inputs 0 to 2 are connected and input 3 is disconnected.
  int inputs = (nIn > 0 ? nIn : 0) + (mSideChainIsConnected ? 1 : 0);
  int outputs = nOut > 0 ? nOut : 0;
  SetInputChannelConnections(0, inputs, true);
  SetInputChannelConnections(inputs, GetNInChannels() - inputs, false);
  SetOutputChannelConnections(0, outputs, true);
  SetOutputChannelConnections(outputs, GetNOutChannels() - outputs, false);
}

void IPlugRTAS::ProcessAudio(float** inputs, float** outputs, int nFrames) {
  // Attaching and processing happen under one lock, so a parameter change from SetParameter falls
  // between blocks and not inside one.
  WDL_MutexLock lock(&mMutex);
  AttachInputBuffers(0, GetNInChannels(), inputs, nFrames);
  AttachOutputBuffers(0, GetNOutChannels(), outputs);
  ProcessBuffers(0.0f, nFrames);
}

void IPlugRTAS::ProcessAudioBypassed(float** inputs, float** outputs, int nFrames) {
  WDL_MutexLock lock(&mMutex);
  AttachInputBuffers(0, GetNInChannels(), inputs, nFrames);
  AttachOutputBuffers(0, GetNOutChannels(), outputs);
  PassThroughBuffers(0.0f, nFrames);
}

void IPlugRTAS::BeginInformHostOfParamChange(int idx) {
  if (!mProcess || !GetParam(idx)) return;
  const long c = idx + PARAM_CONTROL_OFFSET;
  // A touch is sent only if the control exists, and the release in EndInformHostOfParamChange
  // makes the same checks, so the two stay paired.
  if (mProcess->GetControl(c)) mProcess->ProcessTouchControl(c);
}

void IPlugRTAS::InformHostOfParamChange(int idx, double) {
  if (!mProcess) return;
  IParam* param = GetParam(idx);
  if (!param) return;
  const long c = idx + PARAM_CONTROL_OFFSET;
  CPluginControl* control = mProcess->GetControl(c);
  if (!control) return;
  long hostValue;
  // The value sent is read from the parameter itself, so the parameter must already hold its new
  // value when this is called.
  if (ParamControlValue(param, control, &hostValue)) mProcess->SetControlValue(c, hostValue);
}

void IPlugRTAS::EndInformHostOfParamChange(int idx) {
  if (!mProcess || !GetParam(idx)) return;
  const long c = idx + PARAM_CONTROL_OFFSET;
  if (mProcess->GetControl(c)) mProcess->ProcessReleaseControl(c);
}

// The host sends each value straight back: one change for the plug-in.
void IPlugRTAS::InformHostOfProgramChange() {
  ParamChanges changes(this);
  // Only the first mNHostParams parameters are reported, each with its own touch, value and
  // release.
  for (int i = 0; i < mNHostParams; ++i) {
    BeginInformHostOfParamChange(i);
    InformHostOfParamChange(i, 0.0);
    EndInformHostOfParamChange(i);
  }
}

void IPlugRTAS::SetParameter(int controlIndex) {
  if (!mProcess) return;
  CPluginControl* control = mProcess->GetControl(controlIndex);
  if (!control) return;
  const int i = controlIndex - PARAM_CONTROL_OFFSET;
  IParam* param = GetParam(i);  // none for the master bypass
  if (!param) return;
  double value;
  // The control's class decides how its value is read, and a mismatch leaves the parameter
  // unchanged.
  if (IsDiscreteKind(param->mKind)) {
    auto* discrete = dynamic_cast<CPluginControl_Discrete*>(control);
    if (!discrete) return;
    value = static_cast<double>(discrete->GetDiscrete());
  } else if (param->mKind == PARAM_KIND_DOUBLE) {
    auto* continuous = dynamic_cast<CPluginControl_Continuous*>(control);
    if (!continuous) return;
    value = continuous->GetContinuous();
  } else {
    return;
  }

  WDL_MutexLock lock(&mMutex);
  // The graphics receive the value as the control gave it, while the parameter is held to its
  // range: with a maximum of 10, a value of 12 is stored as 10. OnParamChange comes last so that
  // it sees the stored value.
  if (mGraphics) mGraphics->SetParameterFromPlug(i, value, false);
  param->mValue = value < param->mMin ? param->mMin : (value > param->mMax ? param->mMax : value);
  OnParamChange(i);
}

// Without a process there is no host to ask: the answers are those of a host without time.
int IPlugRTAS::GetSamplePos() { return mProcess ? mProcess->GetSamplePos() : 0; }

double IPlugRTAS::GetTempo() { return mProcess ? mProcess->GetTempo() : 0.0; }

void IPlugRTAS::GetTimeSig(int* numerator, int* denominator) {
  if (mProcess) mProcess->GetTimeSig(numerator, denominator);
}

void IPlugRTAS::GetTime(ITimeInfo* info) {
  if (!mProcess || !info) return;
  mProcess->GetTime(&info->mSamplePos, &info->mTempo, &info->mPPQPos, &info->mLastBar, &info->mNumerator,
                    &info->mDenominator, &info->mCycleStart, &info->mCycleEnd, &info->mTransportIsRunning,
                    &info->mTransportLoopEnabled);
}

int IPlugRTAS::GetHost() {
  // The host is looked up only while mHost is still unidentified; 10 stands in as the version when
  // there is no process to ask.
  if (mHost == kHostNotIdentified) SetHost("ProTools", mProcess ? mProcess->GetHostVersion() : 10);
  return mHost;
}

void IPlugRTAS::ResizeGraphics(int w, int h, int keepControls) {
  if (mProcess) mProcess->ResizeGraphics(w, h, keepControls);
}

bool IPlugRTAS::SendMidiMsg(IMidiMsg*) { return false; }

void IPlugRTAS::DirtyPTCompareState() {
  if (mProcess) mProcess->DirtyState();
}

void IPlugRTAS::Created(IPlugProcess* process) {
  // The process is stored before the calls below so that anything they ask of the host can reach
  // it.
  mProcess = process;
  if (!process) return;
  PruneUninitializedPresets();
  // The host's block size replaces the 1024 set in the constructor.
  SetBlockSize(process->GetBlockSize());
  OnHostIdentified();
}

// Under the plug-in mutex: the scratch buffers are the render thread's during a block.
void IPlugRTAS::SetSideChainConnected(bool connected) {
  WDL_MutexLock lock(&mMutex);
  // A repeated notification returns here and leaves the buffers alone. On a real change they are
  // zeroed, so that no old samples remain when the input layout changes.
  if (connected == mSideChainIsConnected) return;
  ZeroScratchBuffers();
  mSideChainIsConnected = connected;
}
