// The plug-in's audio path in the host allocates nothing, in either meter type, with transport
// sync and the OUT parameters sent to the host from the render thread.
#include <gtest/gtest.h>

#include <cmath>

#include "AllocationWatch.h"
#include "DigiHostEngine.h"
#include "TempHome.h"

TEST(RealTime, PlugInBlocksAllocateNothing) {
  TempHome home;
  DigiHostEngine engine;
  std::string error;
  ASSERT_TRUE(engine.LoadBundle(VEXLORA_BUNDLE, &error)) << error;
  DigiHostInstance* instance = engine.CreateInstance('EFN5', 48000, 512, &error);
  ASSERT_NE(instance, nullptr) << error;
  const long kType = 4, kSync = 5, kWrite = 6, kWeighting = 13;
  instance->SetControlPlain(kSync, 1);
  instance->SetControlPlain(kWrite, 1);
  instance->SetControlPlain(kWeighting, 1);  // "BS1770"

  std::vector<std::vector<float>> in(6, std::vector<float>(512)), out(6, std::vector<float>(512));
  std::vector<const float*> ins;
  std::vector<float*> outs;
  for (int c = 0; c < 6; ++c) {
    for (int s = 0; s < 512; ++s) in[c][s] = static_cast<float>(0.3 * std::sin(0.02 * s * (c + 1)));
    ins.push_back(in[c].data());
    outs.push_back(out[c].data());
  }
  engine.Play();
  for (int type : {0, 1}) {
    SCOPED_TRACE(type ? "EBU" : "RMS");
    instance->SetControlPlain(kType, type);
    WatchAllocationsOn(engine.GetRenderThreadId());
    for (int b = 0; b < 200; ++b) instance->Render(ins.data(), outs.data(), 512);  // over 2 s
    StopWatchingAllocations();
    EXPECT_EQ(WatchedAllocations(), 0) << "heap allocations on the render thread";
    EXPECT_FALSE(instance->TakeEvents().empty()) << "the OUT parameters were sent";
  }
}
