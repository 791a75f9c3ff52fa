// The meter inside the simulated host: effect types, host controls, transport sync, the OUT
// parameters written as automation from the render thread, gestures, and concurrent use.
#include <algorithm>
#include <atomic>
#include <thread>

#include "DigiHostEngine.h"
#include "FicHost.h"
#include "IPlugProcess.h"
#include "LoudnessMath.h"
#include "plugin_test_support.h"

using namespace plugin_test;

namespace {

// Events and setters speak in host control numbers while the plug-in speaks in parameter numbers,
// so a parameter has to pass through here before it is compared with an event's fIndex or handed
// to the instance.
long Control(int param) { return param + PARAM_CONTROL_OFFSET; }

// Brings an expected reading into a parameter's range, as the sent value must be; lo must not
// exceed hi.
double Clamp(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

// The order matters: the tests compare the events of a send with this list one by one, and the
// expected RMS values in OutValuesFollowTheReadoutsWithRoundingOffsetsAndClamping are listed in
// the same order.
const std::vector<int> kRMSOut = {PARAM_OUT_RMS_IL,       PARAM_OUT_RMS_ML,     PARAM_OUT_RMS_ML_MAX,
                                  PARAM_OUT_RMS_PEAK_MAX, PARAM_OUT_RMS_TP_MAX, PARAM_OUT_RMS_CREST};
// Seven entries against the six for RMS, so the size of one send depends on the active meter type.
// The expected EBU values below follow this order too.
const std::vector<int> kEBUOut = {PARAM_OUT_EBU_IL,     PARAM_OUT_EBU_ML,     PARAM_OUT_EBU_ML_MAX, PARAM_OUT_EBU_SL,
                                  PARAM_OUT_EBU_SL_MAX, PARAM_OUT_EBU_TP_MAX, PARAM_OUT_EBU_LRA};

// Keeps the events' order and any repeats, so comparing the result with a list of controls checks
// the sequence and also that no control came twice.
std::vector<long> ControlsOf(const std::vector<DigiControlEvent>& events, DigiControlEvent::Kind kind) {
  std::vector<long> controls;
  for (const DigiControlEvent& e : events)
    if (e.fKind == kind) controls.push_back(e.fIndex);
  return controls;
}

// Each test gets its own engine and user folder, and makes as many instances as it needs through
// Make. Members are destroyed in reverse order of declaration, so the folder declared first goes
// last.
class HostedMeter : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    // The plug-in's entry points are handed over directly as functions linked into the test. A
    // failure here is fatal, so the test body does not run without a loaded bundle.
    ASSERT_TRUE(mEngine.LoadBundle(SFicBundleEntries{NewMachOPlugIn, CloseMachOPlugIn, FicGetPlugIn}, &error)) << error;
  }

  // Reports a failure with EXPECT because a fatal assertion cannot be used in a function that
  // returns a value. The caller still gets the null pointer and has to assert on it to stop the
  // test.
  DigiHostInstance* Make(OSType type, long rate, long block) {
    std::string error;
    DigiHostInstance* instance = mEngine.CreateInstance(type, rate, block, &error);
    EXPECT_NE(instance, nullptr) << error;
    return instance;
  }

  // Gives the tests the plug-in object behind a hosted instance, so that they can compare its
  // members with what the host sees.
  static Vexlora3* PlugOf(DigiHostInstance* instance) {
    // The process registers its MIDI client with itself as the reference.
    IPlugProcess* process = static_cast<IPlugProcess*>(instance->GetMidiRefCon());
    // Neither cast is checked at run time: the instance must have been made from the bundle loaded
    // in SetUp.
    return static_cast<Vexlora3*>(process->GetPlug());
  }

  // Plays planar input through the host in blocks of the given lengths, repeated.
  static void Render(DigiHostInstance* instance, const Channels& in, Channels* out, std::vector<int> blocks) {
    // The first channel sets the length for all, so there must be at least one channel and none
    // may be shorter than the first.
    const int n = static_cast<int>(in[0].size());
    *out = Channels(in.size(), std::vector<float>(static_cast<size_t>(n)));
    std::vector<const float*> ins(in.size());
    std::vector<float*> outs(in.size());
    // Counts the blocks played and wraps around the list of lengths, which must not be empty.
    size_t b = 0;
    for (int pos = 0, len = 0; pos < n; pos += len) {
      // The last block is cut to what is left: lengths {2204, 1} over 7000 frames play 2204, 1,
      // 2204, 1, 2204, 1 and then 385. The loop header advances by this len, so lengths must be
      // positive for it to end.
      len = std::min(blocks[b++ % blocks.size()], n - pos);
      for (size_t c = 0; c < in.size(); ++c) {
        ins[c] = in[c].data() + pos;
        outs[c] = (*out)[c].data() + pos;
      }
      instance->Render(ins.data(), outs.data(), len);
    }
  }

