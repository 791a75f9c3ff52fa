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
#include "TestPictures.h"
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
    ASSERT_NO_FATAL_FAILURE(mHosted->AddInstance(type));
    ASSERT_EQ(Plug()->mMeterType.Get(), meterType);
    std::string error;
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
    Pixels().WritePNG(PicturePath("window-steady-" + std::to_string(&c - cases) + ".png"));
  }
}

Signal Sine(double peakDb) {
  const double a = std::pow(10.0, peakDb / 20.0);
  return [a](int, long i) { return static_cast<float>(a * std::sin(2.0 * M_PI * 1000.0 * i / 48000.0)); };
}

// Changes that alter what the window shows while the transport stands and no audio comes, each
// from the host's controls or clicked in the window: the next tick shows the active meter as it
// stands, once, and then the window stands still. What it shows is checked against the window
// that a refresh from the meters draws (the one the audio's next block would raise), and by the
// readouts that the change makes.
TEST_F(WindowLevels, ChangesInAStoppedHostShowTheActiveMeterAsItStands) {
  using Step = std::function<void()>;
  struct Shows {
    int Vexlora3::*control;
    const char* text;
  };
  struct Case {
    const char* what;
    int view;
    std::vector<std::pair<int, double>> settings;  // from the host, before the tone
    Step change;
    std::vector<Shows> shows;
  };
  auto host = [this](int param, double plain) { return [=] { ASSERT_TRUE(mHosted->SetPlain(param, plain)); }; };
  auto press = [this](int x, int y) {
    EXPECT_EQ(Instance()->EditorMouseDown(x, y), noErr);
    EXPECT_EQ(Instance()->EditorMouseUp(x, y), noErr);
  };
  // A click on the spot in the window that sends command.
  auto click = [=](int command) {
    return [=] {
      IGraphics* g = Plug()->GetGraphics();
      const int spot = SpotFor(g, command);
      ASSERT_GE(spot, 0) << "no spot sends " << command;
      ASSERT_FALSE(g->GetControl(spot)->IsHidden());
      int x, y;
      CentreOf(g, spot, &x, &y);
      press(x, y);
    };
  };
  // The arrow beside the preset's name: from "Init" to the next factory preset.
  const Step nextPreset = [=] {
    IExtPresetMenu_SVG1* presets = nullptr;
    IGraphics* g = Plug()->GetGraphics();
    for (int i = 0; i < g->GetNControls() && !presets; ++i)
      presets = dynamic_cast<IExtPresetMenu_SVG1*>(g->GetControl(i));
    ASSERT_NE(presets, nullptr);
    const IRECT next = presets->GetRectResize(presets->mNextArea);
    press((next.L + next.R) / 2, (next.T + next.B) / 2);
    ASSERT_STREQ(Plug()->GetPresetName(Plug()->GetCurrentPresetIdx()), "Factory Default");
  };
  // The host's settings as saved before the case's own, given back.
  std::vector<unsigned char> saved;
  const Step restoreSaved = [&] { ASSERT_EQ(Instance()->RestoreChunk(saved), noErr); };

  using V = Vexlora3;
  const std::vector<Shows> rmsAfresh = {{&V::mRMSILControl, "-inf"},    {&V::mRMSMLControl, "-inf"},
                                        {&V::mRMSMLMaxControl, "-inf"}, {&V::mRMSPeakMaxControl, "-inf"},
                                        {&V::mRMSTPMaxControl, "-inf"}, {&V::mRMSCrestControl, "0.0"}};
  const std::vector<Shows> ebuAfresh = {{&V::mEBUILControl, "---"},    {&V::mEBUMLControl, "---"},
                                        {&V::mEBUMLMaxControl, "---"}, {&V::mEBUSLControl, "---"},
                                        {&V::mEBUSLMaxControl, "---"}, {&V::mEBULRAControl, "---"},
                                        {&V::mEBUTPMaxControl, "-inf"}};
  std::vector<Shows> ebuAfreshInLUFS = ebuAfresh;
  ebuAfreshInLUFS.push_back({&V::mEBUILUnitControl, "LUFS"});
  const int rms = METER_TYPE_RMS;
  const int ebu = METER_TYPE_EBU;
  // clang-format off
  const Case cases[] = {
    {"Type: EBU",                       rms, {}, host(PARAM_METER_TYPE, ebu), ebuAfresh},
    {"Type: RMS",                       ebu, {}, host(PARAM_METER_TYPE, rms), rmsAfresh},
    {"RMS Channel Config",              rms, {}, host(PARAM_RMS_CHANNEL_CONFIG, RMS_CH_LEFT), rmsAfresh},
    {"RMS Gain",                        rms, {}, host(PARAM_RMS_GAIN, 6.0), rmsAfresh},
    {"RMS RefLevel",                    rms, {{PARAM_RMS_OFFSET, 1}}, host(PARAM_RMS_REF_LEVEL, -28.0),
     {{&V::mRMSILControl, "8.0"}, {&V::mRMSMLMaxControl, "8.0"}}},
    {"RMS Meter Mode",                  rms, {}, host(PARAM_RMS_METER_MODE, RMS_MODE_AVG), rmsAfresh},
    {"RMS Window",                      rms, {}, host(PARAM_RMS_WINDOW, 300.0), rmsAfresh},
    {"RMS Offset",                      rms, {}, host(PARAM_RMS_OFFSET, 1),
     {{&V::mRMSILControl, "-2.0"}, {&V::mRMSILUnitControl, "dB"}}},
    {"RMS Weighting",                   rms, {}, host(PARAM_RMS_WEIGHTING, 2), rmsAfresh},
    {"EBU Channel Config",              ebu, {}, host(PARAM_EBU_CHANNEL_CONFIG, EBU_CH_1_0), ebuAfresh},
    {"EBU Gain: the RMS meter restarts", rms, {}, host(PARAM_EBU_GAIN, 6.0), rmsAfresh},
    {"EBU RefLevel",                    ebu, {{PARAM_EBU_OFFSET, 1}}, host(PARAM_EBU_REF_LEVEL, -13.0),
     {{&V::mEBUILControl, "-7.0"}, {&V::mEBUMLMaxControl, "-7.0"}}},
    {"EBU Offset",                      ebu, {}, host(PARAM_EBU_OFFSET, 1),
     {{&V::mEBUILControl, "3.0"}, {&V::mEBUILUnitControl, "LU"}}},
    {"RESET, RMS view",                 rms, {}, click(CMD_RESET_METERS), rmsAfresh},
    {"RESET, EBU view",                 ebu, {}, click(CMD_RESET_METERS), ebuAfresh},
    {"calibration to RMS Integrated",   rms, {}, click(CMD_MATCH_RMS_IL), rmsAfresh},
    {"calibration to RMS ML Max",       rms, {}, click(CMD_MATCH_RMS_ML_MAX), rmsAfresh},
    {"calibration to Peak Max",         rms, {}, click(CMD_MATCH_RMS_PEAK_MAX), rmsAfresh},
    {"calibration to RMS TP Max",       rms, {}, click(CMD_MATCH_RMS_TP_MAX), rmsAfresh},
    {"calibration to EBU Integrated",   ebu, {}, click(CMD_MATCH_EBU_IL), ebuAfresh},
    {"calibration to Short-Term Max",   ebu, {}, click(CMD_MATCH_EBU_SL_MAX), ebuAfresh},
    {"calibration to Momentary Max",    ebu, {}, click(CMD_MATCH_EBU_ML_MAX), ebuAfresh},
    {"calibration to EBU TP Max",       ebu, {}, click(CMD_MATCH_EBU_TP_MAX), ebuAfresh},
    {"the next preset",                 rms, {}, nextPreset, rmsAfresh},
    {"the host's saved settings",       ebu, {{PARAM_EBU_OFFSET, 1}}, restoreSaved, ebuAfreshInLUFS},
  };
  // clang-format on

  auto window = [this] {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < 352; ++y)
      for (int x = 0; x < 616; ++x) pixels.push_back(Pixels().Pixel(x, y));
    return pixels;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Open('EFN2', c.view);
    ASSERT_EQ(Instance()->SaveChunk(&saved), noErr);
    for (const auto& setting : c.settings) ASSERT_TRUE(mHosted->SetPlain(setting.first, setting.second));
    // Long enough for a full short-term window.
    Play(c.view == ebu ? 3.2 : 1.0, Sine(-20.0));
    const Vexlora3& p = *Plug();
    if (c.view == ebu)
      ASSERT_EQ(Shown(p.mEBUTPMaxControl), "-19.9");
    else
      ASSERT_EQ(Shown(p.mRMSPeakMaxControl), "-20.0");
    ASSERT_EQ(Pixels().Pixel(kBarX, kBarLowY), kBarLit);

    ASSERT_NO_FATAL_FAILURE(c.change());
    Loop(1);
    for (const Shows& s : c.shows) EXPECT_EQ(Shown(p.*s.control), s.text);
    Loop(1);  // a control's second drawing after a change
    const std::vector<uint32_t> shown = window();
    Pixels().WritePNG(PicturePath("window-stopped-" + std::to_string(&c - cases) + ".png"));
    Loop(5);
    EXPECT_TRUE(window() == shown) << "while nothing changes the window stands still";
    EXPECT_FALSE(p.mBarsDue);
    EXPECT_FALSE(p.mReadoutsDue);
    // The refresh that the audio's next block raises shows nothing new.
    Plug()->mBarsDue = true;
    Plug()->mReadoutsDue = true;
    Loop(2);
    EXPECT_TRUE(window() == shown) << "the window showed readings of before the change";
  }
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
  Pixels().WritePNG(PicturePath("window-tasa-minus-45.png"));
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
  Pixels().WritePNG(PicturePath("window-after-fade.png"));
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
