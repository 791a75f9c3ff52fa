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
  // The macOS editor engine with a small editor (TestPlug.cpp), which adopts openScale on its
  // first opening, as a plug-in does with a scale from its default preset.
  bool macEditor = false;
  int openScale = 1;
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
  void OnWindowResize(int keepControls) override;
  void OnGUIOpen() override;
  void OnGUIClose() override;
  void OnGUIIdle() override;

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

  // The editor (macEditor): 616 x 352 times the scale. Its level bar shows the largest sample
  // of the last block, which the editor reads without a lock; its grip doubles the scale.
  int mScale = 1;
  int mResizeTo = 0;  // a scale the next editor tick applies
  int mGUIOpens = 0;
  int mGUICloses = 0;
  int mWindowsOpenAtClose = 0;  // closes that came while the engine's window was still open
  std::atomic<double> mBlockPeak{0.0};
  std::vector<int> mKeys;

 private:
  void MakeEditor();

  bool mInAudio = false;
  bool mInChange = false;
  int mLevelCounter = 0;
  bool mEditorOpened = false;
  IControl* mLevelBar = nullptr;
};

// The test editor's layout on its 616 x 352 base: the level bar, the box bound to "Gain" and
// the grip.
const IRECT kTestLevelBar(20, 20, 60, 332);
const IRECT kTestGainBox(100, 20, 200, 60);
const IRECT kTestGrip(596, 332, 616, 352);

// The last plug-in MakePlug made, and how many were destroyed.
extern TestPlug* gLastPlug;
extern std::atomic<int> gPlugsDestroyed;

// The test bundle, linked into this program.
SFicBundleEntries LinkedBundle();

// The process object behind a hosted instance (it registers its MIDI client with itself).
IPlugProcess* ProcessOf(const DigiHostInstance* instance);
