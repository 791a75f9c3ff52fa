// The editor ticking on its thread while the host renders on another and changes the meter
// type, the offsets and the GUI scale from a third.
#include <atomic>
#include <thread>

#include "editor_test_support.h"

using namespace plugin_test;
using namespace editor_test;

namespace {

TEST(EditorThreads, TicksWhileTheHostRendersAndChangesTypeOffsetsAndScale) {
  HostedMeter hosted;
  ASSERT_NO_FATAL_FAILURE(hosted.Load('EFN5'));
  DigiHostInstance* instance = hosted.instance;
  Vexlora3* plug = hosted.plug;
  IGraphics* g = plug->GetGraphics();
  plug->OnGUIOpen();
  ASSERT_NE(g->OpenWindow(nullptr), nullptr);

  const Channels signal = TestSignal(6, 48000, 48000.0);
  instance->StartRendering(480, [&signal](float** in, int nIn, int nFrames, int64_t pos) {
    for (int c = 0; c < nIn; ++c)
      for (int i = 0; i < nFrames; ++i) in[c][i] = signal[c % 6][(pos + i) % 48000];
  });

  std::atomic<bool> stop{false};
  std::thread host([&] {
    for (int round = 0; !stop.load(); ++round) {
      hosted.SetPlain(PARAM_METER_TYPE, round % 2);
      hosted.SetPlain(PARAM_RMS_OFFSET, (round / 2) % 2);
      hosted.SetPlain(PARAM_EBU_OFFSET, (round / 3) % 2);
      hosted.SetPlain(PARAM_EBU_CHANNEL_CONFIG, round % 5);
      if (round % 4 == 0) hosted.SetPlain(PARAM_GUI_SCALE, 1.0 + (round / 4 % 3) * 0.5);
      std::this_thread::yield();
    }
  });

  // The editor's ticks, with a whole redraw now and then as when the host exposes the window.
  for (int tick = 0; tick < 80; ++tick) {
    Tick(g);
    if (tick % 20 == 0) RedrawAll(g);
    std::this_thread::yield();
  }
  stop.store(true);
  host.join();
  instance->StopRendering();
  EXPECT_GT(instance->GetBlocksRendered(), 0);

  // Once the host is quiet, the next tick shows what it left behind.
  Tick(g);
  const bool ebu = plug->mMeterType == METER_TYPE_EBU;
  EXPECT_EQ(TextOf(g, plug->mBarCaptionControl), ebu ? "True Peak" : "Peak");
  EXPECT_EQ(g->GetControl(plug->mEBUControls.Get()[0])->IsHidden(), !ebu);
  EXPECT_EQ(g->GetWidth(), static_cast<int>(616 * plug->mGUIScaleX));
  g->CloseWindow();
}

}  // namespace
