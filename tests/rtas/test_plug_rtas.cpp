// The host-facing plug-in base on its own, before any process owns it.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "TestPlug.h"

// Before SetIO narrows them, all six inputs and outputs count as connected. The later tests call
// SetIO first and then hand buffers straight to the audio calls, with no process in between.
TEST(IPlugRTAS, ConstructionConnectsEveryChannelAtBlockSize1024) {
  TestPlug plug;
  EXPECT_EQ(plug.GetAPI(), kAPIRTAS);
  EXPECT_EQ(plug.GetBlockSize(), 1024);
  ASSERT_EQ(plug.GetNInChannels(), 6);
  ASSERT_EQ(plug.GetNOutChannels(), 6);
  for (int i = 0; i < 6; ++i) {
    EXPECT_TRUE(plug.IsInChannelConnected(i)) << "input " << i;
    EXPECT_TRUE(plug.IsOutChannelConnected(i)) << "output " << i;
  }
  EXPECT_TRUE(plug.HasDelayLine()) << "the latency delay line is made for the inputs";
}

// Calls that need a process fall back in different ways: SendMidiMsg reports failure, GetTime
// leaves the caller's structure as it was, and GetSamplePos and GetTempo return zero.
TEST(IPlugRTAS, WithoutProcessTheHostIsProToolsVersion10AndHostCallsDoNothing) {
  TestPlug plug;
  EXPECT_EQ(plug.GetHost(), HOST_PROTOOLS);
  EXPECT_EQ(plug.GetHostVersion(), 10);
  IMidiMsg msg;
  EXPECT_FALSE(plug.SendMidiMsg(&msg));
  plug.BeginInformHostOfParamChange(kGain);
  plug.InformHostOfParamChange(kGain, 0.5);
  plug.EndInformHostOfParamChange(kGain);
  plug.InformHostOfProgramChange();
  ITimeInfo info;
  plug.GetTime(&info);
  EXPECT_EQ(info.mTempo, 120.0) << "the caller's presets stay without a host";
  EXPECT_EQ(info.mSamplePos, -1.0);
  EXPECT_EQ(plug.GetSamplePos(), 0);
  EXPECT_EQ(plug.GetTempo(), 0.0);
  // Inside a host, index 2 would be parameter 0; here it must leave no recorded change.
  plug.SetParameter(2);  // no process: nothing to read
  EXPECT_TRUE(plug.mChanges.empty());
}

TEST(IPlugRTAS, SideChainAddsOneInputAndZeroesScratchOnlyOnChange) {
  TestPlug plug;
  float in[2][8];
  float out[2][8];
  for (auto& ch : in)
    for (float& s : ch) s = 0.25f;
  float* ins[] = {in[0], in[1]};
  float* outs[] = {out[0], out[1]};

  plug.SetIO(2, 2);
  // This block fills the scratch buffers with 0.25, which gives the zeroing below something to
  // erase.
  plug.ProcessAudio(ins, outs, 8);
  EXPECT_EQ(plug.mConnectedIn, 2);
  EXPECT_EQ(plug.InputScratch(0)[0], 0.25);

  plug.SetSideChainConnected(true);
  EXPECT_EQ(plug.InputScratch(0)[0], 0.0) << "connecting the side chain zeroes the scratch buffers";
  // A marker value: it survives the second call only if setting the same state again leaves the
  // buffers alone.
  plug.InputScratch(0)[0] = 0.5;
  plug.SetSideChainConnected(true);
  EXPECT_EQ(plug.InputScratch(0)[0], 0.5) << "an unchanged side-chain state zeroes nothing";

  float side[8] = {};
  // The side chain travels as one more pointer after the main inputs, so the list needs three
  // entries although SetIO is still given two.
  float* insWithSide[] = {in[0], in[1], side};
  plug.SetIO(2, 2);
  plug.ProcessAudio(insWithSide, outs, 8);
  EXPECT_EQ(plug.mConnectedIn, 3) << "SetIO(2, 2) connects three inputs while the side chain is connected";
  EXPECT_EQ(plug.mConnectedOut, 2);

  plug.SetSideChainConnected(false);
  plug.SetIO(2, 2);
  plug.ProcessAudio(ins, outs, 8);
  EXPECT_EQ(plug.mConnectedIn, 2);
}