  UserFolder mFolder;  // outlives the engine and its instances
  DigiHostEngine mEngine;
};

// Ten instances in turn, five types at two rates, each checked for its audio output and for a
// reading on each of its channels.
TEST_F(HostedMeter, EveryEffectTypePassesTheGainedAudioAtBothRates) {
  const std::vector<std::pair<OSType, int>> types = {{'EFN1', 1}, {'EFN2', 2}, {'EFN3', 4}, {'EFN4', 5}, {'EFN5', 6}};
  for (long rate : {44100L, 48000L}) {
    for (const auto& [type, channels] : types) {
      SCOPED_TRACE(::testing::Message() << channels << " channels at " << rate);
      DigiHostInstance* instance = Make(type, rate, 512);
      ASSERT_NE(instance, nullptr);
      ASSERT_EQ(instance->GetNumInputs(), channels);
      Vexlora3* plug = PlugOf(instance);
      EXPECT_EQ(plug->mDSPSampleRate, static_cast<double>(rate));
      // The period is 0.05 seconds in whole samples: 2205 at 44.1 kHz and 2400 at 48 kHz. The
      // automation tests below count on the 2205.
      EXPECT_EQ(plug->mAutomationPeriod, static_cast<int>(0.05 * rate));
      // The six-channel configuration is set for every type, since the loop below expects a
      // reading on each channel the type has.
      ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_RMS_CHANNEL_CONFIG), RMS_CH_6));
      ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_RMS_GAIN), 6.0));
      EXPECT_EQ(plug->mRMSChannelConfig, RMS_CH_6);
      EXPECT_NEAR(plug->mRMSGain, 6.0, 1e-6);
      // Turns dB into an amplitude factor, about 1.995 for 6 dB. It starts from the gain the
      // plug-in holds, not from 6.0, because the control only lands within 1e-6 of that and the
      // samples are compared exactly.
      const double gain = std::exp(plug->mRMSGain * 0.11512925464970228);

      // 3000 frames are no multiple of 512, so the run ends with a short block of 440 after five
      // full ones.
      const Channels in = TestSignal(channels, 3000, static_cast<double>(rate));
      Channels out;
      Render(instance, in, &out, {512});
      for (int c = 0; c < channels; ++c) {
        // The product is formed in double and rounded to float once; exact equality holds only if
        // the plug-in does the same. Every 131st sample is looked at.
        for (int i = 0; i < 3000; i += 131) ASSERT_EQ(out[c][i], static_cast<float>(in[c][i] * gain)) << c + 1;
        EXPECT_GT(Relaxed(plug->mRMSMeter->mChannelPeak[c].mHold), 0.0) << "channel " << c + 1 << " is metered";
      }
      mEngine.FreeInstance(instance);
    }
  }
}

// Sets controls from the host's side and reads them back at both places they must arrive: the
// plug-in's own copies and the meter or filter objects that work with them.
TEST_F(HostedMeter, HostControlsReachTheMirrorsAndTheMeters) {
  DigiHostInstance* instance = Make('EFN2', 48000, 512);
  Vexlora3* plug = PlugOf(instance);
  ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_METER_TYPE), METER_TYPE_EBU));
  ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_EBU_CHANNEL_CONFIG), EBU_CH_5_1));
  ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_RMS_METER_MODE), RMS_MODE_AVG3));
  ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_RMS_WINDOW), 300.0));
  ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_RMS_WEIGHTING), 6));
  ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_EBU_REF_LEVEL), -16.0));
  EXPECT_EQ(plug->mMeterType, METER_TYPE_EBU);
  EXPECT_EQ(plug->mEBUChannelConfig, EBU_CH_5_1);
  EXPECT_EQ(plug->mRMSMeter->mMeterMode, RMS_MODE_AVG3);
  // Follows from the "AVG+3" mode set above, not from a control of its own.
  EXPECT_EQ(Relaxed(plug->mRMSMeter->mLevelOffsetDb), 3.0);
  EXPECT_NEAR(Relaxed(plug->mRMSMeter->mWindowMs), 300.0, 1e-6);
  EXPECT_EQ(plug->mRMSMeter->mUpdateRatio, 0.75);
  // Every filter in the array has to change type, including those of channels a stereo instance
  // does not have.
  for (const W_Filter& f : plug->mWeightingFilters) EXPECT_EQ(f.mType, 6);
  EXPECT_NEAR(plug->mEBURefLevel, -16.0, 1e-6);
  EXPECT_FALSE(plug->mInParamChange);
}

