// The per-sample audio path: gain and channel selection, the meter feeds, the refresh flags and
// the pass-through, driven through IPlugRTAS::ProcessAudio.
#include "LoudnessMath.h"
#include "plugin_test_support.h"

using namespace plugin_test;

namespace {

// Channels (1-based bits 0..5) each configuration gains and meters.
unsigned Included(int type, int config) {
  // Bit k stands for channel k + 1 and the index is the config value, so the order of the entries
  // must follow the enumerators. In the first table entry 2, 0x02, selects channel 2 alone, and
  // entry 3, 0x0F, selects channels 1 to 4.
  static const unsigned rms[] = {0x03, 0x01, 0x02, 0x0F, 0x3F};
  static const unsigned ebu[] = {0x01, 0x03, 0x0F, 0x1F, 0x3F};
  // An out-of-range config gives the empty set before either table is indexed, so no channel
  // counts as gained or metered.
  if (config < 0 || config > 4) return 0;
  return type == METER_TYPE_EBU ? ebu[config] : rms[config];
}

// The case table fills these fields by position, so their order must stay that of its columns.
struct Case {
  double rate;
  int channels;  // connected inputs and outputs
  int type;
  // Read as an RMS or an EBU configuration depending on type. The same number selects different
  // channels: 1 is channel 1 alone for RMS, but channels 1 and 2 for EBU.
  int config;
  int mode;
  double window;
  int weighting;
  // Turned into a factor by DbToGain and set on the gain parameter that belongs to the case's
  // type; the other type's gain keeps its default.
  double gainDb;
};

std::string Describe(const Case& c) {
  // snprintf stops at the end of the buffer, so a description that outgrows it loses its tail
  // instead of overrunning.
  char text[160];
  std::snprintf(text, sizeof(text),
                "rate %.0f, %d ch, type %d, config %d, mode %d, window %.0f, weighting %d, gain %.1f", c.rate,
                c.channels, c.type, c.config, c.mode, c.window, c.weighting, c.gainDb);
  return text;
}

// A meter set up and fed directly, the way the plug-in must feed its own.
struct ReferenceMeters {
  // The settings come straight from the case and pass through no parameter, so one that the
  // plug-in fails to hand to its meter shows up as a difference.
  explicit ReferenceMeters(const Case& c) : rms(std::make_unique<RMSMM6>()), ebu(std::make_unique<EBUMM6>()) {
    rms->Init(10.0, 10000.0, c.rate);
    rms->SetWindow(c.window);
    rms->mMeterMode = c.mode;
    // The AVG3 mode needs this 3 dB offset besides the mode value itself. ExpectSameRMS compares
    // both, so the reference has to set both.
    rms->mLevelOffsetDb.store(c.mode == RMS_MODE_AVG3 ? 3.0 : 0.0);
    ebu->Init(c.rate);
    // One filter per channel, because a filter carries state from sample to sample and channels
    // sharing one would mix their histories.
    for (W_Filter& f : filters) f.Init(c.weighting, c.rate);
  }

  // Takes the whole signal in one run, sample by sample: selection and gain first, then the meter
  // of the case's type. Meter and filter state carry over, so a second call would continue the
  // first.
  void Feed(const Case& c, const Channels& in) {
    const unsigned inc = Included(c.type, c.config);
    const double g = DbToGain(c.gainDb);
    // Process_Loudness takes a kind rather than the weighting number: weighting 1 becomes 1,
    // weighting 5 becomes 2, and the others become 0.
    const int kind = c.weighting == 1 ? 1 : (c.weighting == 5 ? 2 : 0);
    for (size_t i = 0; i < in[0].size(); ++i) {
      // Channels outside the set or not connected stay 0. With two inputs and RMS_CH_4 the mask
      // 0x0F also includes channels 3 and 4, but k < c.channels fails for them, so they are fed as
      // silence and in[2] is not read.
      double s[6] = {};
      for (int k = 0; k < 6; ++k)
        if ((inc & (1u << k)) && k < c.channels) s[k] = static_cast<double>(in[k][i]) * g;
      if (c.type == METER_TYPE_EBU) {
        // Both EBU calls get the same gained samples. The weighting filters are not run on this
        // path, whatever the case's weighting is.
        ebu->Process_M1(s[0], s[1], s[2], s[3], s[4], s[5], c.config);
        ebu->Process1(s[0], s[1], s[2], s[3], s[4], s[5], c.config, 1);
      } else {
        // Momentary level and peaks are fed before the weighting, with the gain already in s; only
        // the loudness call below takes filtered samples.
        rms->Process_M(s[0], s[1], s[2], s[3], s[4], s[5], 1.0, c.config);
        rms->Process_Peak(s[0], s[1], s[2], s[3], s[4], s[5], 1.0, c.config);
        double w[6];
        // All six filters advance on every sample, silent channels included, so their histories
        // stay in step with the signal.
        for (int k = 0; k < 6; ++k) w[k] = filters[k].Process(s[k]);
        rms->Process_Loudness(w[0], w[1], w[2], w[3], w[4], w[5], 1.0, c.config, kind);
      }
    }
  }

