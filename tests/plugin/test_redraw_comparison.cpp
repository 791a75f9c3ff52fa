// The meter's editor in the simulated host's window shows, after every tick of its timer, what a
// full redraw of the same state draws: while the render thread plays programmes that move every
// bar, LED and readout, and while the host changes the type, the channel configurations, the
// offsets and references, the preset and the scale, with the transport running and stopped.
#include <sndfile.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "ReferenceData.h"
#include "SVGPresetMenu.h"
#include "redraw_comparison.h"

using redraw_test::HostedRedraw;

namespace {

double Amplitude(double db) { return std::pow(10.0, db / 20.0); }

// Each channel a little below the one before, so that no two bars agree.
double ChannelDb(double db, int channel) { return db - 2.5 * channel; }

HostedRedraw::Programme Sine(double db, double hz = 997.0) {
  return [db, hz](int c, int64_t n) {
    return static_cast<float>(Amplitude(ChannelDb(db, c)) * std::sin(2.0 * M_PI * (hz + 101.0 * c) * n / 48000.0));
  };
}
HostedRedraw::Programme Square(double db) {
  return
      [db](int c, int64_t n) { return static_cast<float>(((n / 24) % 2 ? -1.0 : 1.0) * Amplitude(ChannelDb(db, c))); };
}
HostedRedraw::Programme DC(double amplitude) {
  return [amplitude](int c, int64_t) { return static_cast<float>(amplitude / (1.0 + 0.25 * c)); };
}
HostedRedraw::Programme Silence() {
  return [](int, int64_t) { return 0.0f; };
}
// A sine falling from db by dbPerSecond from frame start on: the bars fall, the holds stay.
HostedRedraw::Programme Fade(double db, double dbPerSecond, int64_t start) {
  return [db, dbPerSecond, start](int c, int64_t n) {
    const double level = ChannelDb(db, c) - dbPerSecond * static_cast<double>(n - start) / 48000.0;
    return static_cast<float>(Amplitude(level) * std::sin(2.0 * M_PI * (440.0 + 53.0 * c) * n / 48000.0));
  };
}

// A sine whose level rises and falls by 40 dB twice a second.
HostedRedraw::Programme Swell() {
  return [](int c, int64_t n) {
    const double level = ChannelDb(-24.0, c) + 20.0 * std::sin(2.0 * M_PI * 2.0 * n / 48000.0);
    return static_cast<float>(Amplitude(level) * std::sin(2.0 * M_PI * (500.0 + 61.0 * c) * n / 48000.0));
  };
}

// Part of a stereo file of the EBU loudness test set, planar; empty when it cannot be read.
std::vector<std::vector<float>> ReadEBUFile(const char* name, double seconds) {
  SF_INFO info{};
  SNDFILE* f = sf_open((std::string(VEXLORA_EBU_TESTDATA) + "/" + name).c_str(), SFM_READ, &info);
  if (!f) return {};
  const sf_count_t frames = std::min<sf_count_t>(info.frames, static_cast<sf_count_t>(seconds * info.samplerate));
  std::vector<float> interleaved(static_cast<size_t>(frames * info.channels));
  const sf_count_t got = sf_readf_float(f, interleaved.data(), frames);
  sf_close(f);
  std::vector<std::vector<float>> planar(info.channels, std::vector<float>(static_cast<size_t>(got)));
  for (sf_count_t i = 0; i < got; ++i)
    for (int c = 0; c < info.channels; ++c) planar[c][i] = interleaved[i * info.channels + c];
  return planar;
}

HostedRedraw::Programme FromFile(const std::vector<std::vector<float>>& planar, int64_t start) {
  return [&planar, start](int c, int64_t n) {
    const size_t i = static_cast<size_t>(n - start);
    return c < static_cast<int>(planar.size()) && i < planar[c].size() ? planar[c][i] : 0.0f;
  };
}

struct RedrawCase {
  const char* name;
  OSType type;  // the effect type: 'EFN1' mono, 'EFN2' stereo, 'EFN5' six channels
  int view;
  double scale;
};

void PrintTo(const RedrawCase& c, std::ostream* os) { *os << c.name; }

class EditorWindowAgainstFullRedraw : public ::testing::TestWithParam<RedrawCase> {
 protected:
  EditorWindowAgainstFullRedraw() : mRun(GetParam().name) {}
  void SetUp() override { MacWorld::Reset(); }
  void TearDown() override { MacWorld::Reset(); }