// With "Sync" on the integrating meters follow the transport: they reset at the first sample
// that plays and integrate only while it plays; bars and holds move all the time.
TEST_F(HostedMeter, TransportStartResetsTheIntegratingMetersAtItsFirstSample) {
  DigiHostInstance* instance = Make('EFN2', 44100, 1024);
  Vexlora3* plug = PlugOf(instance);
  ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_SYNC), 1));
  // A reference to the live meter, so each reading below is the state after the latest Render.
  const RMSMM6& m = *plug->mRMSMeter;
  mEngine.Stop();
  Channels out;
  // The loud 0.9 heard while stopped is a marker: if it turned up after the start, the reset would
  // have been missed.
  Render(instance, Constant(2, 1024, 0.9f), &out, {1024});
  EXPECT_FLOAT_EQ(Relaxed(m.mChannelPeak[0].mHold), 0.9f) << "holds move while stopped";
  EXPECT_EQ(Relaxed(m.mPeakMax), 0.0) << "the peak maximum waits for the transport";
  EXPECT_EQ(Relaxed(m.mLongTermMS), 0.0);
  EXPECT_FALSE(plug->mTransportWasRunning);

  mEngine.Play();
  Channels in = Constant(2, 1024, 0.1f);
  // Only the first playing sample is 0.3, the rest are 0.1. A reset that came one sample late
  // would leave a peak maximum of 0.1, and a missing one would leave the hold at 0.9.
  in[0][0] = 0.3f;
  in[1][0] = 0.3f;
  Render(instance, in, &out, {1024});
  EXPECT_FLOAT_EQ(Relaxed(m.mPeakMax), 0.3f) << "reset just before the first playing sample, which is metered";
  EXPECT_FLOAT_EQ(Relaxed(m.mChannelPeak[0].mHold), 0.3f) << "the hold of the stopped 0.9 is gone";
  EXPECT_GT(Relaxed(m.mLongTermMS), 0.0);
  EXPECT_TRUE(plug->mTransportWasRunning);

  // Without the 0.3 at its head this block peaks at 0.1, so a second reset would pull the maximum
  // down from 0.3.
  in[0][0] = in[1][0] = 0.1f;
  Render(instance, in, &out, {1024});
  EXPECT_FLOAT_EQ(Relaxed(m.mPeakMax), 0.3f) << "later playing samples do not reset";

  mEngine.Stop();
  // Louder than the maximum so far, yet it must not raise it, because the transport is stopped.
  Render(instance, Constant(2, 1024, 0.5f), &out, {1024});
  EXPECT_FLOAT_EQ(Relaxed(m.mPeakMax), 0.3f);
  mEngine.Play();
  // Quieter than the 0.3 kept from the first run: a maximum of 0.2 can only be read after another
  // reset.
  Render(instance, Constant(2, 1024, 0.2f), &out, {1024});
  EXPECT_FLOAT_EQ(Relaxed(m.mPeakMax), 0.2f) << "every start resets";
}

// A restart after playing and stopping leaves nothing of the earlier run: the meters and the
// weighting filters' histories read exactly as in an instance that only heard the restart.
TEST_F(HostedMeter, TransportRestartLeavesNothingOfTheEarlierRun) {
  for (int type : {METER_TYPE_RMS, METER_TYPE_EBU}) {
    SCOPED_TRACE(type == METER_TYPE_RMS ? "RMS" : "EBU");
    DigiHostInstance* restarted = Make('EFN2', 48000, 480);
    DigiHostInstance* fresh = Make('EFN2', 48000, 480);
    // Both instances get the same settings before either renders, so their histories are the only
    // difference between them.
    for (DigiHostInstance* instance : {restarted, fresh}) {
      ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_METER_TYPE), type));
      ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_RMS_WEIGHTING), 1));  // "BS1770": recursive filters
      ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_SYNC), 1));
    }
    Channels out;
    mEngine.Play();
    // Only the first instance hears this half second and the stopped stretch after it. Both leave
    // signal in its meters and filters that the restart has to clear.
    Render(restarted, TestSignal(2, 24000, 48000.0, 7), &out, {480});
    mEngine.Stop();
    Render(restarted, TestSignal(2, 4800, 48000.0, 8), &out, {480});
    mEngine.Play();
    // The same samples in the same block lengths go to both instances, which is why the readings
    // can be compared for exact equality.
    const Channels again = TestSignal(2, 28800, 48000.0, 9);
    Render(restarted, again, &out, {480});
    Render(fresh, again, &out, {480});

    const Vexlora3* a = PlugOf(restarted);
    const Vexlora3* b = PlugOf(fresh);
    if (type == METER_TYPE_RMS) {
      // Makes sure there is a reading at all; two instances that metered nothing would agree as
      // well.
      ASSERT_GT(Relaxed(b->mRMSMeter->mLongTermMS), 0.0);
      EXPECT_EQ(Relaxed(a->mRMSMeter->mLongTermMS), Relaxed(b->mRMSMeter->mLongTermMS))
          << "the weighting filters start the restart without history";
      EXPECT_EQ(Relaxed(a->mRMSMeter->mMomentaryMaxMS), Relaxed(b->mRMSMeter->mMomentaryMaxMS));
      EXPECT_EQ(Relaxed(a->mRMSMeter->mPeakMax), Relaxed(b->mRMSMeter->mPeakMax));
    } else {
      // Likewise guards against two empty integrations comparing equal.
      ASSERT_GT(b->mEBUMeter->mIntegrated.mCount.load(), 0);
      EXPECT_EQ(a->mEBUMeter->mIntegrated.mCount.load(), b->mEBUMeter->mIntegrated.mCount.load())
          << "the integration starts again";
      EXPECT_EQ(Relaxed(a->mEBUMeter->mIntegrated.mLoudness), Relaxed(b->mEBUMeter->mIntegrated.mLoudness));
      EXPECT_EQ(Relaxed(a->mEBUMeter->mMomentary.mMax), Relaxed(b->mEBUMeter->mMomentary.mMax));
      EXPECT_EQ(Relaxed(a->mEBUMeter->mRange.mRange), Relaxed(b->mEBUMeter->mRange.mRange));
    }
    mEngine.FreeInstance(restarted);
    mEngine.FreeInstance(fresh);
  }
}