TEST(IPlugRTAS, BypassedBlockCopiesInputsWithoutProcessing) {
  TestPlug plug;
  // +20 dB is a factor of ten, so a bypassed block that went through the processing would show 10
  // where the input holds 1.
  plug.GetParam(kGain)->mValue = 20.0;
  float in[2][4] = {{1, 2, 3, 4}, {-1, -2, -3, -4}};
  float out[2][4] = {};
  float* ins[] = {in[0], in[1]};
  float* outs[] = {out[0], out[1]};
  plug.SetIO(2, 2);
  plug.ProcessAudioBypassed(ins, outs, 4);
  EXPECT_EQ(plug.mBlocks, 0) << "the product's processing does not run while bypassed";
  for (int c = 0; c < 2; ++c)
    for (int s = 0; s < 4; ++s) EXPECT_EQ(out[c][s], in[c][s]);

  // The same buffers without bypass: the last left sample 4 becomes 40.
  plug.ProcessAudio(ins, outs, 4);
  EXPECT_EQ(plug.mBlocks, 1);
  EXPECT_NEAR(out[0][3], 40.0f, 1e-4) << "+20 dB through the processing";
}

TEST(IPlugRTAS, AudioBlockWaitsForThePlugInMutex) {
  TestPlug plug;
  float in[1][16] = {};
  float out[1][16] = {};
  float* ins[] = {in[0]};
  float* outs[] = {out[0]};
  plug.SetIO(1, 1);
  // Taken before the thread starts, as the block could otherwise finish before the lock is held.
  plug.GetMutex()->Enter();
  std::thread audio([&] { plug.ProcessAudio(ins, outs, 16); });
  // Gives the audio thread time to arrive at the mutex before the block count is read.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(plug.mBlocks, 0) << "the block ran while another thread held the plug-in mutex";
  // Must come before join: the block cannot end while this thread keeps the mutex, so joining
  // first would wait forever.
  plug.GetMutex()->Leave();
  audio.join();
  EXPECT_EQ(plug.mBlocks, 1);
}

TEST(IPlugRTAS, OddAndOversizedBlocksRunInPiecesOfTheBlockSize) {
  TestPlug plug;
  plug.SetBlockSize(64);
  std::vector<float> in(1000, 0.5f);
  std::vector<float> out(1000, 0.0f);
  float* ins[] = {in.data()};
  float* outs[] = {out.data()};
  plug.SetIO(1, 1);
  // 1000 is 15 x 64 + 40, so fifteen full pieces and one of 40 frames make 16 blocks.
  plug.ProcessAudio(ins, outs, 1000);
  EXPECT_EQ(plug.mBlocks, 16) << "1000 frames in pieces of 64";
  // Frame 999 is the end of the short last piece, which shows that the remainder is written too.
  EXPECT_EQ(out[999], 0.5f);
  plug.ProcessAudio(ins, outs, 0);
  EXPECT_EQ(plug.mBlocks, 16) << "an empty block processes nothing";
}

// A null buffer list or a null channel pointer from the host is silence in and takes nothing
// out, in every piece of a block and whether the block is bypassed or not.
TEST(IPlugRTAS, NullHostBuffersAreSilenceInAndTakeNothingOut) {
  TestPlug plug;
  plug.SetBlockSize(64);
  plug.SetIO(2, 2);
  // With a block size of 64, 100 frames take two pieces (64 and 36), so the null lists also have
  // to survive the step to a later piece. Zero frames is the empty case.
  for (int frames : {0, 100}) {
    plug.ProcessAudio(nullptr, nullptr, frames);
    plug.ProcessAudioBypassed(nullptr, nullptr, frames);
  }

  std::vector<float> l(200, 0.5f), r(200, -0.25f), ol(200), orr(200);
  float* both[] = {l.data(), r.data()};
  float* leftOnly[] = {l.data(), nullptr};
  float* outs[] = {ol.data(), orr.data()};
  float* outLeftOnly[] = {ol.data(), nullptr};
  plug.ProcessAudio(both, outs, 200);  // channel 2's buffer holds something first
  ASSERT_EQ(orr[150], -0.25f);
  for (bool bypassed : {false, true}) {
    SCOPED_TRACE(bypassed ? "bypassed" : "processed");
    // 7 appears in no input, so a zero found later must have been written by the call and is not
    // left over from the vector's start.
    std::fill(orr.begin(), orr.end(), 7.0f);
    if (bypassed) {
      plug.ProcessAudioBypassed(leftOnly, outs, 200);
    } else {
      plug.ProcessAudio(leftOnly, outs, 200);
    }
    // 200 frames run as 64 + 64 + 64 + 8. These are the two ends of the first piece, the start of
    // the second and the end of the last.
    for (int s : {0, 63, 64, 199}) {
      EXPECT_EQ(ol[s], 0.5f) << "frame " << s;
      EXPECT_EQ(orr[s], 0.0f) << "a missing input reads as silence, frame " << s;
    }
    // Now the whole input list is null and the right output is missing: the left output must still
    // be overwritten with silence.
    std::fill(ol.begin(), ol.end(), 7.0f);
    if (bypassed) {
      plug.ProcessAudioBypassed(nullptr, outLeftOnly, 200);
    } else {
      plug.ProcessAudio(nullptr, outLeftOnly, 200);
    }
    EXPECT_EQ(ol[199], 0.0f);
  }
}
