// The render thread against a host thread that changes parameters and restores state.
#include <atomic>
#include <thread>

#include "plugin_test_support.h"

using namespace plugin_test;

namespace {

class Threads : public ::testing::Test {
 protected:
  UserFolder mFolder;
};

TEST_F(Threads, RenderingWhileTheHostChangesAndRestoresState) {
  auto plug = NewPlug();
  ConnectHost(plug.get(), 6, 48000.0);
  SetPlain(plug.get(), PARAM_WRITE_AUTOMATION, 1);

  ByteChunk saved;
  ASSERT_TRUE(plug->SerializeState(&saved));

  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};
  std::thread render([&] {
    const Channels in = TestSignal(6, 4800, 48000.0);
    Channels out;
    while (!stop.load()) {
      Play(plug.get(), in, &out, {256, 61, 480});
      blocks.fetch_add(1);
    }
  });

  const int settings[] = {PARAM_METER_TYPE, PARAM_RMS_CHANNEL_CONFIG, PARAM_RMS_GAIN,  PARAM_RMS_METER_MODE,
                          PARAM_RMS_WINDOW, PARAM_RMS_WEIGHTING,      PARAM_EBU_GAIN,  PARAM_EBU_CHANNEL_CONFIG,
                          PARAM_SYNC,       PARAM_RMS_OFFSET,         PARAM_GUI_SCALE, PARAM_EBU_REF_LEVEL};
  for (int round = 0; round < 60; ++round) {
    for (size_t i = 0; i < std::size(settings); ++i) {
      const double normalized = std::fmod(0.37 * (round + 1) * (i + 1), 1.0);
      plug->SetParameterFromGUI(settings[i], normalized);
    }
    if (round % 3 == 0) {
      EXPECT_GT(plug->UnserializeState(&saved, 0), 0);
    }
    if (round % 5 == 0) {
      EXPECT_TRUE(plug->RestorePreset(round % 17, true));
    }
    if (round % 7 == 0) plug->OnParamChange(CMD_RESET_METERS);
    if (round % 11 == 0) {
      plug->SetSampleRate(round % 2 ? 44100.0 : 48000.0);
      plug->Reset();
    }
    ByteChunk state;
    EXPECT_TRUE(plug->SerializeState(&state));
    // Let the render thread have its blocks in between.
    std::this_thread::yield();
  }
  while (blocks.load() < 3) std::this_thread::yield();
  stop.store(true);
  render.join();
  EXPECT_FALSE(plug->mInParamChange);
  EXPECT_NE(plug->mRMSMeter, nullptr);
}

}  // namespace