// The EBU counterpart of the transport test: one second of signal stopped, then the same again
// playing.
TEST_F(HostedMeter, StoppedTransportKeepsTheEBUWindowsRunningButNotTheIntegration) {
  DigiHostInstance* instance = Make('EFN2', 48000, 960);
  Vexlora3* plug = PlugOf(instance);
  ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_METER_TYPE), METER_TYPE_EBU));
  ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_SYNC), 1));
  const EBUMM6& m = *plug->mEBUMeter;
  mEngine.Stop();
  Channels out;
  // One second is long enough to fill the momentary window, so an integration that wrongly ran
  // would have had data to count.
  Render(instance, TestSignal(2, 48000, 48000.0), &out, {960});
  EXPECT_TRUE(m.mMomentary.mFull.load()) << "the momentary window runs while stopped";
  EXPECT_GT(Relaxed(m.mMomentary.mValue), 0.0);
  EXPECT_EQ(m.mIntegrated.mCount.load(), 0) << "nothing is integrated while stopped";
  mEngine.Play();
  Render(instance, TestSignal(2, 48000, 48000.0), &out, {960});
  EXPECT_GT(m.mIntegrated.mCount.load(), 0);
  // -70 is the bottom of the range sent for the integrated loudness, so a value above it shows a
  // real measurement.
  EXPECT_GT(Relaxed(m.mIntegrated.mLoudness), -70.0);
}

// "WriteAutomationData" on: every 2205 samples at 44.1 kHz the OUT parameters of the active
// type go to the host from the render thread, which reports each back at once on that thread
// (re-entering SetParameter and OnParamChange under the held lock).
TEST_F(HostedMeter, OutParametersAreSentEveryAutomationPeriodFromTheRenderThread) {
  DigiHostInstance* instance = Make('EFN2', 44100, 1000);
  Vexlora3* plug = PlugOf(instance);
  ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_WRITE_AUTOMATION), 1));
  // Drops the events caused by switching the automation on, so that the list taken after rendering
  // holds nothing but the sends.
  instance->TakeEvents();
  mEngine.Stop();  // the automation does not wait for the transport, whatever "Sync" says
  ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_SYNC), 1));
  instance->TakeEvents();

  Channels out;
  // Each 2205th sample is the only sample of its block.
  Render(instance, TestSignal(2, 7000, 44100.0), &out, {2204, 1});
  // Each send reaches the host as one event per OUT parameter, all carrying the position of the
  // block being rendered.
  const std::vector<DigiControlEvent> events = instance->TakeEvents();
  std::vector<int64_t> blocks;
  for (const DigiControlEvent& e : events) {
    ASSERT_EQ(e.fKind, DigiControlEvent::kSet);
    EXPECT_TRUE(e.fOnRenderThread);
    // Folds the events of one send into a single entry, as they share a position.
    if (blocks.empty() || blocks.back() != e.fSamplePos) blocks.push_back(e.fSamplePos);
  }
  // With blocks of 2204 and 1, the single-sample blocks start at 2204, 4409 and 6614. A send one
  // sample early or late would carry the position of a neighbouring long block instead.
  EXPECT_EQ(blocks, (std::vector<int64_t>{2204, 4409, 6614})) << "sent with samples 2205, 4410 and 6615";
  // Three sends of six values: the instance is metering RMS, and the EBU parameters are not sent.
  ASSERT_EQ(events.size(), 3 * kRMSOut.size());
  for (size_t i = 0; i < kRMSOut.size(); ++i) EXPECT_EQ(events[i].fIndex, Control(kRMSOut[i])) << "in table order";
  EXPECT_FALSE(plug->mInParamChange);
  EXPECT_EQ(plug->mRMSGain, 0.0) << "the reported values change no setting";
}

