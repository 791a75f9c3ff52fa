// The editor drawn by the product's own engine after a signal played through the plug-in: the
// RMS and EBU views at scale 1 and the editor at scale 1.5, written as PNG files under the build
// folder and probed in the palette's colours.
#include <cstdlib>

#include "editor_test_support.h"

using namespace plugin_test;
using namespace editor_test;

namespace {

// clang-format off
const IColor kRMSBackground(255, 0xf0, 0x91, 0x35);
const IColor kEBUBackground(255, 0x4e, 0x79, 0xa3);
const IColor kRMSBand(255, 0xe2, 0xd4, 0xb7);
const IColor kEBUBand(255, 0xcf, 0xd1, 0xc7);
const IColor kCover(255, 0x3e, 0x3e, 0x3e);   // the bar above its level, and an unlit LED
const IColor kOrange(255, 0xf0, 0xa9, 0x38);  // the bar up to -6 dB
const IColor kWhite(255, 0xff, 0xff, 0xff);   // -6 to 0 dB
const IColor kRed(255, 0xed, 0x5a, 0x5a);     // above 0 dB
const IColor kLit(255, 0xff, 0xc2, 0x45);
const IColor kValueBox(255, 0x24, 0x24, 0x24);
// clang-format on

// The back buffer's colour at (x, y): bytes A, R, G, B.
IColor Probe(IGraphics* g, int x, int y) {
  const unsigned char* b = reinterpret_cast<const unsigned char*>(LICE_PixelAt(g->GetDrawBitmap(), x, y));
  return IColor(b[0], b[1], b[2], b[3]);
}

::testing::AssertionResult Near(const IColor& got, const IColor& want) {
  const int tolerance = 2;
  if (std::abs(got.R - want.R) <= tolerance && std::abs(got.G - want.G) <= tolerance &&
      std::abs(got.B - want.B) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "got " << got.R << "," << got.G << "," << got.B << " for " << want.R << ","
                                       << want.G << "," << want.B;
}

// Per channel a level that puts its bar somewhere known: +12 dB (full), -24 dB (half), silence,
// just over 0 dB (LED lit), -6 dB and -60 dB.
const float kLevels[6] = {3.982f, 0.0631f, 0.0f, 1.02f, 0.5f, 0.001f};

Channels Levels(int n) {
  Channels in(6);
  for (int c = 0; c < 6; ++c) {
    in[c].resize(static_cast<size_t>(n));
    // A tone at the channel's peak level, so the loudness readouts have something to show.
    for (int i = 0; i < n; ++i) in[c][i] = kLevels[c] * static_cast<float>(std::sin(2.0 * M_PI * 997.0 * i / 48000.0));
    in[c][n / 2] = kLevels[c];
  }
  return in;
}

// Bar c's column and the row at fraction f of its height from the bottom, at scale 1.
int BarX(int c) { return 408 + 32 * c + 8; }
int BarY(double f) { return static_cast<int>(328 - f * 216); }

class EditorRender : public ::testing::Test {
 protected:
  void SetUp() override {
    mPlug = NewPlug();
    ConnectHost(mPlug.get(), 6, 48000.0);
    mGraphics = mPlug->GetGraphics();
  }

  void PlayAndShow() {
    mPlug->OnGUIOpen();
    Channels out;
    Play(mPlug.get(), Levels(48000 * 4), &out, {512});
    Tick(mGraphics);
    RedrawAll(mGraphics);
  }

  void ExpectBarsAndLEDs() {
    IGraphics* g = mGraphics;
    EXPECT_TRUE(Near(Probe(g, BarX(0), BarY(0.3)), kOrange)) << "full scale: orange at the bottom";
    EXPECT_TRUE(Near(Probe(g, BarX(0), BarY(0.79)), kWhite)) << "white between -6 and 0 dB";
    EXPECT_TRUE(Near(Probe(g, BarX(0), BarY(0.95)), kRed)) << "red up to the top";
    EXPECT_TRUE(Near(Probe(g, BarX(1), BarY(0.25)), kOrange)) << "half scale: orange below the middle";
    EXPECT_TRUE(Near(Probe(g, BarX(1), BarY(0.75)), kCover)) << "and the cover above it";
    EXPECT_TRUE(Near(Probe(g, BarX(2), BarY(0.02)), kCover)) << "silence: covered all the way";
    EXPECT_TRUE(Near(Probe(g, BarX(2), BarY(0.5)), kCover));
    EXPECT_TRUE(Near(Probe(g, BarX(2), 109), kCover)) << "an unlit LED";
    EXPECT_TRUE(Near(Probe(g, BarX(3), 109), kLit)) << "a lit LED";
    EXPECT_TRUE(Near(Probe(g, BarX(4), 109), kCover));
  }

  UserFolder mFolder;
  std::unique_ptr<Vexlora3> mPlug;
  IGraphics* mGraphics = nullptr;
};

TEST_F(EditorRender, RMSViewAfterASignal) {
  SetPlain(mPlug.get(), PARAM_RMS_CHANNEL_CONFIG, RMS_CH_6);
  PlayAndShow();
  EXPECT_NE(WritePNG(mGraphics, "editor-rms"), "");
  WriteZoomPNG(mGraphics, "editor-rms-top", IRECT(0, 0, 308, 90), 3);
  WriteZoomPNG(mGraphics, "editor-rms-logo", IRECT(460, 0, 616, 90), 3);
  WriteZoomPNG(mGraphics, "editor-rms-bars", IRECT(384, 88, 616, 352), 3);

  IGraphics* g = mGraphics;
  EXPECT_TRUE(Near(Probe(g, 150, 15), kRMSBackground));
  EXPECT_TRUE(Near(Probe(g, 5, 340), kRMSBackground));
  EXPECT_TRUE(Near(Probe(g, 300, 34), kRMSBand));
  EXPECT_TRUE(Near(Probe(g, 390, 200), kRMSBand)) << "the band behind the meters";
  EXPECT_TRUE(Near(Probe(g, 22, 160), kValueBox)) << "the integrated readout's box";
  ExpectBarsAndLEDs();
  EXPECT_EQ(TextOf(g, mPlug->mBarValueControls[0]), " 12.0");
  EXPECT_EQ(TextOf(g, mPlug->mBarValueControls[2]), "-inf");
}

TEST_F(EditorRender, EBUViewAfterASignal) {
  SetPlain(mPlug.get(), PARAM_METER_TYPE, METER_TYPE_EBU);
  SetPlain(mPlug.get(), PARAM_EBU_CHANNEL_CONFIG, EBU_CH_5_1);
  PlayAndShow();
  EXPECT_NE(WritePNG(mGraphics, "editor-ebu"), "");
  WriteZoomPNG(mGraphics, "editor-ebu-readouts", IRECT(0, 88, 384, 320), 2);

  IGraphics* g = mGraphics;
  EXPECT_TRUE(Near(Probe(g, 150, 15), kEBUBackground));
  EXPECT_TRUE(Near(Probe(g, 5, 340), kEBUBackground));
  EXPECT_TRUE(Near(Probe(g, 300, 34), kEBUBand));
  EXPECT_TRUE(Near(Probe(g, 390, 200), kEBUBand));
  // True-peak bars: the full-scale channel overshoots +12 dB, the others as in the RMS view.
  ExpectBarsAndLEDs();
  EXPECT_EQ(TextOf(g, mPlug->mChannelLabelControls[2]), "C");
  EXPECT_EQ(TextOf(g, mPlug->mBarCaptionControl), "True Peak");
}

// The same editor inside the simulated host at scale 1.5.
TEST(EditorRenderHosted, TheWholeEditorAtScaleOneAndAHalf) {
  HostedMeter hosted;
  ASSERT_NO_FATAL_FAILURE(hosted.Load('EFN5'));
  DigiHostInstance* instance = hosted.instance;
  Vexlora3* plug = hosted.plug;
  ASSERT_TRUE(hosted.SetPlain(PARAM_GUI_SCALE, 1.5));
  ASSERT_TRUE(hosted.SetPlain(PARAM_RMS_CHANNEL_CONFIG, RMS_CH_6));
  plug->OnGUIOpen();
  IGraphics* g = plug->GetGraphics();
  ASSERT_EQ(g->GetWidth(), 924);
  ASSERT_EQ(g->GetHeight(), 528);

  const Channels in = Levels(48000 * 2);
  std::vector<float> outBuf(6 * 512);
  for (int pos = 0; pos + 512 <= static_cast<int>(in[0].size()); pos += 512) {
    const float* ins[6];
    float* outs[6];
    for (int c = 0; c < 6; ++c) {
      ins[c] = in[c].data() + pos;
      outs[c] = outBuf.data() + c * 512;
    }
    instance->Render(ins, outs, 512);
  }
  Tick(g);
  RedrawAll(g);
  EXPECT_NE(WritePNG(g, "editor-scale-1.5"), "");

  EXPECT_TRUE(Near(Probe(g, 225, 22), kRMSBackground));
  EXPECT_TRUE(Near(Probe(g, 585, 300), kRMSBand));
  // Bars at 1.5 times their place: channel c from x 612 + 48c, 168 to 492.
  auto barX = [](int c) { return static_cast<int>((408 + 32 * c) * 1.5) + 12; };
  auto barY = [](double f) { return static_cast<int>(492 - f * 324); };
  EXPECT_TRUE(Near(Probe(g, barX(0), barY(0.95)), kRed));
  EXPECT_TRUE(Near(Probe(g, barX(1), barY(0.25)), kOrange));
  EXPECT_TRUE(Near(Probe(g, barX(1), barY(0.75)), kCover));
  EXPECT_TRUE(Near(Probe(g, barX(3), 164), kLit));
  EXPECT_TRUE(Near(Probe(g, barX(2), 164), kCover));
}

// Before any audio every readout holds its widest text, "-144.0", still inside its dark box:
// beside the box the tile shows, not the white of the text.
TEST_F(EditorRender, WidestReadoutsStayInsideTheirBoxes) {
  const IColor firstShade(255, 0xea, 0xe7, 0xd4);
  const IColor secondShade(255, 0xec, 0xe2, 0xa6);
  SetPlain(mPlug.get(), PARAM_METER_TYPE, METER_TYPE_EBU);
  RedrawAll(mGraphics);
  EXPECT_NE(WritePNG(mGraphics, "editor-ebu-initial"), "");
  EXPECT_EQ(TextOf(mGraphics, mPlug->mEBUMLControl), "-144.0");
  for (int y = 255; y < 285; y += 3) {
    EXPECT_TRUE(Near(Probe(mGraphics, 16, y), secondShade)) << "left of the first narrow box, row " << y;
    EXPECT_TRUE(Near(Probe(mGraphics, 106, y), firstShade)) << "left of the second narrow box, row " << y;
  }
  SetPlain(mPlug.get(), PARAM_METER_TYPE, METER_TYPE_RMS);
  RedrawAll(mGraphics);
  EXPECT_NE(WritePNG(mGraphics, "editor-rms-initial"), "");
  for (int y = 145; y < 175; y += 3) EXPECT_TRUE(Near(Probe(mGraphics, 17, y), firstShade)) << "row " << y;
}
}  // namespace
