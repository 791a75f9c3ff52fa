#include "TestPlug.h"

#include "IGraphics.h"

TestPlugConfig gTestPlugConfig;
TestPlug* gLastPlug = nullptr;
std::atomic<int> gPlugsDestroyed{0};

IPlugBase* MakePlug() {
  gLastPlug = new TestPlug;
  return gLastPlug;
}

SFicBundleEntries LinkedBundle() { return SFicBundleEntries{NewMachOPlugIn, CloseMachOPlugIn, FicGetPlugIn}; }

IPlugProcess* ProcessOf(const DigiHostInstance* instance) {
  return static_cast<IPlugProcess*>(instance->GetMidiRefCon());
}

TestPlug::TestPlug()
    : IPlugRTAS(IPlugInstanceInfo(), kNumTestParams + (gTestPlugConfig.noneKindParam ? 1 : 0),
                kNumTestParams + (gTestPlugConfig.noneKindParam ? 1 : 0), "1-1 2-2 4-4 5-5 6-6", 3, "TestPlug", "",
                "Kestravond", 0x10000, 'QV17', 'QVSN', 0, true, false, false, 0) {
  GetParam(kGain)->InitDouble("Gain", 0.0, -60.0, 60.0, 0.1, "dB");
  IParam* mode = GetParam(kMode);
  mode->InitEnum("Mode", 1, 3);
  mode->SetDisplayText(0, "A");
  mode->SetDisplayText(1, "B");
  mode->SetDisplayText(2, "C");
  GetParam(kSwitch)->InitInt("Switch", 0, 0, 1);
  IParam* flag = GetParam(kFlag);
  flag->mKind = PARAM_KIND_BOOL;
  flag->InitEnum("Flag", 1, 2);
  flag->SetDisplayText(0, "off");
  flag->SetDisplayText(1, "on");
  flag->mCanAutomate = false;
  GetParam(kLevel)->InitDouble("OUT:Level", -144.0, -144.0, 24.0, 0.1, "dB");
  MakePresetFromNamedParams("Loud", 1, kGain, 6.0);
  if (gTestPlugConfig.attachGraphics) AttachGraphics(new TestGraphics(this, 616, 352, 30));
  mChanges.reserve(1 << 16);
  mMidi.reserve(1 << 12);
}

TestPlug::~TestPlug() { ++gPlugsDestroyed; }

void TestPlug::Reset() {
  WDL_MutexLock lock(&mMutex);
  ++mResets;
  mResetRate = GetSampleRate();
}

void TestPlug::OnParamChange(int idx) {
  WDL_MutexLock lock(&mMutex);
  mChanges.push_back(ParamChange{idx, std::this_thread::get_id(), mInAudio, mInChange});
  if (mInChange) return;
  mInChange = true;
  mInChange = false;
}

void TestPlug::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) {
  mInAudio = true;
  mConnectedIn = 0;
  mConnectedOut = 0;
  for (int i = 0; i < GetNInChannels(); ++i) mConnectedIn += IsInChannelConnected(i) ? 1 : 0;
  for (int i = 0; i < GetNOutChannels(); ++i) mConnectedOut += IsOutChannelConnected(i) ? 1 : 0;
  if (mQueryTime) {
    ITimeInfo info;
    GetTime(&info);
    mTime = info;
    mSamplePos = GetSamplePos();
    mTempo = GetTempo();
  }
  const double gain = std::exp(GetParam(kGain)->mValue * 0.11512925464970228);
  for (int c = 0; c < GetNOutChannels(); ++c) {
    for (int s = 0; s < nFrames; ++s) outputs[c][s] = c < GetNInChannels() ? inputs[c][s] * gain : 0.0;
  }
  if (mWriteLevelEvery > 0) {
    mLevelCounter += nFrames;
    if (mLevelCounter >= mWriteLevelEvery) {
      mLevelCounter = 0;
      if (IParam* level = GetParam(kLevel)) {
        double v = level->mValue + 0.5;
        if (v > level->mMax) v = level->mMin;
        level->mValue = v;
        InformHostOfParamChange(kLevel, v);
        ++mOutWrites;
      }
    }
  }
  ++mBlocks;
  mInAudio = false;
}

void TestPlug::ProcessMidiMsg(IMidiMsg* msg) {
  mMidi.push_back(*msg);
  IPlugRTAS::ProcessMidiMsg(msg);
}
