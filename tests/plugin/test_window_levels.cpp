// What the simulated host's plug-in window shows of the levels, as a user reads them: bars, over
// LEDs and value texts for steady signals and after fades, and the readouts after changes made
// while the transport stands.
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CarbonWorld.h"
#include "SVGPresetMenu.h"
#include "editor_test_support.h"

using namespace plugin_test;
using namespace editor_test;

namespace {

const uint32_t kBarLit = Rgb(240, 169, 56);
const uint32_t kBarCover = Rgb(62, 62, 62);
const uint32_t kLEDLit = Rgb(255, 194, 69);

// Points of the first bar at scale 1: low in the bar (lit from -50 dB up) and its over LED.
const int kBarX = 416;
const int kBarLowY = 300;
const int kLEDY = 109;

// One sample of channel c at frame i.
using Signal = std::function<float(int c, long i)>;

class WindowLevels : public ::testing::Test {
 protected:
  // A new instance of the effect type showing the meter type in the host's window, drawn once.
  // The type is the user's default ("Save as Default" in an instance before), so that no change
  // has shown anything in the window: the first refresh is the audio's.
  void Open(OSType type, int meterType) {
    Close();
    MacWorld::Reset();
    mHosted = std::make_unique<HostedMeter>();
    mPlayed = mSinceTick = 0;
    ASSERT_NO_FATAL_FAILURE(mHosted->Load(type));
    ASSERT_TRUE(mHosted->SetPlain(PARAM_METER_TYPE, meterType));
    Plug()->OnParamChange(CMD_SAVE_DEFAULT_PRESET);
    std::string error;
    mHosted->instance = mHosted->engine.CreateInstance(type, 48000, 512, &error);
    ASSERT_NE(Instance(), nullptr) << error;
    mHosted->plug = static_cast<Vexlora3*>(static_cast<IPlugProcess*>(Instance()->GetMidiRefCon())->GetPlug());
    ASSERT_EQ(Plug()->mMeterType.Get(), meterType);
    ASSERT_TRUE(Instance()->OpenEditor(&error)) << error;
    Loop(1);
  }
  void Close() {
    if (!mHosted) return;
    if (Instance() && Instance()->IsEditorOpen()) Instance()->CloseEditor();
    mHosted->engine.UnloadBundle();
    mHosted.reset();
    EXPECT_TRUE(MacWorld::CarbonMisuses().empty()) << "first: " << MacWorld::CarbonMisuses().front();
    MacWorld::Reset();
  }
  void TearDown() override { Close(); }

  // Turns of the host's event loop: editor ticks without audio.
  void Loop(int n) { mHosted->engine.RunEventLoop(n); }
  DigiHostInstance* Instance() { return mHosted->instance; }
  Vexlora3* Plug() { return mHosted->plug; }
  const MacWindowPixels& Pixels() { return *Instance()->GetEditorPixels(); }
  std::string Shown(int control) { return TextOf(Plug()->GetGraphics(), control); }

  // Seconds of the signal rendered on this thread in blocks of 512, the editor's timer turning
  // 30 times per second of audio, as the runner plays a file.
  void Play(double seconds, const Signal& signal) {
    const int channels = Instance()->GetNumInputs();
    const long frames = static_cast<long>(seconds * 48000);
    std::vector<std::vector<float>> in(channels, std::vector<float>(512)), out(channels, std::vector<float>(512));
    std::vector<const float*> ins;
    std::vector<float*> outs;
    for (int c = 0; c < channels; ++c) {
      ins.push_back(in[c].data());
      outs.push_back(out[c].data());
    }
    for (long start = 0; start < frames; start += 512) {
      const int n = static_cast<int>(std::min<long>(512, frames - start));
      for (int c = 0; c < channels; ++c)
        for (int s = 0; s < n; ++s) in[c][s] = signal(c, mPlayed + s);
      Instance()->Render(ins.data(), outs.data(), n);
      mPlayed += n;
      for (mSinceTick += n; mSinceTick >= 1600; mSinceTick -= 1600) Loop(1);
    }
  }