  int64_t Now() const { return mRun.Instance()->GetStreamPos(); }
  // A host change, then a few ticks: with audio while the transport plays, else ticks alone.
  void Change(int param, double plain, const std::string& what) {
    mRun.Set(param, plain);
    After(what);
  }
  void After(const std::string& what) {
    if (mRun.Engine().IsPlaying()) {
      mRun.Play(2.0 / 30.0, Sine(-9.0 + 3.0 * (mChanges++ % 3)), what);
    } else {
      for (int i = 0; i < 2; ++i) mRun.Tick(what + " with the transport stopped");
    }
  }
  void Scale(double scale) {
    mRun.Set(PARAM_GUI_SCALE, scale);
    ASSERT_TRUE(mRun.TicksUntilOpen("GUI Scale " + std::to_string(scale)));
    After("GUI Scale " + std::to_string(scale));
  }
  // The preset selector's arrow to the next factory preset, clicked in the window.
  void NextPreset() {
    IExtPresetMenu_SVG1* menu = mRun.PresetMenu();
    ASSERT_NE(menu, nullptr);
    const IRECT next = menu->GetRectResize(menu->mNextArea);
    mRun.Instance()->EditorMouseDown((next.L + next.R) / 2, (next.T + next.B) / 2);
    mRun.Instance()->EditorMouseUp((next.L + next.R) / 2, (next.T + next.B) / 2);
    After("the next preset");
  }
  // Every setting the host can change that the editor shows, one after another.
  void HostChanges() {
    const int view = GetParam().view;
    Change(PARAM_METER_TYPE, view == METER_TYPE_EBU ? METER_TYPE_RMS : METER_TYPE_EBU, "the other Type");
    Change(PARAM_METER_TYPE, view, "Type back");
    for (int config : {4, 3, 1, 2, 0}) Change(PARAM_RMS_CHANNEL_CONFIG, config, "RMS Channel Config");
    for (int config : {4, 0, 2, 3, 1}) Change(PARAM_EBU_CHANNEL_CONFIG, config, "EBU Channel Config");
    Change(PARAM_RMS_OFFSET, 1, "RMS Offset on");
    Change(PARAM_RMS_REF_LEVEL, -108.0, "RMS RefLevel -108");
    Change(PARAM_RMS_OFFSET, 0, "RMS Offset off");
    Change(PARAM_EBU_OFFSET, 1, "EBU Offset on");
    Change(PARAM_EBU_REF_LEVEL, -10.0, "EBU RefLevel -10");
    Change(PARAM_EBU_OFFSET, 0, "EBU Offset off");
    std::vector<unsigned char> chunk;
    ASSERT_EQ(mRun.Instance()->SaveChunk(&chunk), noErr);
    NextPreset();
    NextPreset();
    ASSERT_EQ(mRun.Instance()->RestoreChunk(chunk), noErr);
    After("the host's saved settings");
    Scale(GetParam().scale == 1.0 ? 2.0 : 1.0);
    Scale(GetParam().scale);
  }

  HostedRedraw mRun;
  int mChanges = 0;
};

}  // namespace

TEST_P(EditorWindowAgainstFullRedraw, AfterEveryTick) {
  const RedrawCase& c = GetParam();
  mRun.Open(c.type, c.view, c.scale);
  ASSERT_FALSE(HasFatalFailure());
  // The configurations that meter every channel of the effect type, so that every bar moves.
  const int channels = mRun.Instance()->GetNumInputs();
  if (channels != 2) {
    mRun.Set(PARAM_RMS_CHANNEL_CONFIG, channels == 1 ? 1 : 4);  // "Left", "6 Ch."
    mRun.Set(PARAM_EBU_CHANNEL_CONFIG, channels == 1 ? 0 : 4);  // "1.0", "5.1"
  }

  // The transport running: steady levels, over 0 dBFS, fades, silence between sounds.
  mRun.Play(0.2, Square(-1.0), "a steady square at -1 dBFS");
  mRun.Play(0.15, DC(2.0), "a DC of 2.0");
  mRun.Play(0.5, Fade(3.0, 60.0, Now()), "a fade from +3 dBFS");
  mRun.Play(0.15, Silence(), "silence");
  mRun.Play(0.15, Sine(-20.0), "a sine at -20 dBFS");
  mRun.Play(0.1, Silence(), "silence");
  if (mRun.Instance()->GetNumInputs() == 2) {
    // Real material: a sine at 1.41 FS with a true peak of +3 dBTP, then tone bursts.
    const auto over = ReadEBUFile("seq-3341-19-24bit.wav", 0.2);
    const auto bursts = ReadEBUFile("seq-3341-13-1-24bit.wav", 0.6);
    // Played when the test set is there (else left out, unless the build requires it).
    if (kReferenceDataRequired || std::filesystem::exists(VEXLORA_EBU_TESTDATA)) {
      ASSERT_FALSE(over.empty() || bursts.empty()) << "the test set's files cannot be read";
      mRun.Play(0.2, FromFile(over, Now()), "seq-3341-19");
      mRun.Play(0.6, FromFile(bursts, Now()), "seq-3341-13-1");
    }
  }
  // The render thread running on its own while the editor ticks: levels that rise and fall.
  mRun.PlayFreely(10, Swell(), "a swelling sine");
  mRun.WriteWindow(std::string(c.name) + "-after-the-programmes");
  HostChanges();
  ASSERT_FALSE(HasFatalFailure());

  // The transport stopped: no audio, the host changes the same settings.
  mRun.Engine().Stop();
  HostChanges();
  EXPECT_GT(mRun.Comparison().Compared(), 60);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Views, EditorWindowAgainstFullRedraw, ::testing::Values(
    RedrawCase{"stereo_RMS_1",   'EFN2', METER_TYPE_RMS, 1.0},
    RedrawCase{"stereo_EBU_1",   'EFN2', METER_TYPE_EBU, 1.0},
    RedrawCase{"stereo_RMS_2",   'EFN2', METER_TYPE_RMS, 2.0},
    RedrawCase{"stereo_EBU_2",   'EFN2', METER_TYPE_EBU, 2.0},
    RedrawCase{"six_EBU_1",      'EFN5', METER_TYPE_EBU, 1.0},
    RedrawCase{"six_RMS_1_5",    'EFN5', METER_TYPE_RMS, 1.5},
    RedrawCase{"mono_RMS_1",     'EFN1', METER_TYPE_RMS, 1.0},
    RedrawCase{"mono_EBU_1",     'EFN1', METER_TYPE_EBU, 1.0}),
    [](const ::testing::TestParamInfo<RedrawCase>& info) { return std::string(info.param.name); });