// The plug-in hands the meter many frames at once but sends the OUT parameters with the readings
// of the very frame that ends each period: the values sent do not depend on how the host cuts
// the audio into blocks, one frame each or thousands.
TEST_F(HostedMeter, OutValuesDoNotDependOnTheHostsBlocks) {
  for (int type : {METER_TYPE_EBU, METER_TYPE_RMS}) {
    SCOPED_TRACE(type == METER_TYPE_EBU ? "EBU" : "RMS");
    // A tone swelling by 60 dB a second, so that the maxima move by tenths of a dB within a
    // block: the readings of a frame early or late would be sent otherwise.
    Channels in = TestSignal(2, 44100 + 17, 44100.0);
    // Raises the level from -60 dB at the first sample to 0 dB at sample 44100, on top of the
    // signal's own level.
    for (auto& ch : in)
      for (size_t i = 0; i < ch.size(); ++i)
        ch[i] *= static_cast<float>(std::pow(10.0, (-60.0 + 60.0 * i / 44100.0) / 20.0));
    // One list of sent values for each way of cutting the blocks; the first, of one frame each, is
    // what the others are measured against.
    std::vector<std::vector<double>> sent;
    for (const std::vector<int>& blocks :
         {std::vector<int>{1}, std::vector<int>{4096}, std::vector<int>{1, 2205, 333}}) {
      // The instance is made for 4096 frames, the longest block used here.
      DigiHostInstance* instance = Make('EFN2', 44100, 4096);
      ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_METER_TYPE), type));
      ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_RMS_WEIGHTING), 1));
      ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_WRITE_AUTOMATION), 1));
      // Far more room than needed: 44117 frames hold 20 periods, so at most 20 sends of seven
      // values, 140 events.
      instance->SetEventCapacity(1 << 16);
      instance->TakeEvents();
      Channels out;
      Render(instance, in, &out, blocks);
      std::vector<double> values;
      // Only the values are kept. The positions are those of the blocks and therefore differ
      // between the runs by design.
      for (const DigiControlEvent& e : instance->TakeEvents()) values.push_back(e.fPlain);
      sent.push_back(values);
    }
    // Demands more than 15 sends of six values, so that the comparisons below cannot pass on empty
    // or nearly empty lists.
    ASSERT_GT(sent[0].size(), 6u * 15);
    EXPECT_EQ(sent[1], sent[0]) << "blocks of 4096 frames";
    EXPECT_EQ(sent[2], sent[0]) << "blocks of 1, 2205 and 333 frames";
  }
}

// One row of the table below. The offset switches between absolute readings (0) and readings
// relative to ref (1); only the settings of the row's own meter type are applied.
struct OutCase {
  const char* what;
  int type;
  int offset;  // "RMS Offset" or "EBU Offset"
  double ref;  // "RMS RefLevel" or "EBU RefLevel"
  double gainDb;
  float level;  // input amplitude
  int frames;   // a whole number of periods: the last send comes with the last sample
};