  std::unique_ptr<HostedMeter> mHosted;
  long mPlayed = 0;
  long mSinceTick = 0;
};

// A level that stays the same from the first refresh on: the bars light and the over LED with
// them, though no later refresh changes their values. The window has been drawn before any
// value came, so only the first value from the audio can light them.
TEST_F(WindowLevels, SteadySignalsLightTheBarsAndTheOverLEDs) {
  const float minus1 = static_cast<float>(std::pow(10.0, -1.0 / 20.0));
  struct Case {
    const char* what;
    int meterType;
    Signal signal;
    const char* text;
    bool ledLit;
  };
  const Case cases[] = {
      {"square at -1 dBFS, RMS view", METER_TYPE_RMS, [=](int, long i) { return (i / 24) % 2 ? -minus1 : minus1; },
       " -1.0", false},
      {"DC of 2.0, RMS view", METER_TYPE_RMS, [](int, long) { return 2.0f; }, " 6.0", true},
      {"DC of 2.0, EBU view: the true peak of its step", METER_TYPE_EBU, [](int, long) { return 2.0f; }, " 7.1", true},
      {"sine at +6 dBFS, RMS view", METER_TYPE_RMS,
       [](int, long i) { return static_cast<float>(2.0 * std::sin(2.0 * M_PI * i / 48.0)); }, " 6.0", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open('EFN2', c.meterType);
    ASSERT_EQ(Shown(Plug()->mBarValueControls[0]), "-144.0") << "a value came before the audio's";
    Play(1.0, c.signal);
    EXPECT_EQ(Shown(Plug()->mBarValueControls[0]), c.text);
    EXPECT_EQ(Pixels().Pixel(kBarX, kBarLowY), kBarLit);
    EXPECT_EQ(Pixels().Pixel(kBarX + 32, kBarLowY), kBarLit) << "the second channel's bar";
    EXPECT_EQ(Pixels().Pixel(kBarX, kLEDY) == kLEDLit, c.ledLit);
    Pixels().WritePNG(std::string(VEXLORA_PICTURE_DIR) + "/window-steady-" + std::to_string(&c - cases) + ".png");
  }
}

Signal Sine(double peakDb) {
  const double a = std::pow(10.0, peakDb / 20.0);
  return [a](int, long i) { return static_cast<float>(a * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0)); };
}

// Changes that make other readings current while the transport stands and no audio comes: the
// next tick shows the active meter's readings as they stand, once, and then the window stands
// still.
TEST_F(WindowLevels, ChangesInAStoppedHostShowTheActiveMeterAsItStands) {
  Open('EFN2', METER_TYPE_RMS);
  const Vexlora3& p = *Plug();
  auto window = [this] {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 352; ++y)
      for (int x = 0; x < 616; ++x) pixels.push_back(Pixels().Pixel(x, y));
    return pixels;
  };
  auto expectRMSStartedAfresh = [&](const char* after) {
    SCOPED_TRACE(after);
    for (int control : {p.mRMSILControl, p.mRMSMLControl, p.mRMSMLMaxControl, p.mRMSPeakMaxControl, p.mRMSTPMaxControl})
      EXPECT_EQ(Shown(control), "-inf");
    EXPECT_EQ(Shown(p.mRMSCrestControl), "0.0");
    EXPECT_EQ(Shown(p.mBarValueControls[0]), "-inf");
    EXPECT_EQ(Pixels().Pixel(kBarX, kBarLowY), kBarCover);
  };
  auto playTone = [&] {
    Play(1.0, Sine(-20.0));
    ASSERT_EQ(Shown(p.mRMSPeakMaxControl), "-20.0");
    ASSERT_EQ(Pixels().Pixel(kBarX, kBarLowY), kBarLit);
  };
  ASSERT_NO_FATAL_FAILURE(playTone());

  // "Type" from the host: the EBU meter started afresh, under its own captions and bars.
  ASSERT_TRUE(mHosted->SetPlain(PARAM_METER_TYPE, METER_TYPE_EBU));
  Loop(1);
  for (int control :
       {p.mEBUILControl, p.mEBUMLControl, p.mEBUMLMaxControl, p.mEBUSLControl, p.mEBUSLMaxControl, p.mEBULRAControl})
    EXPECT_EQ(Shown(control), "---");
  EXPECT_EQ(Shown(p.mEBUTPMaxControl), "-inf");
  for (int c = 0; c < 6; ++c) EXPECT_EQ(Shown(p.mBarValueControls[c]), "-inf") << "bar " << c;
  EXPECT_EQ(Pixels().Pixel(kBarX, kBarLowY), kBarCover) << "not the RMS meter's bars";
  Pixels().WritePNG(std::string(VEXLORA_PICTURE_DIR) + "/window-stopped-type-ebu.png");
  Loop(1);  // a control's second drawing after a change
  const std::vector<uint32_t> shown = window();
  Loop(5);
  EXPECT_TRUE(window() == shown) << "while nothing changes the window stands still";
  EXPECT_FALSE(p.mBarsDue);
  EXPECT_FALSE(p.mReadoutsDue);

  // Back to "RMS", which restarted the meters too.
  ASSERT_TRUE(mHosted->SetPlain(PARAM_METER_TYPE, METER_TYPE_RMS));
  Loop(1);
  expectRMSStartedAfresh("back to RMS");

