// The render thread and a host thread at once: audio blocks that send an output parameter
// to the host while the host changes controls and restores chunks.
#include <chrono>
#include <thread>

#include "HostedFixture.h"

TEST_F(Hosted, RenderThreadAndHostThreadChangingControlsAndRestoringChunks) {
  DigiHostInstance* instance = Make('EFN2', 48000, 128);
  std::vector<unsigned char> chunk;
  ASSERT_EQ(instance->SaveChunk(&chunk), noErr);
  mPlug->mWriteLevelEvery = 128;
  instance->SetEventCapacity(1 << 20);
  mEngine.Play();

  instance->StartRendering(128, [](float** in, int nIn, int nFrames, int64_t pos) {
    for (int c = 0; c < nIn; ++c)
      for (int s = 0; s < nFrames; ++s) in[c][s] = static_cast<float>(((pos + s) % 100) / 100.0);
  });
  // A number of rounds and of blocks, not a time: each thread does its share however the
  // machine runs them.
  int rounds = 0;
  while (rounds < 1000 || instance->GetBlocksRendered() < 100) {
    instance->SetControlPlain(2, (rounds % 20) - 10.0);
    instance->SetControlPlain(3, rounds % 3);
    ASSERT_EQ(instance->RestoreChunk(chunk), noErr);
    instance->Idle();
    ++rounds;
    std::this_thread::sleep_for(std::chrono::microseconds(200));  // a host's thread does not spin
  }
  instance->StopRendering();

  // Every block, however the host's changes fell between them, sent its output once.
  EXPECT_EQ(mPlug->mOutWrites.load(), instance->GetBlocksRendered());
  EXPECT_EQ(instance->GetDroppedEvents(), 0u);
  int fromRender = 0;
  for (const DigiControlEvent& e : instance->TakeEvents()) fromRender += e.fOnRenderThread ? 1 : 0;
  EXPECT_EQ(fromRender, mPlug->mOutWrites.load());
  EXPECT_GE(mPlug->GetParam(kGain)->mValue, -60.0);
  EXPECT_LE(mPlug->GetParam(kGain)->mValue, 60.0);
}
