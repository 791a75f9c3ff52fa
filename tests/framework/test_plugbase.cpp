/*
 * Drives the plug-in base as a host and an editor would, through subclasses that record what the
 * base calls. Audio follows one path: a block size is set, channels are marked as connected, host
 * float buffers are attached, and the base then processes or bypasses a block, using double
 * scratch buffers in between. The tests check which buffers are used, which samples come out and
 * how often the plug-in's processing runs. The editor tests check the order of host notifications
 * and parameter callbacks, and who deletes the graphics engine.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "IGraphicsHeadless.h"
#include "IPlugBase.h"

namespace {

// A host binding that records what the base tells the host.
class RecordingPlug : public IPlugBase {
 public:
  // A test gives the parameter count and the channel text, and when needed the preset count,
  // latency and name; the other constructor arguments are fixed.
  RecordingPlug(int nParams, const char* io, int nPresets = 0, int latency = 0, const char* name = "Effect")
      : IPlugBase(nParams, io, nPresets, name, "Product", "Maker", 0x00010200, 'QV17', 'QVSN', latency, false, false,
                  false, kAPIRTAS) {}

  void BeginInformHostOfParamChange(int idx) override { Log("begin", idx); }
  void InformHostOfParamChange(int idx, double normalized) override {
    Log("inform", idx);
    mInformed.push_back(normalized);
  }
  void EndInformHostOfParamChange(int idx) override { Log("end", idx); }
  void InformHostOfProgramChange() override {}
  int GetSamplePos() override { return 0; }
  double GetTempo() override { return 120.0; }
  void GetTimeSig(int* n, int* d) override { *n = *d = 4; }
  void GetTime(ITimeInfo*) override {}
  void ResizeGraphics(int, int, int) override {}
  // Logs the status byte in decimal and returns false, as if the message had not been sent.
  bool SendMidiMsg(IMidiMsg* msg) override {
    Log("midi", msg->mStatus);
    return false;
  }
  // Runs the base first, so the log entry means that the base's own handling has returned.
  void OnParamChange(int idx) override {
    IPlugBase::OnParamChange(idx);
    Log("change", idx);
  }
  // Counts the call and its length before choosing what to do, so both are recorded whichever way
  // the samples are made. Without mDoubling the base's default processing runs.
  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override {
    ++mProcessCalls;
    mFrames.push_back(nFrames);
    if (!mDoubling) {
      IPlugBase::ProcessDoubleReplacing(inputs, outputs, nFrames);
      return;
    }
    for (int c = 0; c < GetNOutChannels(); ++c)
      for (int i = 0; i < nFrames; ++i) outputs[c][i] = 2.0 * inputs[c][i];
  }

  // Takes its channel counts from the base, so they match the channel text given to the
  // constructor.
  void UseDelayLine(int delay) { mDelayLine = new NChanDelayLine(GetNInChannels(), GetNOutChannels(), delay); }
  // The entry is the pointer that processing receives, and the scratch is the channel's own
  // buffer. Comparing the two shows whether the pointer table still refers to live memory after a
  // resize.
  double* InputEntry(int i) { return mInputPointers.Get()[i]; }
  double* OutputEntry(int i) { return mOutputPointers.Get()[i]; }
  double* InputScratch(int i) { return mInChannels.Get(i)->mScratch.Get(); }
  double* OutputScratch(int i) { return mOutChannels.Get(i)->mScratch.Get(); }
  IPreset* Preset(int i) { return mPresets.Get(i); }

  void Log(const char* what, int idx) { mLog.push_back(std::string(what) + " " + std::to_string(idx)); }

  std::vector<std::string> mLog;
  std::vector<double> mInformed;
  std::vector<int> mFrames;
  int mProcessCalls = 0;
  bool mDoubling = false;
};

class CountingGraphics : public IGraphicsHeadless {
 public:
  CountingGraphics(IPlugBase* plug, int* deleted) : IGraphicsHeadless(plug, 616, 352, 30), mDeleted(deleted) {}
  // Counts through a pointer, since the object is gone when the test looks; the counter must
  // therefore outlive the engine.
  ~CountingGraphics() override { ++*mDeleted; }
  int* mDeleted;
};

}  // namespace

// Inputs and outputs each take their largest count over all the pairs, independently: "3-1 1-4"
// gives 3 inputs and 4 outputs, a combination that no pair names. Null, empty or unreadable text
// gives no channels.
TEST(IPlugBase, ChannelIOText) {
  // clang-format off
  struct Case {
    const char* text;
    int nIn;
    int nOut;
  } cases[] = {
      {"1-1 2-2 4-4 5-5 6-6", 6, 6}, {"2-1", 2, 1}, {nullptr, 0, 0}, {"1-1 2-2 ", 2, 2},
      {"3-1 1-4", 3, 4},             {"x-y", 0, 0}, {"", 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    RecordingPlug plug(0, c.text);
    EXPECT_EQ(plug.GetNInChannels(), c.nIn) << (c.text ? c.text : "(null)");
    EXPECT_EQ(plug.GetNOutChannels(), c.nOut) << (c.text ? c.text : "(null)");
  }
}

TEST(IPlugBase, FreshBase) {
  RecordingPlug plug(3, "1-1", 4);
  EXPECT_EQ(plug.GetSampleRate(), 44100.0);
  EXPECT_EQ(plug.GetBlockSize(), 0);
  // The host is -1 until SetHost has run.
  EXPECT_EQ(plug.GetHost(), -1);
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 0);
  EXPECT_EQ(plug.GetAPI(), kAPIRTAS);
  EXPECT_EQ(plug.GetNParams(), 3);
  EXPECT_EQ(plug.GetParam(3), nullptr);
  EXPECT_EQ(plug.GetParam(-1), nullptr);
  ASSERT_EQ(plug.GetNPresets(), 4);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(std::string(plug.Preset(i)->mName), "empty " + std::to_string(i));
    EXPECT_FALSE(plug.Preset(i)->mInitialized);
    EXPECT_EQ(plug.Preset(i)->mChunk.Size(), 0);
  }
  EXPECT_STREQ(plug.GetEffectName(), "Effect");
  EXPECT_EQ(plug.GetUniqueID(), 'QV17');

  plug.SetHost("ProTools", 0x00080102);
  EXPECT_EQ(plug.GetHost(), HOST_PROTOOLS);
  EXPECT_EQ(plug.GetHostVersion(), 0x00080102);

  const std::string longName(300, 'n');
  RecordingPlug named(0, nullptr, 0, 0, longName.c_str());
  // The name is cut to 127 characters.
  EXPECT_EQ(std::string(named.GetEffectName()), longName.substr(0, 127));
}

// Six channels of host buffers. An input sample is channel * 100 + frame, so its value tells where
// it came from: 103 is channel 1, frame 3. Outputs start at -7, which no test here produces, so a
// -7 left afterwards means that the frame was not written.
class Buffers : public ::testing::Test {
 protected:
  static constexpr int kFrames = 8;
  void Fill(int nChannels) {
    for (int c = 0; c < nChannels; ++c)
      for (int i = 0; i < kFrames; ++i) in[c][i] = static_cast<float>(c * 100 + i);
    for (auto& ch : out)
      for (float& v : ch) v = -7.0f;
  }
  float in[6][kFrames];
  float out[6][kFrames];
  float* ins[6] = {in[0], in[1], in[2], in[3], in[4], in[5]};
  float* outs[6] = {out[0], out[1], out[2], out[3], out[4], out[5]};
};

TEST_F(Buffers, UnconnectedChannelsKeepTheirScratchAndConsumeNoHostBuffer) {
  RecordingPlug plug(0, "1-1 2-2 4-4 5-5 6-6");
  plug.SetBlockSize(kFrames);
  // The arguments are the first record, the number of records and the state, so records 0 and 1
  // are connected here.
  plug.SetInputChannelConnections(0, 2, true);
  plug.SetOutputChannelConnections(0, 2, true);
  plug.SetInputChannelConnections(8, 3, true);  // beyond the records: ignored
  Fill(6);
  plug.AttachInputBuffers(0, 6, ins, kFrames);
  plug.AttachOutputBuffers(0, 6, outs);
  // Attaching converts the host's floats into the channel's doubles, so even a connected entry
  // points to scratch and not to the host's memory.
  for (int c = 0; c < 6; ++c) EXPECT_EQ(plug.InputEntry(c), plug.InputScratch(c)) << "channel " << c;
  EXPECT_EQ(plug.InputEntry(1)[3], 103.0) << "record 1 takes host buffer 1";
  EXPECT_EQ(plug.InputEntry(2)[3], 0.0) << "record 2 is unconnected and consumes nothing";
  EXPECT_TRUE(plug.IsInChannelConnected(1));
  EXPECT_FALSE(plug.IsInChannelConnected(2));
  EXPECT_FALSE(plug.IsInChannelConnected(6));

  plug.mDoubling = true;
  plug.ProcessBuffers(0.0f, kFrames);
  EXPECT_EQ(plug.mProcessCalls, 1);
  EXPECT_EQ(out[0][5], 10.0f);
  // Channel 1 at frame 5 is 105, doubled to 210.
  EXPECT_EQ(out[1][5], 210.0f);
  EXPECT_EQ(out[2][5], -7.0f) << "unconnected outputs are not written";
}

TEST_F(Buffers, SparseConnectionsTakeHostBuffersInOrder) {
  RecordingPlug plug(0, "6-6");
  plug.SetBlockSize(kFrames);
  plug.SetInputChannelConnections(0, 6, true);
  plug.SetInputChannelConnections(1, 2, false);  // records 0, 3, 4, 5 connected
  Fill(6);
  plug.AttachInputBuffers(0, 6, ins, kFrames);
  EXPECT_EQ(plug.InputEntry(0)[1], 1.0);
  EXPECT_EQ(plug.InputEntry(1)[1], 0.0);
  // Host buffers are handed out to connected records in turn. Records 1 and 2 are skipped, so
  // record 3 gets buffer 1 (101 at frame 1) and record 5 gets buffer 3 (301).
  EXPECT_EQ(plug.InputEntry(3)[1], 101.0) << "record 3 takes the second host buffer";
  EXPECT_EQ(plug.InputEntry(5)[1], 301.0);
}

TEST_F(Buffers, BypassAtLatencyZeroCopiesAndZeroes) {
  RecordingPlug plug(0, "2-6");
  plug.SetBlockSize(kFrames);
  plug.SetInputChannelConnections(0, 2, true);
  plug.SetOutputChannelConnections(0, 6, true);
  Fill(2);
  plug.AttachInputBuffers(0, 2, ins, kFrames);
  plug.AttachOutputBuffers(0, 6, outs);
  plug.PassThroughBuffers(0.0f, kFrames);
  EXPECT_EQ(plug.mProcessCalls, 0) << "the plug-in's processing does not run when bypassed";
  for (int i = 0; i < kFrames; ++i) {
    EXPECT_EQ(out[0][i], in[0][i]);
    EXPECT_EQ(out[1][i], in[1][i]);
    // Outputs without a matching input must be cleared, or the host would hear whatever its
    // buffers held before.
    for (int c = 2; c < 6; ++c) EXPECT_EQ(out[c][i], 0.0f);
  }

  // The default processing is the same copy.
  Fill(2);
  // The inputs were copied when attached, so they are attached again for the new block. The output
  // pointers are kept from the first call.
  plug.AttachInputBuffers(0, 2, ins, kFrames);
  plug.ProcessBuffers(0.0f, kFrames);
  EXPECT_EQ(out[1][7], 107.0f);
  EXPECT_EQ(out[5][7], 0.0f);
}

TEST_F(Buffers, BypassWithLatencyDelaysTheInputs) {
  // The last argument is the latency. With it, and a delay line of the same length, bypassed sound
  // stays in time with processed sound.
  RecordingPlug plug(0, "1-1", 0, 3);
  plug.UseDelayLine(3);
  plug.SetBlockSize(kFrames);
  plug.SetInputChannelConnections(0, 1, true);
  plug.SetOutputChannelConnections(0, 1, true);
  Fill(1);
  plug.AttachInputBuffers(0, 1, ins, kFrames);
  plug.AttachOutputBuffers(0, 1, outs);
  plug.PassThroughBuffers(0.0f, kFrames);
  // At latency 0 a bypass makes no such call; here the processing runs once.
  EXPECT_EQ(plug.mProcessCalls, 1);
  // Three frames of delay come first, and the fourth 0 is the first input sample, whose value is
  // 0. The last three inputs are still in the delay line.
  const float expected[kFrames] = {0, 0, 0, 0, 1, 2, 3, 4};
  for (int i = 0; i < kFrames; ++i) EXPECT_EQ(out[0][i], expected[i]) << "frame " << i;
}

TEST_F(Buffers, BlockSizeChangeZeroesAndRebindsScratch) {
  RecordingPlug plug(0, "2-2");
  plug.SetBlockSize(4);
  // A mark in the scratch buffer, which shows whether a later SetBlockSize cleared it.
  plug.InputScratch(0)[2] = 5.0;
  plug.SetBlockSize(4);
  EXPECT_EQ(plug.InputScratch(0)[2], 5.0) << "the same size keeps the contents";
  plug.SetBlockSize(4096);
  EXPECT_EQ(plug.InputScratch(0)[2], 0.0);
  for (int c = 0; c < 2; ++c) {
    // A larger buffer may move in memory, so the pointer table has to be set again; an old entry
    // would point to freed storage.
    EXPECT_EQ(plug.InputEntry(c), plug.InputScratch(c));
    EXPECT_EQ(plug.OutputEntry(c), plug.OutputScratch(c));
  }
  // A block through the grown buffers touches only live memory (checked by the sanitizers).
  plug.SetInputChannelConnections(0, 2, true);
  plug.SetOutputChannelConnections(0, 2, true);
  std::vector<float> a(4096, 0.5f), b(4096, 0.25f), oa(4096), ob(4096);
  float* hostIn[] = {a.data(), b.data()};
  float* hostOut[] = {oa.data(), ob.data()};
  plug.AttachInputBuffers(0, 2, hostIn, 4096);
  plug.AttachOutputBuffers(0, 2, hostOut);
  plug.ProcessBuffers(0.0f, 4096);
  // The last frame shows that the whole block was copied, not just the old length of 4.
  EXPECT_EQ(oa[4095], 0.5f);
  EXPECT_EQ(ob[4095], 0.25f);
}

TEST(IPlugBaseLongBlocks, HostBlockLongerThanTheBlockSizeRunsInPieces) {
  RecordingPlug plug(0, "2-2");
  plug.SetBlockSize(64);
  plug.SetInputChannelConnections(0, 2, true);
  plug.SetOutputChannelConnections(0, 2, true);
  const int n = 200;
  std::vector<float> a(n), b(n), oa(n, -1.0f), ob(n, -1.0f);
  for (int i = 0; i < n; ++i) {
    a[i] = static_cast<float>(i);
    b[i] = static_cast<float>(-i);
  }
  float* hostIn[] = {a.data(), b.data()};
  float* hostOut[] = {oa.data(), ob.data()};
  plug.mDoubling = true;
  plug.AttachInputBuffers(0, 2, hostIn, n);
  plug.AttachOutputBuffers(0, 2, hostOut);
  plug.ProcessBuffers(0.0f, n);
  // 200 frames are three pieces of 64 and a rest of 8. Each piece must move on in both the host
  // inputs and outputs, which the check of every frame below confirms.
  EXPECT_EQ(plug.mFrames, (std::vector<int>{64, 64, 64, 8}));
  for (int i = 0; i < n; ++i) {
    ASSERT_EQ(oa[i], 2.0f * i) << "frame " << i;
    ASSERT_EQ(ob[i], -2.0f * i) << "frame " << i;
  }

  // Clears the doubled samples, so that the next check cannot pass on old output. mDoubling is
  // still on, so an undoubled result also shows that the plug-in's processing was left out.
  std::fill(oa.begin(), oa.end(), -1.0f);
  plug.AttachInputBuffers(0, 2, hostIn, n);
  plug.PassThroughBuffers(0.0f, n);
  for (int i = 0; i < n; ++i) ASSERT_EQ(oa[i], static_cast<float>(i)) << "bypassed frame " << i;

  // Without any block size nothing can be processed: the host hears silence, not garbage.
  RecordingPlug unsized(0, "1-1");
  unsized.SetInputChannelConnections(0, 1, true);
  unsized.SetOutputChannelConnections(0, 1, true);
  unsized.AttachInputBuffers(0, 1, hostIn, n);
  unsized.AttachOutputBuffers(0, 1, hostOut);
  unsized.ProcessBuffers(0.0f, n);
  EXPECT_EQ(unsized.mProcessCalls, 0);
  // The bypass above left 150 in this frame, so a 0 means that the buffer was really written.
  EXPECT_EQ(oa[150], 0.0f);
}

namespace {
// Records the samples the base hands it and hands back the doubles it is given.
class ExactPlug : public RecordingPlug {
 public:
  ExactPlug() : RecordingPlug(0, "1-1") {}
  void ProcessDoubleReplacing(double** inputs, double** outputs, int nFrames) override {
    for (int i = 0; i < nFrames; ++i) {
      mSeen.push_back(inputs[0][i]);
      // Goes through mGive in a circle and carries on from one call to the next. mGive must be
      // filled before any processing, because the remainder by a size of 0 is undefined.
      outputs[0][i] = mGive[mGiven++ % mGive.size()];
    }
  }
  std::vector<double> mSeen, mGive;
  size_t mGiven = 0;
};

// Compares the bytes, since == would call 0 and -0 equal and would call a NaN different from
// itself.
bool SameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
}  // namespace

// Every float the host hands over reaches the plug-in as the same number, and every double the
// plug-in gives back leaves as the float nearest to it (ties to even, below the normal range,
// beyond the largest float): on blocks of every length, whole vectors and their tails.
TEST(IPlugBaseLongBlocks, SamplesEnterExactlyAndLeaveRoundedToTheNearestFloat) {
  // clang-format off
  const std::vector<float> in = {0.0f, -0.0f, 1.0f, -1.0f, 0.1f, FLT_MIN, -FLT_MIN, 1e-45f, -3e-42f, FLT_MAX,
                                 -FLT_MAX, HUGE_VALF, -HUGE_VALF, std::nanf(""), 1.0f + FLT_EPSILON, 0.75f, 3e9f};
  const double tie = 1.0 + std::ldexp(1.0, -24);  // halfway between 1 and the next float
  const std::vector<double> out = {
      tie, -tie, 1.0 + 3 * std::ldexp(1.0, -24), 1.0 + std::ldexp(1.0, -30), 0.1, 1e-46, 1.1e-45, -1e-40, 1e39, -1e39,
      3.4028235677973366e38, DBL_MIN, -0.0, std::nan(""), 123456.789, -2.5e-8, HUGE_VAL};
  // clang-format on
  for (int n : {1, 3, 4, 7, 8, 17, 33, 64}) {
    SCOPED_TRACE(std::to_string(n) + " frames");
    // A new plug-in for each length, so mSeen is empty and mGive starts at its first value; output
    // i is then out[i % out.size()].
    ExactPlug plug;
    plug.SetBlockSize(64);
    plug.SetInputChannelConnections(0, 1, true);
    plug.SetOutputChannelConnections(0, 1, true);
    plug.mGive = out;
    std::vector<float> host(static_cast<size_t>(n)), heard(static_cast<size_t>(n), -7.0f);
    // Both lists hold 17 values, so 17 frames use each once and longer blocks repeat them. As 17
    // is odd, a value that was at an even position comes back at an odd one, and so meets another
    // place in a vector.
    for (int i = 0; i < n; ++i) host[i] = in[i % in.size()];
    float* hostIn[] = {host.data()};
    float* hostOut[] = {heard.data()};
    plug.AttachInputBuffers(0, 1, hostIn, n);
    plug.AttachOutputBuffers(0, 1, hostOut);
    plug.ProcessBuffers(0.0f, n);
    ASSERT_EQ(plug.mSeen.size(), static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      // A double holds every float exactly, so this conversion loses nothing and the bits can be
      // compared.
      const double x = host[i];
      EXPECT_EQ(std::memcmp(&plug.mSeen[i], &x, sizeof x), 0) << "input " << host[i] << " at " << i;
      // The plain conversion is the reference: it rounds to nearest, ties to even, in the default
      // rounding mode. The vector code and its tail must give the same bits.
      const float want = static_cast<float>(out[i % out.size()]);
      EXPECT_TRUE(SameBits(heard[i], want)) << "output " << out[i % out.size()] << " at " << i << ": " << heard[i];
    }
  }
  // The nearest floats, as written out.
  EXPECT_EQ(static_cast<float>(tie), 1.0f);
  EXPECT_EQ(static_cast<float>(1e39), HUGE_VALF);
  // The smallest float is about 1.4e-45, and 1.1e-45 is nearer to it than to 0. Code that flushed
  // tiny numbers to zero would fail here.
  EXPECT_EQ(static_cast<float>(1.1e-45), FLT_TRUE_MIN);
}

TEST(IPlugBaseGUI, EntryPointsInformTheHost) {
  RecordingPlug plug(8, nullptr);
  plug.GetParam(6)->InitDouble("RMS Gain", 0, -60, 60, 0.1, "dB");
  plug.GetParam(2)->InitEnum("Type", 0, 2);

  // With false the value is taken as plain, in the parameter's own units. The host is still told
  // the normalised one: (-3.5 + 60) / 120 = 56.5 / 120.
  plug.SetParameterFromGUI1(6, -3.5, false);
  EXPECT_DOUBLE_EQ(plug.GetParam(6)->mValue, -3.5);
  EXPECT_EQ(plug.mLog, (std::vector<std::string>{"inform 6"})) << "no parameter-change callback";
  EXPECT_NEAR(plug.mInformed.back(), 56.5 / 120.0, 1e-12);

  plug.mLog.clear();
  plug.SetParameterFromGUI(2, 1.0);
  EXPECT_EQ(plug.GetParam(2)->mValue, 1.0);
  // The host is informed before the plug-in's own callback runs.
  EXPECT_EQ(plug.mLog, (std::vector<std::string>{"inform 2", "change 2"}));

  plug.mLog.clear();
  plug.SetParameterFromGUI(99, 1.0);  // no such parameter
  plug.SetParameterFromGUI1(-1, 1.0, true);
  EXPECT_TRUE(plug.mLog.empty());

  plug.mLog.clear();
  // Emptied so that the position in mInformed equals the parameter index in the check below.
  plug.mInformed.clear();
  // Reports each parameter to the host in index order, without parameter-change callbacks: 8
  // parameters give 8 log entries.
  plug.DirtyParameters();
  ASSERT_EQ(plug.mLog.size(), 8u);
  EXPECT_EQ(plug.mLog.front(), "inform 0");
  EXPECT_EQ(plug.mLog.back(), "inform 7");
  EXPECT_NEAR(plug.mInformed[6], 56.5 / 120.0, 1e-12);

  IMidiMsg msg;
  msg.mStatus = 0x90;
  plug.mLog.clear();
  plug.ProcessMidiMsg(&msg);
  EXPECT_EQ(plug.mLog, (std::vector<std::string>{"midi 144"})) << "incoming MIDI goes straight out";
  char name[8] = "x";
  EXPECT_FALSE(plug.MidiNoteName(60, name));
  // The buffer is emptied even when there is no name, so a caller that ignores the result does not
  // read old text.
  EXPECT_STREQ(name, "");
}

TEST(IPlugBaseGUI, AttachedGraphicsIsOwned) {
  // Declared outside the inner block, because the plug-in's destructor at the end of that block
  // adds to it.
  int deleted = 0;
  {
    RecordingPlug plug(3, nullptr);
    plug.RedrawParamControls();  // no engine: nothing happens
    plug.AttachGraphics(nullptr);
    EXPECT_EQ(plug.GetGraphics(), nullptr);
    CountingGraphics* g = new CountingGraphics(&plug, &deleted);
    plug.AttachGraphics(g);
    EXPECT_EQ(plug.GetGraphics(), g);
    plug.RedrawParamControls();
    EXPECT_EQ(deleted, 0);
  }
  EXPECT_EQ(deleted, 1) << "the base deletes its editor engine";
}

TEST(IPlugBaseGUI, NestedCallsTakeTheLockAgain) {
  // A host that reports a change back at once re-enters the base under the same lock.
  class EchoPlug : public RecordingPlug {
   public:
    EchoPlug() : RecordingPlug(2, nullptr) {}
    void InformHostOfParamChange(int idx, double normalized) override {
      RecordingPlug::InformHostOfParamChange(idx, normalized);
      // Answers just for parameter 0. Without this test, informing about parameter 1 would set it
      // again, without end.
      if (idx == 0) SetParameterFromGUI1(1, normalized, true);
    }
  };
  EchoPlug plug;
  plug.SetParameterFromGUI(0, 1.0);
  EXPECT_EQ(plug.GetParam(1)->mValue, 1.0);
  // "inform 1" comes before "change 0" because the nested call finishes inside the host
  // notification, and the callback for parameter 0 waits until that returns.
  EXPECT_EQ(plug.mLog, (std::vector<std::string>{"inform 0", "inform 1", "change 0"}));
}
