/*
 * Applies a gain to audio and records what the host and the base class do to it, so that tests can
 * read it afterwards. gTestPlugConfig is read during construction and at the first editor opening,
 * so it must be set before a plug-in is made. The audio call leaves the input peak in mBlockPeak,
 * and the idle call carries it to the level bar. A drag on the grip only leaves a wish in
 * mResizeTo; the idle call turns it into a resize, and OnWindowResize fits the controls to the new
 * scale.
 */
#include "TestPlug.h"

#include <cmath>

#include "IGraphics.h"
#include "IGraphicsMac.h"

TestPlugConfig gTestPlugConfig;
// Set by MakePlug and not cleared by the destructor, so it may be used only while that instance
// lives. A later instance replaces it.
TestPlug* gLastPlug = nullptr;
std::atomic<int> gPlugsDestroyed{0};

IPlugBase* MakePlug() {
  gLastPlug = new TestPlug;
  return gLastPlug;
}

SFicBundleEntries LinkedBundle() { return SFicBundleEntries{NewMachOPlugIn, CloseMachOPlugIn, FicGetPlugIn}; }

// The cast checks nothing at run time, so the instance's reference value must be the process
// object itself.
IPlugProcess* ProcessOf(const DigiHostInstance* instance) {
  return static_cast<IPlugProcess*>(instance->GetMidiRefCon());
}

// The extra parameter asked for by noneKindParam is the last one and gets no Init call below.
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
  // Two named values on a bool, closed to automation, set this parameter apart from the others.
  flag->mKind = PARAM_KIND_BOOL;
  flag->InitEnum("Flag", 1, 2);
  flag->SetDisplayText(0, "off");
  flag->SetDisplayText(1, "on");
  flag->mCanAutomate = false;
  GetParam(kLevel)->InitDouble("OUT:Level", -144.0, -144.0, 24.0, 0.1, "dB");
  // Must follow the Init calls: the preset takes the current values of all parameters except the
  // gain.
  MakePresetFromNamedParams("Loud", 1, kGain, 6.0);
  if (gTestPlugConfig.attachGraphics) AttachGraphics(new TestGraphics(this, 616, 352, 30));
  if (gTestPlugConfig.macEditor) MakeEditor();
  // Up to 65536 changes and 4096 messages fit before a push has to allocate, which matters because
  // both lists can grow on the audio thread.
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
  // Stores the calling thread and whether a block is being processed, so a test can tell where a
  // change came from.
  mChanges.push_back(ParamChange{idx, std::this_thread::get_id(), mInAudio, mInChange});
  if (mInChange) return;
  mInChange = true;
  mInChange = false;
}