// Recomputes each OUT value from the meters' raw state and compares it with what the host
// received. The EBU rows last 4 seconds so that the 3-second short-term window fills; the one
// without data lasts 0.1 seconds, too short even for the 400 ms momentary window.
TEST_F(HostedMeter, OutValuesFollowTheReadoutsWithRoundingOffsetsAndClamping) {
  // clang-format off
  const std::vector<OutCase> cases = {
      {"RMS absolute", METER_TYPE_RMS, 0, -18.0, 0.0, 0.25f, 2205 * 12},
      {"RMS relative to -18", METER_TYPE_RMS, 1, -18.0, 0.0, 0.25f, 2205 * 12},
      {"RMS clamped at the top", METER_TYPE_RMS, 1, -120.0, 30.0, 0.5f, 2205 * 4},
      {"RMS silence at the bottom", METER_TYPE_RMS, 0, -18.0, 0.0, 0.0f, 2205 * 2},
      {"EBU absolute", METER_TYPE_EBU, 0, -23.0, 0.0, 0.25f, 2205 * 80},
      {"EBU relative to -23", METER_TYPE_EBU, 1, -23.0, 0.0, 0.25f, 2205 * 80},
      {"EBU without data", METER_TYPE_EBU, 1, -23.0, 0.0, 0.25f, 2205 * 2},
  };
  // clang-format on
  for (const OutCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The block is exactly one period long, so a send falls on the last sample of each block and
    // the meters read after Render stand as they did at the last send.
    DigiHostInstance* instance = Make('EFN2', 44100, 2205);
    Vexlora3* plug = PlugOf(instance);
    const bool ebu = c.type == METER_TYPE_EBU;
    ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_METER_TYPE), c.type));
    ASSERT_TRUE(instance->SetControlPlain(Control(ebu ? PARAM_EBU_OFFSET : PARAM_RMS_OFFSET), c.offset));
    ASSERT_TRUE(instance->SetControlPlain(Control(ebu ? PARAM_EBU_REF_LEVEL : PARAM_RMS_REF_LEVEL), c.ref));
    ASSERT_TRUE(instance->SetControlPlain(Control(ebu ? PARAM_EBU_GAIN : PARAM_RMS_GAIN), c.gainDb));
    ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_RMS_METER_MODE), RMS_MODE_AVG3));
    ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_WRITE_AUTOMATION), 1));
    Channels in = TestSignal(2, c.frames, 44100.0);
    // Scales the test signal by level over 0.16: 0.25 gives a factor of 1.5625, and 0 gives
    // silence.
    for (auto& ch : in)
      for (float& x : ch) x *= c.level / 0.16f;
    Channels out;
    Render(instance, in, &out, {2205});
    // The list also starts with events from the setup above, as nothing was taken before
    // rendering. Only its tail is used.
    std::vector<DigiControlEvent> events = instance->TakeEvents();
    // Needed before the erase below, which steps back from the end by the size of one send and
    // must not pass the beginning.
    ASSERT_GE(events.size(), (ebu ? kEBUOut : kRMSOut).size());
    // The last sends, with the meters as they stand after the last sample.
    events.erase(events.begin(), events.end() - static_cast<long>((ebu ? kEBUOut : kRMSOut).size()));

    std::vector<double> want;
    if (ebu) {
      const EBUMM6& m = *plug->mEBUMeter;
      // The reference is subtracted, and it is negative: a reading of -20 against a reference of
      // -23 becomes +3.
      const double rel = c.offset ? c.ref : 0.0;
      double tp = 0.0;
      // One true peak is sent for all channels, the highest of them.
      for (const ISPD_ITU& d : m.mTruePeak) tp = std::max(tp, Relaxed(d.mMaxPeak));
      // The reference applies to the five loudness values only; the true peak and the range stay
      // absolute. The true peak is also the one value not rounded to a tenth.
      want = {RoundToTenth(Relaxed(m.mIntegrated.mLoudness)) - rel,
              RoundToTenth(MeanSquareToLoudness(Relaxed(m.mMomentary.mValue))) - rel,
              RoundToTenth(MeanSquareToLoudness(Relaxed(m.mMomentary.mMax))) - rel,
              RoundToTenth(MeanSquareToLoudness(Relaxed(m.mShortTerm.mValue))) - rel,
              RoundToTenth(MeanSquareToLoudness(Relaxed(m.mShortTerm.mMax))) - rel,
              AmplitudeToDb(tp),
              RoundToTenth(Relaxed(m.mRange.mRange))};
      EXPECT_EQ(Relaxed(m.mMomentary.mValueDb), RoundToTenth(MeanSquareToLoudness(Relaxed(m.mMomentary.mValue))))
          << "the momentary reading is stored as the readout shows it";
      EXPECT_EQ(Relaxed(m.mShortTerm.mMaxDb), RoundToTenth(MeanSquareToLoudness(Relaxed(m.mShortTerm.mMax))));
    } else {
      RMSMM6& m = *plug->mRMSMeter;
      const double rel = c.offset ? c.ref : 0.0;
      // Added after rounding, and to the three RMS levels only, not to the peaks.
      const double lift = 3.0;  // "AVG+3"
      double tp = 0.0;
      for (const ISPD_ITU& d : m.mTruePeak) tp = std::max(tp, Relaxed(d.mMaxPeak));
      const double il = RoundToTenth(AmplitudeToDb(std::sqrt(Relaxed(m.mLongTermMS)))) + lift;
      const double pk = RoundToTenth(AmplitudeToDb(Relaxed(m.mPeakMax)));
      // The crest is the peak maximum over the lifted reading and never negative: -6 over -12
      // gives 6, while a peak below the reading gives 0. With the integrated level at or below
      // -144 there is nothing to compare and -144 is expected.
      double crest = il > -144.0 ? std::max(pk - il, 0.0) : -144.0;
      want = {il - rel,
              RoundToTenth(AmplitudeToDb(std::sqrt(Relaxed(m.mMomentaryMS)))) + lift - rel,
              RoundToTenth(AmplitudeToDb(std::sqrt(Relaxed(m.mMomentaryMaxMS)))) + lift - rel,
              pk,
              RoundToTenth(AmplitudeToDb(tp)),
              crest};
      EXPECT_EQ(Relaxed(m.mLongTermDb), il) << "the integrated reading is stored as the readout shows it";
      // want[2] already has the reference taken off, so it is added back; the detour can cost a
      // last digit, hence the tolerance.
      EXPECT_NEAR(Relaxed(m.mMomentaryMaxDb), want[2] + rel, 1e-9);
    }
    const std::vector<int>& params = ebu ? kEBUOut : kRMSOut;
    for (size_t i = 0; i < params.size(); ++i) {
      const IParam* p = plug->GetParam(params[i]);
      SCOPED_TRACE(p->mName);
      EXPECT_EQ(events[i].fIndex, Control(params[i]));
      // The limits come from the parameter itself. The row with reference -120 lifts relative
      // readings by 120 dB to run into the upper one.
      const double sent = Clamp(want[i], p->mMin, p->mMax);
      EXPECT_NEAR(events[i].fPlain, sent, 1e-6) << "unclamped " << want[i];
      // The parameter in the plug-in must hold the clamped value too, not just the event the host
      // received.
      EXPECT_NEAR(p->mValue, sent, 1e-6);
    }
    mEngine.FreeInstance(instance);
  }
}