// clang-format on

// The comparison itself: one wrong pixel in a readout is told with its place, its colours and
// the readout drawn there.
TEST(WindowComparison, NamesThePixelAndTheControlOfAWrongWindow) {
  MacWorld::Reset();
  {
    HostedRedraw run("wrong_pixel");
    run.Open('EFN2', METER_TYPE_EBU, 1.0);
    ASSERT_FALSE(HasFatalFailure());
    run.Tick("open");
    IGraphics* editor = run.Plug()->GetGraphics();
    MacWindowPixels wrong = *run.Instance()->GetEditorPixels();
    ASSERT_TRUE(run.Comparison().Matches(wrong, editor, "unchanged"));
    const IRECT r = *editor->GetControl(run.Plug()->mEBUMLControl)->GetRECT();
    const int x = (r.L + r.R) / 2;
    const int y = (r.T + r.B) / 2;
    wrong.SetPixel(x, y, wrong.Pixel(x, y) ^ 0x00010000u);
    const ::testing::AssertionResult result = run.Comparison().Matches(wrong, editor, "one pixel changed");
    ASSERT_FALSE(result);
    const std::string message = result.message();
    EXPECT_NE(message.find("1 pixels"), std::string::npos) << message;
    EXPECT_NE(message.find("(" + std::to_string(x) + "," + std::to_string(y) + ")"), std::string::npos) << message;
    EXPECT_NE(message.find("EBU ML (ITextControl_SVG1"), std::string::npos) << message;
  }
  MacWorld::Reset();
}

// A preset name from outside that is not UTF-8 (Latin-1 here) shows in the host's window with a
// replacement character, and the next name in the same font still shows.
TEST(EditorWindowText, APresetNameThatIsNotUTF8ShowsAndTheNextNameToo) {
  MacWorld::Reset();
  {
    HostedRedraw run("preset_name_not_utf8");
    run.Open('EFN2', METER_TYPE_EBU, 1.0);
    ASSERT_FALSE(HasFatalFailure());
    Vexlora3* plug = run.Plug();
    IExtPresetMenu_SVG1* menu = run.PresetMenu();
    ASSERT_NE(menu, nullptr);
    const IRECT field = menu->GetRectResize(menu->mNameArea);
    // The name's light ink on the dark field.
    auto ink = [&] {
      const MacWindowPixels& pixels = *run.Instance()->GetEditorPixels();
      int n = 0;
      for (int y = field.T; y < field.B; ++y)
        for (int x = field.L; x < field.R; ++x) n += ((pixels.Pixel(x, y) >> 8) & 0xFF) > 128;
      return n;
    };
    const int init = ink();
    EXPECT_GT(init, 30) << "\"Init\"";

    plug->ModifyPreset(plug->GetCurrentPresetIdx(), "Pr\xE9sence");
    menu->SetDirty(false);
    run.Tick("a Latin-1 preset name");
    EXPECT_STREQ(menu->mNameText.Get(), "Pr\xE9sence") << "the name itself is kept";
    EXPECT_GT(ink(), init) << "\"Pr\xEF\xBF\xBDsence\"";
    run.WriteWindow("preset-name-latin-1");

    plug->ModifyPreset(plug->GetCurrentPresetIdx(), "Init");
    menu->SetDirty(false);
    run.Tick("the name back");
    EXPECT_EQ(ink(), init) << "\"Init\" once more";
  }
  MacWorld::Reset();
}