  std::unique_ptr<RMSMM6> rms;
  std::unique_ptr<EBUMM6> ebu;
  W_Filter filters[6] = {};
};

// Readings are compared for exact equality, not within a tolerance: the same arithmetic on the
// same samples in the same order must give the same bits, so one lost, repeated or differently
// rounded sample can fail the test.
void ExpectSameRMS(const RMSMM6& got, const RMSMM6& want) {
  EXPECT_EQ(Relaxed(got.mMomentaryMS), Relaxed(want.mMomentaryMS));
  EXPECT_EQ(Relaxed(got.mMomentaryMaxMS), Relaxed(want.mMomentaryMaxMS));
  EXPECT_EQ(Relaxed(got.mLongTermMS), Relaxed(want.mLongTermMS));
  EXPECT_EQ(Relaxed(got.mPeakMax), Relaxed(want.mPeakMax));
  // The settings are compared as well as the readings, which tells a setting that never arrived
  // from a signal fed wrongly.
  EXPECT_EQ(got.mMeterMode, want.mMeterMode);
  EXPECT_EQ(got.mWindowSamples, want.mWindowSamples);
  EXPECT_EQ(got.mUpdateRatio, want.mUpdateRatio);
  EXPECT_EQ(Relaxed(got.mLevelOffsetDb), Relaxed(want.mLevelOffsetDb));
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(Relaxed(got.mTruePeak[k].mMaxPeak), Relaxed(want.mTruePeak[k].mMaxPeak)) << "channel " << k + 1;
    EXPECT_EQ(Relaxed(got.mChannelPeak[k].mHold), Relaxed(want.mChannelPeak[k].mHold)) << "channel " << k + 1;
  }
}

// Exact equality here too, current values and held maxima alike, so that a difference early in the
// signal is not hidden by later samples.
void ExpectSameEBU(const EBUMM6& got, const EBUMM6& want) {
  EXPECT_EQ(Relaxed(got.mMomentary.mValue), Relaxed(want.mMomentary.mValue));
  EXPECT_EQ(Relaxed(got.mMomentary.mMax), Relaxed(want.mMomentary.mMax));
  EXPECT_EQ(Relaxed(got.mShortTerm.mValue), Relaxed(want.mShortTerm.mValue));
  EXPECT_EQ(Relaxed(got.mShortTerm.mMax), Relaxed(want.mShortTerm.mMax));
  EXPECT_EQ(Relaxed(got.mIntegrated.mLoudness), Relaxed(want.mIntegrated.mLoudness));
  EXPECT_EQ(got.mIntegrated.mCount.load(), want.mIntegrated.mCount.load());
  EXPECT_EQ(Relaxed(got.mRange.mRange), Relaxed(want.mRange.mRange));
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(Relaxed(got.mTruePeak[k].mMaxPeak), Relaxed(want.mTruePeak[k].mMaxPeak)) << "channel " << k + 1;
    EXPECT_EQ(Relaxed(got.mChannelPeak[k].mHold), Relaxed(want.mChannelPeak[k].mHold)) << "channel " << k + 1;
  }
}

// The folder is a fixture member, so it exists before the plug-in that a test creates in its body
// and is removed after it.
class AudioPath : public ::testing::Test {
 protected:
  UserFolder mFolder;
};