// Renders a single period, 50 ms, so the one send comes before any loudness block is complete.
TEST_F(HostedMeter, EBUIntegratedLoudnessWithoutDataIsSentAsTheBottomOfItsRange) {
  DigiHostInstance* instance = Make('EFN2', 44100, 2205);
  ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_METER_TYPE), METER_TYPE_EBU));
  ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_WRITE_AUTOMATION), 1));
  instance->TakeEvents();
  Channels out;
  Render(instance, TestSignal(2, 2205, 44100.0), &out, {2205});
  const std::vector<DigiControlEvent> events = instance->TakeEvents();
  ASSERT_EQ(events.size(), kEBUOut.size());
  EXPECT_EQ(events[0].fIndex, Control(PARAM_OUT_EBU_IL));
  EXPECT_NEAR(events[0].fPlain, -70.0, 1e-6) << "-141 before any block, clamped";
}

// Every restore sweeps all parameters through OnParamChange: the gestures on the thirteen OUT
// parameters open once when the switch goes on and close once when it goes off.
TEST_F(HostedMeter, AutomationGesturesStayPaired) {
  DigiHostInstance* instance = Make('EFN2', 44100, 512);
  Vexlora3* plug = PlugOf(instance);
  // All thirteen are expected whichever meter type is active, although each send covers only the
  // active type's parameters.
  std::vector<long> all;
  for (int p : kRMSOut) all.push_back(Control(p));
  for (int p : kEBUOut) all.push_back(Control(p));
  instance->TakeEvents();

  ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_WRITE_AUTOMATION), 1));
  std::vector<DigiControlEvent> events = instance->TakeEvents();
  EXPECT_EQ(ControlsOf(events, DigiControlEvent::kTouch), all) << "thirteen touches, RMS first";
  for (long c : all) EXPECT_TRUE(instance->IsTouched(c));

  std::vector<unsigned char> chunk;
  // Saved with the switch on, so restoring it sets the switch to the value it already has.
  ASSERT_EQ(instance->SaveChunk(&chunk), noErr);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(instance->RestoreChunk(chunk), noErr);
  // A preset restore takes another way into the same sweep and must leave the open gestures alone
  // as well.
  ASSERT_TRUE(plug->RestorePreset(2, true));
  events = instance->TakeEvents();
  EXPECT_TRUE(ControlsOf(events, DigiControlEvent::kTouch).empty()) << "restores open no second gesture";
  EXPECT_TRUE(ControlsOf(events, DigiControlEvent::kRelease).empty());

  ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_WRITE_AUTOMATION), 0));
  events = instance->TakeEvents();
  EXPECT_EQ(ControlsOf(events, DigiControlEvent::kRelease), all);
  for (long c : all) EXPECT_FALSE(instance->IsTouched(c));
  // Switching off what is already off must cause no event of any kind, so the whole list is
  // checked and not only the releases.
  ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_WRITE_AUTOMATION), 0));
  EXPECT_TRUE(instance->TakeEvents().empty()) << "off again ends nothing";

  ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_WRITE_AUTOMATION), 1));
  EXPECT_EQ(ControlsOf(instance->TakeEvents(), DigiControlEvent::kTouch), all);
  // Confirms that the gestures are open at this point; otherwise freeing the instance would not
  // exercise their closing.
  EXPECT_TRUE(plug->mAutomationGesturesOpen);
  // Freed with its gestures open: they are ended while the process still exists.
  mEngine.FreeInstance(instance);
}