  // "RESET" clicked in the window.
  ASSERT_NO_FATAL_FAILURE(playTone());
  int x, y;
  CentreOf(p.GetGraphics(), SpotFor(p.GetGraphics(), CMD_RESET_METERS), &x, &y);
  EXPECT_EQ(Instance()->EditorMouseDown(x, y), noErr);
  EXPECT_EQ(Instance()->EditorMouseUp(x, y), noErr);
  Loop(1);
  expectRMSStartedAfresh("RESET");

  // The next factory preset, from the arrow beside the preset's name.
  ASSERT_NO_FATAL_FAILURE(playTone());
  IExtPresetMenu_SVG1* presets = nullptr;
  for (int i = 0; i < p.GetGraphics()->GetNControls() && !presets; ++i)
    presets = dynamic_cast<IExtPresetMenu_SVG1*>(p.GetGraphics()->GetControl(i));
  ASSERT_NE(presets, nullptr);
  const IRECT next = presets->GetRectResize(presets->mNextArea);
  EXPECT_EQ(Instance()->EditorMouseDown((next.L + next.R) / 2, (next.T + next.B) / 2), noErr);
  EXPECT_EQ(Instance()->EditorMouseUp((next.L + next.R) / 2, (next.T + next.B) / 2), noErr);
  ASSERT_STREQ(Plug()->GetPresetName(Plug()->GetCurrentPresetIdx()), "Factory Default");
  Loop(1);
  expectRMSStartedAfresh("a preset");
}

// A low reference hides no signal: "TASA Leq(M)" (-108 dBFS, relative) shows a quiet tone's
// level, and so do the levels it sends.
TEST_F(WindowLevels, QuietSignalsUnderALowReferenceShowTheirLevel) {
  Open('EFN2', METER_TYPE_RMS);
  Vexlora3& p = *Plug();
  int tasa = -1;
  for (int i = 0; i < p.GetNPresets(); ++i)
    if (std::string(p.GetPresetName(i)) == "TASA Leq(M)") tasa = i;
  ASSERT_GE(tasa, 0);
  p.RestorePreset(tasa, true);
  Play(4.0, Sine(-45.0));
  // Relative to -108 dBFS, through the Leq(M) weighting (5.6 dB down at 1 kHz).
  for (int control : {p.mRMSILControl, p.mRMSMLControl, p.mRMSMLMaxControl})
    EXPECT_EQ(Shown(control), "57.3") << control;
  EXPECT_EQ(Shown(p.mRMSPeakMaxControl), "-45.0");
  Pixels().WritePNG(std::string(VEXLORA_PICTURE_DIR) + "/window-tasa-minus-45.png");
}

// The number under each bar is the hold: after a fade to silence the bar has fallen and the
// text still reads the peak.
TEST_F(WindowLevels, TheTextUnderABarReadsItsHoldAfterAFade) {
  Open('EFN2', METER_TYPE_RMS);
  const Signal tone = Sine(-6.0);
  Play(3.0, [&](int c, long i) {
    const double fade = i < 24000 ? 1.0 : (i < 48000 ? (48000 - i) / 24000.0 : 0.0);
    return static_cast<float>(fade * tone(c, i));
  });
  for (int c = 0; c < 2; ++c) EXPECT_EQ(Shown(Plug()->mBarValueControls[c]), " -6.0") << "bar " << c;
  EXPECT_EQ(Pixels().Pixel(kBarX, kBarLowY), kBarCover) << "the bar has fallen";
  Pixels().WritePNG(std::string(VEXLORA_PICTURE_DIR) + "/window-after-fade.png");
}

// "True Peak Max" is the largest of all six channels': a 6-channel file whose loudest channel
// is the last.
TEST_F(WindowLevels, TruePeakMaxCoversAllSixChannels) {
  struct Case {
    int meterType;
    int configParam;
    int config;
    int Vexlora3::*readout;
  };
  const Case cases[] = {{METER_TYPE_EBU, PARAM_EBU_CHANNEL_CONFIG, EBU_CH_5_1, &Vexlora3::mEBUTPMaxControl},
                        {METER_TYPE_RMS, PARAM_RMS_CHANNEL_CONFIG, RMS_CH_6, &Vexlora3::mRMSTPMaxControl}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.meterType == METER_TYPE_EBU ? "EBU" : "RMS");
    Open('EFN5', c.meterType);
    ASSERT_TRUE(mHosted->SetPlain(c.configParam, c.config));
    const Signal quiet = Sine(-20.0);
    const Signal loud = Sine(-6.0);
    Play(1.0, [&](int channel, long i) { return channel == 5 ? loud(channel, i) : quiet(channel, i); });
    // The true peak of the -6 dBFS tone, within the detector's ripple; the others read -20.
    EXPECT_NEAR(std::strtod(Shown(Plug()->*c.readout).c_str(), nullptr), -6.0, 0.15) << Shown(Plug()->*c.readout);
  }
}

}  // namespace