// Every type, configuration, mode, window and weighting, at both rates and every channel count
// the host offers, in irregular blocks: the meters see exactly the gained, selected channels,
// and the outputs carry the gain on the included channels only.
TEST_F(AudioPath, SettingsReachTheMetersAndTheGainReachesTheOutputs) {
  // clang-format off
  const std::vector<Case> cases = {
      {44100, 2, METER_TYPE_RMS, RMS_CH_STEREO, RMS_MODE_SUM, 600, 0, 0.0},
      {48000, 1, METER_TYPE_RMS, RMS_CH_LEFT, RMS_MODE_AVG3, 300, 1, 6.0},
      {44100, 2, METER_TYPE_RMS, RMS_CH_RIGHT, RMS_MODE_AVG, 10, 2, -6.0},
      {48000, 4, METER_TYPE_RMS, RMS_CH_4, RMS_MODE_AVG3, 400, 3, 3.5},
      {44100, 6, METER_TYPE_RMS, RMS_CH_6, RMS_MODE_SUM, 10000, 4, -12.0},
      {44100, 6, METER_TYPE_RMS, RMS_CH_6, RMS_MODE_AVG, 3000, 5, 1.0},
      {48000, 5, METER_TYPE_RMS, RMS_CH_6, RMS_MODE_SUM, 150, 6, 0.0},
      {44100, 2, METER_TYPE_RMS, RMS_CH_4, RMS_MODE_AVG, 600, 1, -60.0},
      {48000, 1, METER_TYPE_EBU, EBU_CH_1_0, RMS_MODE_SUM, 600, 0, 0.0},
      {44100, 2, METER_TYPE_EBU, EBU_CH_2_0, RMS_MODE_SUM, 600, 0, 4.0},
      {48000, 4, METER_TYPE_EBU, EBU_CH_4_0, RMS_MODE_SUM, 600, 0, -3.0},
      {44100, 5, METER_TYPE_EBU, EBU_CH_4_1, RMS_MODE_SUM, 600, 0, 60.0},
      {48000, 6, METER_TYPE_EBU, EBU_CH_5_1, RMS_MODE_SUM, 600, 0, -20.0},
      {44100, 2, METER_TYPE_EBU, EBU_CH_5_1, RMS_MODE_SUM, 600, 0, 2.0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(Describe(c));
    // A new instance for each case, since held peaks and integrated values of an earlier case
    // would otherwise enter the comparison.
    auto plug = NewPlug();
    ConnectHost(plug.get(), c.channels, c.rate);
    SetPlain(plug.get(), PARAM_METER_TYPE, c.type);
    // Type decides which of the two config parameters gets the value, just as Included reads the
    // value by type.
    SetPlain(plug.get(), c.type == METER_TYPE_EBU ? PARAM_EBU_CHANNEL_CONFIG : PARAM_RMS_CHANNEL_CONFIG, c.config);
    SetPlain(plug.get(), PARAM_RMS_METER_MODE, c.mode);
    SetPlain(plug.get(), PARAM_RMS_WINDOW, c.window);
    SetPlain(plug.get(), PARAM_RMS_WEIGHTING, c.weighting);
    SetPlain(plug.get(), c.type == METER_TYPE_EBU ? PARAM_EBU_GAIN : PARAM_RMS_GAIN, c.gainDb);

    // 0.6 s of signal: 26460 samples at 44100 Hz and 28800 at 48000 Hz.
    const Channels in = TestSignal(c.channels, static_cast<int>(c.rate * 0.6), c.rate);
    Channels out;
    // The block sizes run from a single sample to 1500, while the reference knows no blocks. Equal
    // readings therefore also show that block borders leave no trace in the meters.
    Play(plug.get(), in, &out, {1, 317, 1024, 1500, 64});

    ReferenceMeters ref(c);
    ref.Feed(c, in);
    if (c.type == METER_TYPE_EBU) {
      ExpectSameEBU(*plug->mEBUMeter, *ref.ebu);
      EXPECT_EQ(Relaxed(plug->mRMSMeter->mPeakMax), 0.0) << "the inactive meter is not fed";
    } else {
      ExpectSameRMS(*plug->mRMSMeter, *ref.rms);
      EXPECT_EQ(Relaxed(plug->mEBUMeter->mTruePeak[0].mMaxPeak), 0.0) << "the inactive meter is not fed";
    }
    for (int k = 0; k < 6; ++k) EXPECT_EQ(plug->mWeightingFilters[k].mType, c.weighting);

    const unsigned inc = Included(c.type, c.config);
    const double g = DbToGain(c.gainDb);
    // Stops at the connected channels; a configuration may include more than there are outputs to
    // look at.
    for (int k = 0; k < c.channels; ++k) {
      const bool gained = inc & (1u << k);
      // Every 97th sample is enough here, because the meters have already seen all of them: 273
      // checks per channel at 44100 Hz.
      for (size_t i = 0; i < in[k].size(); i += 97) {
        // The product is formed in double and narrowed to float once. Narrowing the gain first
        // could change the last bit and fail the exact comparison. A channel outside the set is
        // compared with its input untouched.
        const float want = gained ? static_cast<float>(in[k][i] * g) : in[k][i];
        ASSERT_EQ(out[k][i], want) << "output " << k + 1 << " at " << i << (gained ? " (gained)" : " (as it came)");
      }
    }
  }
}

TEST_F(AudioPath, RightOnlyLeavesTheLeftChannelAlone) {
  auto plug = NewPlug();
  ConnectHost(plug.get(), 2, 44100.0);
  SetPlain(plug.get(), PARAM_RMS_CHANNEL_CONFIG, RMS_CH_RIGHT);
  SetPlain(plug.get(), PARAM_RMS_GAIN, 20.0);
  // Channel 2 at 0.01 becomes 0.1 with +20 dB, while channel 1 is set to 0.5 below. Gaining or
  // metering channel 1 by mistake would give 5.0 or 0.5, far from the expected values.
  Channels in = Constant(2, 1000, 0.01f);
  in[0].assign(1000, 0.5f);
  Channels out;
  Play(plug.get(), in, &out, {256});
  EXPECT_EQ(out[0][999], 0.5f) << "channel 1 passes unchanged";
  EXPECT_FLOAT_EQ(out[1][999], 0.1f) << "channel 2 carries +20 dB";
  // The tolerance covers 0.01f not being exactly 0.01.
  EXPECT_NEAR(Relaxed(plug->mRMSMeter->mPeakMax), 0.1, 1e-7) << "only channel 2 is metered";
  EXPECT_EQ(Relaxed(plug->mRMSMeter->mChannelPeak[0].mHold), 0.0);
}

TEST_F(AudioPath, MissingChannelsReadAsSilence) {
  // "5.1" with only two connected inputs: channels 3 to 6 read 0, channels 1 and 2 are metered.
  auto plug = NewPlug();
  ConnectHost(plug.get(), 2, 48000.0);
  SetPlain(plug.get(), PARAM_METER_TYPE, METER_TYPE_EBU);
  SetPlain(plug.get(), PARAM_EBU_CHANNEL_CONFIG, EBU_CH_5_1);
  Channels out;
  Play(plug.get(), Constant(2, 2000, 0.25f), &out, {480});
  // A loose bound on an input of 0.25: the point is that both connected channels were fed, not the
  // exact peak.
  EXPECT_GT(Relaxed(plug->mEBUMeter->mTruePeak[0].mMaxPeak), 0.2);
  EXPECT_GT(Relaxed(plug->mEBUMeter->mTruePeak[1].mMaxPeak), 0.2);
  // Exact zero, because a channel that is fed nothing but silence can raise no peak.
  for (int k = 2; k < 6; ++k) EXPECT_EQ(Relaxed(plug->mEBUMeter->mTruePeak[k].mMaxPeak), 0.0) << k + 1;
  EXPECT_EQ(out[1][1999], 0.25f);
}

TEST_F(AudioPath, ValuesOutsideTheirEnumsFeedNothingAndGainNothing) {
  auto plug = NewPlug();
  ConnectHost(plug.get(), 2, 44100.0);
  {
    // Only reachable with a stored mirror: the parameters keep their values in range.
    WDL_MutexLock lock(plug->GetMutex());
    // 9 lies beyond the last configuration, 4. The gain is set away from neutral so that applying
    // it by mistake would move the output off 0.5.
    plug->mRMSChannelConfig = 9;
    plug->mRMSGain = 12.0;
  }
  Channels out;
  Play(plug.get(), Constant(2, 500, 0.5f), &out, {500});
  EXPECT_EQ(out[0][10], 0.5f);
  EXPECT_EQ(Relaxed(plug->mRMSMeter->mPeakMax), 0.0);
  {
    WDL_MutexLock lock(plug->GetMutex());
    // The configuration is valid again, so the unknown type alone must now stop the feed. The gain
    // set above is still in force.
    plug->mRMSChannelConfig = RMS_CH_STEREO;
    plug->mMeterType = 5;
  }
  Play(plug.get(), Constant(2, 500, 0.5f), &out, {500});
  EXPECT_EQ(out[0][10], 0.5f) << "no type, no gain";
  // The same meter has been through both runs without a reset, so a peak of 0 covers the two
  // together.
  EXPECT_EQ(Relaxed(plug->mRMSMeter->mPeakMax), 0.0);
  EXPECT_EQ(Relaxed(plug->mEBUMeter->mTruePeak[0].mMaxPeak), 0.0);
}

// A burst of NaN and infinities from a faulty source: the meters take it as silence, the
// outputs carry it on, and the readings are sound afterwards without a reset.
TEST_F(AudioPath, BrokenSamplesReachTheMetersAsSilence) {
  for (int type : {METER_TYPE_RMS, METER_TYPE_EBU}) {
    SCOPED_TRACE(type == METER_TYPE_RMS ? "RMS" : "EBU");
    auto plug = NewPlug();
    ConnectHost(plug.get(), 2, 48000.0);
    SetPlain(plug.get(), PARAM_METER_TYPE, type);
    // A weighting with recursive filters, so that their state is exposed to the burst too.
    SetPlain(plug.get(), PARAM_RMS_WEIGHTING, 1);
    Channels in = TestSignal(2, 48000, 48000.0);
    // 100 bad samples, 1000 to 1099, across the block border at 1024. The remaining 46900 samples
    // give the readings time to recover.
    for (int i = 1000; i < 1100; ++i) {
      in[0][i] = std::nanf("");
      // Odd samples are +infinity and even ones -infinity. Added together they make NaN, so a sum
      // that let them in would not recover.
      in[1][i] = (i & 1) ? INFINITY : -INFINITY;
    }
    Channels out;
    Play(plug.get(), in, &out, {256});
    EXPECT_TRUE(std::isnan(out[0][1050])) << "the sample itself passes on";
    EXPECT_TRUE(std::isinf(out[1][1051]));
    if (type == METER_TYPE_RMS) {
      const RMSMM6& m = *plug->mRMSMeter;
      // Finite alone is not enough: above 0 shows that the meter took up the good samples again
      // after the burst.
      EXPECT_TRUE(std::isfinite(Relaxed(m.mMomentaryMS)) && Relaxed(m.mMomentaryMS) > 0.0);
      EXPECT_TRUE(std::isfinite(Relaxed(m.mLongTermMS)));
      EXPECT_TRUE(std::isfinite(Relaxed(m.mPeakMax)) && Relaxed(m.mPeakMax) < 1.0);
      EXPECT_TRUE(std::isfinite(Relaxed(m.mTruePeak[1].mMaxPeak)));
      EXPECT_LT(Relaxed(m.mChannelPeak[1].mHold), 1.0);
      // y1 is fed back into the next output, so a single NaN or infinity stored there would spoil
      // all later samples.
      for (const W_Filter& f : plug->mWeightingFilters) EXPECT_TRUE(std::isfinite(f.mKShelf.y1));
    } else {
      const EBUMM6& m = *plug->mEBUMeter;
      EXPECT_TRUE(std::isfinite(Relaxed(m.mMomentary.mValue)) && Relaxed(m.mMomentary.mValue) > 0.0);
      EXPECT_TRUE(std::isfinite(Relaxed(m.mShortTerm.mMax)));
      EXPECT_TRUE(std::isfinite(Relaxed(m.mIntegrated.mLoudness)));
      EXPECT_TRUE(std::isfinite(Relaxed(m.mTruePeak[0].mMaxPeak)) && Relaxed(m.mTruePeak[0].mMaxPeak) < 1.0);
    }
  }
}

TEST_F(AudioPath, RefreshFlagsRiseEveryPeriodOfAudio) {
  auto plug = NewPlug();
  ConnectHost(plug.get(), 2, 44100.0);
  // Cleared by hand so that the test starts from known flags, whatever the setup did to them.
  plug->mBarsDue = false;
  plug->mReadoutsDue = false;
  Channels in = Constant(2, 8820, 0.0f);
  Channels out;
  // The last two arguments are the range of samples played. 50 ms at 44100 Hz are 2205 samples, so
  // this run ends one short and the next adds exactly one.
  Play(plug.get(), in, &out, {2204}, 0, 2204);
  EXPECT_FALSE(plug->mBarsDue) << "2204 samples are short of 50 ms";
  Play(plug.get(), in, &out, {1}, 2204, 2205);
  EXPECT_TRUE(plug->mBarsDue) << "the 2205th sample raises the bar flag";
  EXPECT_FALSE(plug->mReadoutsDue);
  // From 2205 up to 8819, one sample short of 200 ms, which are 8820 samples.
  Play(plug.get(), in, &out, {1024}, 2205, 8819);
  EXPECT_FALSE(plug->mReadoutsDue);
  Play(plug.get(), in, &out, {1}, 8819, 8820);
  EXPECT_TRUE(plug->mReadoutsDue) << "the 8820th sample raises the readout flag";
  // 8820 is four bar periods of 2205 and one readout period, so both counters wrap to 0 on the
  // same sample.
  EXPECT_EQ(plug->mBarsCounter, 0);
  EXPECT_EQ(plug->mReadoutsCounter, 0);
}

TEST_F(AudioPath, EmptyBlockChangesNothing) {
  auto plug = NewPlug();
  ConnectHost(plug.get(), 2, 44100.0);
  float a[1] = {0.5f};
  float b[1] = {0.5f};
  // 7.0 is neither the input nor silence, so copying or clearing even one sample would show.
  float o1[1] = {7.0f};
  float o2[1] = {7.0f};
  float* in[2] = {a, b};
  float* out[2] = {o1, o2};
  plug->ProcessAudio(in, out, 0);
  EXPECT_EQ(o1[0], 7.0f);
  EXPECT_EQ(plug->mBarsCounter, 0);
  EXPECT_EQ(Relaxed(plug->mRMSMeter->mPeakMax), 0.0);
}

}  // namespace

