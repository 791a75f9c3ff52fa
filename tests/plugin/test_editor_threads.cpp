// The editor ticking on its thread while the host renders on another and changes the meter
// type, the offsets and the GUI scale from a third.
#include <atomic>
#include <thread>

#include "DigiHostEngine.h"
#include "FicHost.h"
#include "IPlugProcess.h"
#include "editor_test_support.h"

using namespace plugin_test;
using namespace editor_test;

namespace {

TEST(EditorThreads, TicksWhileTheHostRendersAndChangesTypeOffsetsAndScale) {
  UserFolder folder;
  DigiHostEngine engine;
  std::string error;
  ASSERT_TRUE(engine.LoadBundle(SFicBundleEntries{NewMachOPlugIn, CloseMachOPlugIn, FicGetPlugIn}, &error)) << error;
  DigiHostInstance* instance = engine.CreateInstance('EFN5', 48000, 512, &error);
  ASSERT_NE(instance, nullptr) << error;
  Vexlora3* plug = static_cast<Vexlora3*>(static_cast<IPlugProcess*>(instance->GetMidiRefCon())->GetPlug());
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
    const long kControl = PARAM_CONTROL_OFFSET;
    for (int round = 0; !stop.load(); ++round) {
      instance->SetControlPlain(PARAM_METER_TYPE + kControl, round % 2);
      instance->SetControlPlain(PARAM_RMS_OFFSET + kControl, (round / 2) % 2);
      instance->SetControlPlain(PARAM_EBU_OFFSET + kControl, (round / 3) % 2);
      instance->SetControlPlain(PARAM_EBU_CHANNEL_CONFIG + kControl, round % 5);
      if (round % 4 == 0) instance->SetControlPlain(PARAM_GUI_SCALE + kControl, 1.0 + (round / 4 % 3) * 0.5);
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