void TestPlug::ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) {
  // Stays set until the end of the block, so changes reported from within it are marked as made in
  // audio.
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
  // Turns decibels into a factor; the constant is ln(10) / 20. 0 dB gives 1 and 6 dB about 1.995.
  const double gain = std::exp(GetParam(kGain)->mValue * 0.11512925464970228);
  double peak = 0.0;
  // Measured before the outputs are written, so the peak is that of the input without gain even if
  // both share buffers.
  for (int c = 0; c < GetNInChannels(); ++c) {
    for (int s = 0; s < nFrames; ++s) peak = std::max(peak, std::fabs(inputs[c][s]));
  }
  mBlockPeak = peak;
  for (int c = 0; c < GetNOutChannels(); ++c) {
    // Outputs without a matching input are filled with silence.
    for (int s = 0; s < nFrames; ++s) outputs[c][s] = c < GetNInChannels() ? inputs[c][s] * gain : 0.0;
  }
  if (mWriteLevelEvery > 0) {
    mLevelCounter += nFrames;
    // At most one write per block, and the surplus is dropped: with an interval of 1000 and blocks
    // of 512 the counter reaches 1024 on the second block and starts again at 0.
    if (mLevelCounter >= mWriteLevelEvery) {
      mLevelCounter = 0;
      if (IParam* level = GetParam(kLevel)) {
        double v = level->mValue + 0.5;
        // Steps of 0.5 climb to the maximum of 24; the next one, 24.5, wraps to -144.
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

// The editor.

namespace {

// A rectangle of the base that scales with the editor.
IRECTResize Scaled(const IRECT& r) {
  // Takes left, top, width and height, not the right and bottom edges.
  return IRECTResize(IRECTp(r.L, RESIZE_SCALE), IRECTp(r.T, RESIZE_SCALE), IRECTp(r.W(), RESIZE_SCALE),
                     IRECTp(r.H(), RESIZE_SCALE));
}

class Panel : public IControl {
 public:
  Panel(IPlugBase* plug, const IRECT& r, IColor color, int paramIdx = -1)
      : IControl(plug, Scaled(r), paramIdx), mColor(color) {}
  bool Draw(IGraphics* g) override { return g->FillIRect(&mColor, &mRECT); }

 private:
  IColor mColor;
};

// Filled from the bottom as far as its value.
class LevelBar : public IControl {
 public:
  LevelBar(IPlugBase* plug, const IRECT& r) : IControl(plug, Scaled(r)) {}
  bool Draw(IGraphics* g) override {
    const IColor back(255, 20, 20, 20);
    const IColor bar(255, 0, 200, 0);
    g->FillIRect(&back, &mRECT);
    IRECT filled = mRECT;
    // Adding 0.5 rounds to the nearest pixel: a value of 0.25 on a height of 90 gives 22.5 and
    // fills 23 rows.
    filled.T = mRECT.B - static_cast<int>(mValue.Get() * mRECT.H() + 0.5);
    return g->FillIRect(&bar, &filled);
  }
};

// A drag doubles the scale; a key is noted.
class Grip : public IControl {
 public:
  Grip(TestPlug* plug, const IRECT& r) : IControl(plug, Scaled(r)), mTestPlug(plug) {}
  bool Draw(IGraphics* g) override {
    const IColor color(255, 200, 200, 200);
    return g->FillIRect(&color, &mRECT);
  }
  void OnMouseDrag(int, int, int dx, int dy, IMouseMod*) override {
    // A pending wish is not overwritten, so a long drag doubles the scale once per idle call and
    // not once per mouse event.
    if (dx > 0 && dy > 0 && !mTestPlug->mResizeTo) mTestPlug->mResizeTo = mTestPlug->mScale * 2;
  }
  bool OnKeyDown(int, int, int key) override {
    mTestPlug->mKeys.push_back(key);
    return true;
  }

 private:
  TestPlug* mTestPlug;
};

}  // namespace

void TestPlug::MakeEditor() {
  IGraphicsMac* graphics = new IGraphicsMac(this, 616, 352, 30);
  // The full-size panel goes in first, so the controls attached after it are drawn on top.
  graphics->AttachControl(new Panel(this, IRECT(0, 0, 616, 352), IColor(255, 60, 60, 90)));
  mLevelBar = new LevelBar(this, kTestLevelBar);
  graphics->AttachControl(mLevelBar);
  graphics->AttachControl(new Panel(this, kTestGainBox, IColor(255, 200, 120, 0), kGain));
  graphics->AttachControl(new Grip(this, kTestGrip));
  AttachGraphics(graphics);
}

// The scale of its defaults is taken on the first opening only.
void TestPlug::OnGUIOpen() {
  // Counted ahead of the early return, so later openings and those without graphics are included.
  ++mGUIOpens;
  if (mEditorOpened || !GetGraphics()) return;
  mEditorOpened = true;
  if (gTestPlugConfig.openScale != mScale) {
    mScale = gTestPlugConfig.openScale;
    GetGraphics()->Resize(616 * mScale, 352 * mScale, 1);
  }
}

void TestPlug::OnGUIClose() {
  ++mGUICloses;
  if (GetGraphics() && GetGraphics()->WindowIsOpen()) ++mWindowsOpenAtClose;
}

void TestPlug::OnGUIIdle() {
  IGraphics* graphics = GetGraphics();
  if (!graphics || !mLevelBar) return;
  if (mResizeTo) {
    mScale = mResizeTo;
    // Cleared before the resize, so a drag after it can ask again. The level bar waits for the
    // next idle call.
    mResizeTo = 0;
    graphics->Resize(616 * mScale, 352 * mScale, 1);
    return;
  }
  const double level = std::min(1.0, mBlockPeak.load());
  // Smaller movements are ignored, which spares a redraw at a steady level.
  if (std::fabs(level - mLevelBar->GetValue()) > 1e-3) {
    mLevelBar->SetValueFromPlug(level);
    mLevelBar->SetDirty(false);
  }
}

void TestPlug::OnWindowResize(int keepControls) {
  mResizes.push_back(keepControls);
  // Base size and scale are passed separately, so repeated resizes start from 616 by 352 and do
  // not add up rounding.
  if (IGraphics* graphics = GetGraphics()) graphics->ResizeUpdateControls(616, 352, mScale, mScale);
}
