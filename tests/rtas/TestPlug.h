#pragma once
// A small plug-in on the RTAS binding that records what reaches it.
#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

#include "DigiHostEngine.h"
#include "IGraphicsHeadless.h"
#include "IPlugProcess.h"
#include "IPlugRTAS.h"

enum ETestParam { kGain, kMode, kSwitch, kFlag, kLevel, kNumTestParams };

struct TestPlugConfig {
  bool noneKindParam = false;  // one more parameter that has no kind
  bool attachGraphics = false;
};
extern TestPlugConfig gTestPlugConfig;

// The editor engine the test plug-in attaches; a test can play the user's automation click.
using TestGraphics = IGraphicsHeadless;

struct ParamChange {
  int idx;
  std::thread::id thread;
  bool inAudio;
  bool nested;
};

class TestPlug : public IPlugRTAS {
 public:
  TestPlug();
  ~TestPlug() override;

  void Reset() override;
  void OnParamChange(int idx) override;
  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override;
  void ProcessMidiMsg(IMidiMsg* msg) override;
  void OnIdle() override { ++mIdles; }
  void OnHostIdentified() override { ++mHostIdentified; }
  void OnWindowResize(int keepControls) override { mResizes.push_back(keepControls); }

  double* InputScratch(int i) { return mInChannels.Get(i)->mScratch.Get(); }
  bool HasDelayLine() const { return mDelayLine != nullptr; }

  std::vector<ParamChange> mChanges;
  std::vector<IMidiMsg> mMidi;
  std::vector<int> mResizes;
  std::atomic<int> mBlocks{0};
  std::atomic<int> mOutWrites{0};
  int mResets = 0;
  double mResetRate = 0.0;
  int mIdles = 0;
  int mHostIdentified = 0;
  int mConnectedIn = 0;
  int mConnectedOut = 0;
  // Per block: ask the host for its time.
  bool mQueryTime = false;
  ITimeInfo mTime;
  int mSamplePos = -1;
  double mTempo = -1.0;
  // Every this many samples the audio path sends "OUT:Level" to the host.
  int mWriteLevelEvery = 0;

 private:
  bool mInAudio = false;
  bool mInChange = false;
  int mLevelCounter = 0;
};

// The last plug-in MakePlug made, and how many were destroyed.
extern TestPlug* gLastPlug;
extern std::atomic<int> gPlugsDestroyed;

// The test bundle, linked into this program.
SFicBundleEntries LinkedBundle();

// The process object behind a hosted instance (it registers its MIDI client with itself).
IPlugProcess* ProcessOf(const DigiHostInstance* instance);