// Outputs take the gained inputs however the host lays them out, as copies made after the gain
// would leave them: apart from the inputs, the very same buffers, partly over their own input, or
// over another channel's; a channel the set leaves out passes as it came.
TEST_F(AudioPath, OutputsTakeTheGainedInputsWhereverTheyLie) {
  const int n = 700;
  const char* const kLayouts[] = {"apart", "in place", "partly over its input", "over the other input"};
  for (int layout = 0; layout < 4; ++layout) {
    SCOPED_TRACE(kLayouts[layout]);
    auto plug = NewPlug();
    ConnectHost(plug.get(), 2, 48000.0);
    // Channel 2 alone is gained, so each layout checks a gained output and one that must pass
    // unchanged.
    SetPlain(plug.get(), PARAM_RMS_CHANNEL_CONFIG, RMS_CH_RIGHT);
    SetPlain(plug.get(), PARAM_RMS_GAIN, 6.0);
    const double g = DbToGain(6.0);
    std::vector<double> a(n), b(n);
    for (int i = 0; i < n; ++i) {
      // A rising ramp against a falling one, so mixed-up channels or shifted samples show. Every
      // seventh sample of channel 2 is NaN, index 0 included.
      a[i] = 0.001 * i;
      b[i] = i % 7 ? -0.0005 * i : std::nan("");
    }
    // The plug-in works on copies; a and b stay as they were, since the outputs may overwrite the
    // buffers. The extra room in store takes the shifted output, which ends at n + 3.
    std::vector<double> left(a), store(2 * n + 8, -9.0);
    double* right = store.data();
    std::copy(b.begin(), b.end(), right);
    double* out[2] = {nullptr, nullptr};
    std::vector<double> apart(2 * n, -9.0);
    if (layout == 0) {
      out[0] = apart.data();
      out[1] = apart.data() + n;
    } else if (layout == 1) {
      out[0] = left.data();
      out[1] = right;
    } else if (layout == 2) {
      out[0] = apart.data();
      // Output sample i lies on input sample i + 3, so writing output 0 destroys input 3. A plain
      // forward loop would read its own results from there on.
      out[1] = right + 3;
    } else {
      out[0] = apart.data();
      // Output 2 lies on input 1, so channel 1 must reach its output before the gained channel 2
      // is written over it.
      out[1] = left.data();
    }
    double* in[2] = {left.data(), right};
    {
      WDL_MutexLock lock(plug->GetMutex());
      plug->ProcessDoubleReplacing(in, out, n);
    }
    for (int i = 0; i < n; ++i) {
      ASSERT_EQ(out[0][i], a[i]) << "input 1 is not in the set: at " << i;
      const double want = b[i] * g;
      // NaN compares unequal to itself, so the NaN samples need a check of their own.
      ASSERT_TRUE(out[1][i] == want || (std::isnan(want) && std::isnan(out[1][i]))) << "at " << i;
    }
    // The ramp peaks at its last sample, index 699, which is no multiple of 7 and so not one of
    // the NaNs.
    EXPECT_NEAR(Relaxed(plug->mRMSMeter->mPeakMax), 0.0005 * 699 * g, 1e-12) << "a NaN is metered as silence";
  }
}
