// The audio path allocates nothing: the render thread's blocks, with host time, MIDI and an
// output parameter sent to the host and reported back, make no heap allocation.
#include "AllocationWatch.h"
#include "HostedFixture.h"

TEST_F(Hosted, RenderedBlocksAllocateNothing) {
  DigiHostInstance* instance = Make('EFN2', 48000, 256);
  mPlug->mQueryTime = true;
  mPlug->mWriteLevelEvery = 256;
  mEngine.Play();
  std::vector<float> l(256, 0.1f), r(256, 0.2f), ol(256), orr(256);
  const float* in[] = {l.data(), r.data()};
  float* out[] = {ol.data(), orr.data()};
  DirectMidiPacket packet{};
  packet.fStatus = 0xB0;

  WatchAllocationsOn(mEngine.GetRenderThreadId());
  for (int b = 0; b < 50; ++b) {
    instance->QueueMidi(packet);
    instance->Render(in, out, 256);
  }
  instance->SetControl(1, kControlValueMax);  // and bypassed
  instance->Render(in, out, 256);
  StopWatchingAllocations();

  EXPECT_EQ(mPlug->mOutWrites, 50);
  EXPECT_EQ(mPlug->mMidi.size(), 50u);
  EXPECT_EQ(WatchedAllocations(), 0) << "heap allocations on the render thread";
}