// "WriteAutomationData" on in "default.fxp": the first sweep after the instance is made (here a
// restore of its own state) opens the gestures, later sweeps open no second set, and the host
// records the OUT values sent from then on as automation.
TEST_F(HostedMeter, AutomationSwitchedOnByTheDefaultFileOpensTheGesturesAtTheNextSweep) {
  {
    // A plug-in outside the host writes the file into the fixture's user folder. This has to
    // happen before Make, since the instance reads its defaults when it is created.
    auto writer = NewPlug();
    SetPlain(writer.get(), PARAM_WRITE_AUTOMATION, 1);
    writer->OnParamChange(CMD_SAVE_DEFAULT_PRESET);
  }
  DigiHostInstance* instance = Make('EFN2', 44100, 2205);
  Vexlora3* plug = PlugOf(instance);
  // The switch is already on from the file, with no control change from the host that could have
  // opened the gestures.
  ASSERT_EQ(plug->mWriteAutomation, 1);
  std::vector<long> all;
  for (int p : kRMSOut) all.push_back(Control(p));
  for (int p : kEBUOut) all.push_back(Control(p));
  std::vector<unsigned char> chunk;
  // The state being restored has the switch on, so the restore below changes no value and still
  // has to open the gestures.
  ASSERT_EQ(instance->SaveChunk(&chunk), noErr);
  instance->TakeEvents();

  ASSERT_EQ(instance->RestoreChunk(chunk), noErr);
  EXPECT_EQ(ControlsOf(instance->TakeEvents(), DigiControlEvent::kTouch), all);
  ASSERT_EQ(instance->RestoreChunk(chunk), noErr);
  ASSERT_TRUE(plug->RestorePreset(0, true));
  EXPECT_TRUE(ControlsOf(instance->TakeEvents(), DigiControlEvent::kTouch).empty()) << "no second set";

  // From here on the host records what it receives; without it the events would not be expected to
  // carry fAutomation.
  instance->SetAutomationWrite(true);
  Channels out;
  Render(instance, TestSignal(2, 2205, 44100.0), &out, {2205});
  const std::vector<DigiControlEvent> events = instance->TakeEvents();
  // One period gives one send, and the instance is metering RMS, so six events.
  ASSERT_EQ(events.size(), kRMSOut.size());
  for (const DigiControlEvent& e : events) EXPECT_TRUE(e.fAutomation) << "control " << e.fIndex;
}

// The render thread meters while the host thread changes controls, saves and restores state.
TEST_F(HostedMeter, RenderingWhileTheHostChangesControlsAndRestoresState) {
  DigiHostInstance* instance = Make('EFN5', 48000, 256);
  Vexlora3* plug = PlugOf(instance);
  ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_WRITE_AUTOMATION), 1));
  ASSERT_TRUE(instance->SetControlPlain(Control(PARAM_SYNC), 1));
  mEngine.Play();
  std::vector<unsigned char> saved;
  // Taken with automation and "Sync" on, so each later restore brings both back whatever the
  // rounds have changed.
  ASSERT_EQ(instance->SaveChunk(&saved), noErr);

  // The callback below reads this by reference on the render thread, so it has to stay alive and
  // unchanged until StopRendering.
  const Channels signal = TestSignal(6, 4800, 48000.0);
  instance->StartRendering(256, [&signal](float** in, int nIn, int nFrames, int64_t pos) {
    for (int c = 0; c < nIn; ++c)
      for (int i = 0; i < nFrames; ++i) in[c][i] = signal[c % 6][static_cast<size_t>((pos + i) % 4800)];
  });
  const int settings[] = {PARAM_METER_TYPE, PARAM_RMS_CHANNEL_CONFIG, PARAM_RMS_GAIN,           PARAM_RMS_METER_MODE,
                          PARAM_RMS_WINDOW, PARAM_RMS_WEIGHTING,      PARAM_EBU_CHANNEL_CONFIG, PARAM_EBU_GAIN,
                          PARAM_RMS_OFFSET, PARAM_EBU_OFFSET,         PARAM_GUI_SCALE,          PARAM_WRITE_AUTOMATION};
  for (int round = 0; round < 40; ++round) {
    for (size_t i = 0; i < std::size(settings); ++i) {
      const IParam* p = plug->GetParam(settings[i]);
      // A fraction from 0 up to but not including 1 that differs by round and setting yet is the
      // same in every run: 0.37 for the first setting in round 0, and 0.11 for the third, from
      // 1.11.
      const double f = std::fmod(0.37 * (round + 1) * (i + 1), 1.0);
      // Spreads the fraction over the parameter's own range and rounds down to a whole value.
      instance->SetControlPlain(Control(settings[i]), std::floor(p->mMin + f * (p->mMax - p->mMin)));
    }
    // Ten of the forty rounds restore the saved state, so whole sweeps of the parameters run
    // against the render thread, not just single changes.
    if (round % 4 == 0) {
      EXPECT_EQ(instance->RestoreChunk(saved), noErr);
    }
    std::vector<unsigned char> state;
    EXPECT_EQ(instance->SaveChunk(&state), noErr);
    // Resets the meters from this thread while the render thread may be in the middle of a block.
    if (round % 9 == 0) plug->OnParamChange(CMD_RESET_METERS);
    std::this_thread::yield();
  }
  while (instance->GetBlocksRendered() < 20) std::this_thread::yield();
  // Rendering ends before the flag is read and the instance freed; the wait above makes sure at
  // least 20 blocks were rendered by then.
  instance->StopRendering();
  EXPECT_FALSE(plug->mInParamChange);
  mEngine.FreeInstance(instance);
}

}  // namespace
