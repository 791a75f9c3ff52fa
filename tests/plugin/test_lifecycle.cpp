// Construction, the sample-rate reset and destruction.
#include <new>
#include <string>
#include <thread>

#include "AllocationWatch.h"
#include "IGraphicsHeadless.h"
#include "IGraphicsMac.h"
#include "Vexlora3Readings.h"
#include "plugin_test_support.h"

using namespace plugin_test;

namespace {

// Checks how a plug-in instance is built, set up again for another sample rate, and destroyed. A
// rate change takes two steps, SetSampleRate and then Reset, which redesigns the existing meters
// and recomputes the periods counted in samples. When Reset refuses a rate or runs out of memory,
// the tests expect the old rate, design and readings to stay and GetSampleRate to report the old
// rate again. Instances live inside the test bodies, so the fixture's user folder exists before
// each is made and outlasts it.
class Lifecycle : public ::testing::Test {
 protected:
  UserFolder mFolder;
};

// No host is connected here, so the values come from construction alone: 44100 Hz and blocks of
// 1024.
TEST_F(Lifecycle, NewInstanceIsSetUpForTheDefaultRate) {
  auto plug = NewPlug();
  EXPECT_STREQ(plug->GetEffectName(), "Vexlora3");
  EXPECT_STREQ(plug->GetProductName(), "");
  EXPECT_STREQ(plug->GetMfrName(), "Kestravond");
  EXPECT_EQ(plug->GetEffectVersion(), 0x10200);
  EXPECT_EQ(plug->GetUniqueID(), 'QV17');
  EXPECT_EQ(plug->GetMfrID(), 'QVSN');
  EXPECT_EQ(plug->GetLatency(), 0);
  EXPECT_EQ(plug->GetNInChannels(), 6);
  EXPECT_EQ(plug->GetNOutChannels(), 6);
  EXPECT_EQ(plug->GetNPresets(), 17) << "the 17 factory presets fill the slots";
  EXPECT_EQ(plug->mFactoryPresetCount, 17);
  EXPECT_FALSE(plug->mScanning);

  EXPECT_EQ(plug->mDSPSampleRate, 44100.0);
  EXPECT_EQ(plug->mDSPBlockSize, 1024);
  // The periods are in samples: 2205 is 50 ms at 44100 Hz and 8820 is 200 ms, so they must be
  // recomputed whenever the rate changes.
  EXPECT_EQ(plug->mBarsPeriod, 2205);
  EXPECT_EQ(plug->mReadoutsPeriod, 8820);
  EXPECT_EQ(plug->mAutomationPeriod, 2205);
  EXPECT_EQ(plug->mGUIWidth, 616.0);
  EXPECT_EQ(plug->mGUIHeight, 352.0);
  EXPECT_EQ(plug->mGUIScaleX, 1.0);
  EXPECT_EQ(plug->mGUIScaleY, 1.0);
  // The platform's editor engine, at the base size and 30 frames per second.
  auto* graphics = dynamic_cast<IGraphicsMac*>(plug->GetGraphics());
  ASSERT_NE(graphics, nullptr);
  EXPECT_EQ(graphics->GetWidth(), 616);
  EXPECT_EQ(graphics->GetHeight(), 352);
  EXPECT_EQ(graphics->FPS(), 30);
  EXPECT_STREQ(graphics->mBundleID.Get(), PLUG_BUNDLE_ID);
  EXPECT_TRUE(graphics->mHandleMouseOver);
  EXPECT_NE(graphics->GetDrawBitmap(), nullptr) << "attached: the back buffer is made";
  EXPECT_FALSE(graphics->WindowIsOpen());

  ASSERT_NE(plug->mRMSMeter, nullptr);
  ASSERT_NE(plug->mEBUMeter, nullptr);
  const RMSMM6& rms = *plug->mRMSMeter;
  EXPECT_EQ(rms.mSampleRate, 44100.0);
  EXPECT_EQ(Relaxed(rms.mWindowMs), 600.0);
  // 600 ms at 44100 Hz is 0.6 * 44100 = 26460 samples.
  EXPECT_EQ(rms.mWindowSamples, 26460);
  EXPECT_NEAR(rms.mUpdateRatio, 1.0 - 100.0 / 600.0, 1e-15);
  EXPECT_EQ(Relaxed(rms.mLevelOffsetDb), 0.0);
  EXPECT_EQ(Relaxed(rms.mPeakOffsetDb), 0.0);
  // The momentary window is 400 ms: 0.4 * 44100 = 17640 samples.
  EXPECT_EQ(plug->mEBUMeter->mMomentary.mWindowSamples, 17640);
  for (const W_Filter& f : plug->mWeightingFilters) EXPECT_EQ(f.mType, 0);
}

TEST_F(Lifecycle, CaptionsAndUserFoldersAreMade) {
  auto plug = NewPlug();
  EXPECT_STREQ(plug->mVersionCaption.Get(), "V1.2.0");
  // Searching backwards from position 0 can match only at the start, so a result of 0 means that
  // the caption begins with this text.
  EXPECT_EQ(std::string(plug->mBuildCaption.Get()).rfind(" Build: ", 0), 0u);
  EXPECT_GT(std::strlen(plug->mBuildCaption.Get()), std::strlen(" Build: "));
  EXPECT_EQ(plug->mProductFolder.Get(), mFolder.ProductFolder());
  EXPECT_EQ(plug->mRTASFolder.Get(), mFolder.RTASFolder());
  EXPECT_EQ(plug->mUserPresetFolder.Get(), mFolder.ProductFolder());
  EXPECT_EQ(plug->mDefaultPresetFolder.Get(), mFolder.RTASFolder());
  EXPECT_TRUE(std::filesystem::is_directory(mFolder.RTASFolder()));
}

TEST_F(Lifecycle, ResetForANewRateRebuildsTheMetersInPlace) {
  auto plug = NewPlug();
  ConnectHost(plug.get(), 2, 44100.0);
  // The addresses are kept from before the change so that the test can tell a redesign in place
  // from a new object.
  RMSMM6* rms = plug->mRMSMeter;
  EBUMM6* ebu = plug->mEBUMeter;
  Channels out;
  Play(plug.get(), TestSignal(2, 4410, 44100.0), &out, {512});
  // Without a reading above zero here, the check that the meters start empty would pass even if
  // Reset cleared nothing.
  ASSERT_GT(Relaxed(rms->mPeakMax), 0.0);

  plug->SetSampleRate(48000.0);
  plug->Reset();
  EXPECT_EQ(plug->mRMSMeter, rms) << "the editor may be reading the meters: they are never replaced";
  EXPECT_EQ(plug->mEBUMeter, ebu);
  EXPECT_EQ(plug->mBarsPeriod, 2400);
  EXPECT_EQ(plug->mReadoutsPeriod, 9600);
  EXPECT_EQ(plug->mAutomationPeriod, 2400);
  EXPECT_EQ(rms->mSampleRate, 48000.0);
  // 0.6 * 48000 = 28800: the window's length in milliseconds survives the change and its length in
  // samples follows the rate.
  EXPECT_EQ(rms->mWindowSamples, 28800) << "the window is applied again for the new rate";
  EXPECT_EQ(ebu->mMomentary.mWindowSamples, 19200);
  EXPECT_EQ(Relaxed(rms->mPeakMax), 0.0) << "the meters start empty";
  EXPECT_EQ(Relaxed(rms->mLongTermMS), 0.0);
}

TEST_F(Lifecycle, ResetWithTheSameRateAndBlockSizeKeepsTheReadings) {
  auto plug = NewPlug();
  ConnectHost(plug.get(), 2, 44100.0);
  Channels out;
  Play(plug.get(), TestSignal(2, 4410, 44100.0), &out, {512});
  const double peak = Relaxed(plug->mRMSMeter->mPeakMax);
  // An arbitrary count put in by hand; finding it again shows that Reset did not restart the
  // counters either.
  plug->mBarsCounter = 17;
  plug->Reset();
  EXPECT_EQ(Relaxed(plug->mRMSMeter->mPeakMax), peak);
  EXPECT_EQ(plug->mBarsCounter, 17);
}

TEST_F(Lifecycle, ResetRefusesARateTheMetersCannotBeMadeFor) {
  auto plug = NewPlug();
  // NaN compares false with every number, so a test such as rate <= 0 alone would let it through.
  for (double rate : {0.0, -48000.0, std::nan("")}) {
    plug->SetSampleRate(rate);
    plug->Reset();
    EXPECT_EQ(plug->mDSPSampleRate, 44100.0) << rate;
    EXPECT_EQ(plug->GetSampleRate(), 44100.0) << rate << ": a refused rate is not reported as current";
    EXPECT_EQ(plug->mBarsPeriod, 2205) << rate;
  }
}

// Rates beyond what the meters are designed for would size their buffers past memory or past
// an int: refused, and the meters keep their design and their readings.
TEST_F(Lifecycle, ResetTakesTheRatesTheMetersAreDesignedForAndNoOthers) {
  auto plug = NewPlug();
  ConnectHost(plug.get(), 2, 44100.0);
  Channels out;
  Play(plug.get(), TestSignal(2, 4410, 44100.0), &out, {512});
  const double peak = Relaxed(plug->mRMSMeter->mPeakMax);
  ASSERT_GT(peak, 0.0);
  // 7999 and 384001 lie just outside the accepted range. At 1e8 the 3 s short-term window alone
  // would take 300 million samples, and at 1e300 the sample count no longer converts to an int.
  for (double rate : {3000.0, 7999.0, 384001.0, 214748365.0, 1e8, 1e300, HUGE_VAL}) {
    SCOPED_TRACE(rate);
    plug->SetSampleRate(rate);
    plug->Reset();
    EXPECT_EQ(plug->mDSPSampleRate, 44100.0);
    EXPECT_EQ(plug->GetSampleRate(), 44100.0);
    EXPECT_EQ(plug->mRMSMeter->mSampleRate, 44100.0);
    // 3 s at 44100 Hz is 132300 samples, the length from before the refused rates.
    EXPECT_EQ(plug->mEBUMeter->mShortTerm.mWindowSamples, 132300);
    EXPECT_EQ(Relaxed(plug->mRMSMeter->mPeakMax), peak);
  }
  // Both ends of the range belong to it; the short-term window is 24000 samples at 8000 Hz and
  // 1152000 at 384000 Hz.
  for (double rate : {8000.0, 384000.0}) {
    SCOPED_TRACE(rate);
    plug->SetSampleRate(rate);
    plug->Reset();
    EXPECT_EQ(plug->mDSPSampleRate, rate);
    EXPECT_EQ(plug->mRMSMeter->mSampleRate, rate);
    EXPECT_EQ(plug->mEBUMeter->mShortTerm.mWindowSamples, static_cast<int>(3.0 * rate));
  }
}

// A set-up for a new rate that fails for want of memory, at whichever of its allocations,
// leaves both meters at the rate they ran at, with their readings, and the plug-in reports
// that rate; the host's retry at the new rate then sets them up. Afterwards a 30 Hz tone at
// -20 dBFS reads as on an instance made for the new rate (meters left at 48 kHz would read
// it 9 LU low at 96 kHz).
TEST_F(Lifecycle, AFailedSetUpKeepsTheRateTheMetersRunAtAndIsTriedAgain) {
  // The loop below ends at the first set-up that meets no failure, so without failing allocations
  // it would stop at k = 0 and break the final check.
  if (!FailingAllocation::Available()) GTEST_SKIP() << "allocations cannot be made to fail in this build";
  const auto tone = [](double rate, int nFrames) {
    Channels in(2, std::vector<float>(static_cast<size_t>(nFrames)));
    for (int i = 0; i < nFrames; ++i)
      in[0][i] = in[1][i] = static_cast<float>(0.1 * std::sin(2.0 * M_PI * 30.0 * i / rate));
    return in;
  };
  // Plays one second of the tone, more than the 400 ms window holds, so the reading rests on the
  // tone alone.
  const auto momentary = [&](Vexlora3* plug, double rate) {
    Channels out;
    Play(plug, tone(rate, static_cast<int>(rate)), &out, {512});
    return ReadShown(*plug, PARAM_OUT_EBU_ML).level;
  };
  // The reference instance is connected at 96 kHz directly and never runs at 48 kHz.
  auto fresh = NewPlug();
  ConnectHost(fresh.get(), 2, 96000.0);
  SetPlain(fresh.get(), PARAM_METER_TYPE, METER_TYPE_EBU);
  const double expected = momentary(fresh.get(), 96000.0);

  // k picks the allocation that fails. It rises by one for each new instance until Reset completes
  // without reaching it, so each allocation of the set-up gets its turn.
  long k = 0;
  for (;; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " of the set-up fails");
    auto plug = NewPlug();
    ConnectHost(plug.get(), 2, 48000.0);
    SetPlain(plug.get(), PARAM_METER_TYPE, METER_TYPE_EBU);
    Channels out;
    Play(plug.get(), TestSignal(2, 4800, 48000.0), &out, {512});
    const double peak = Relaxed(plug->mEBUMeter->mChannelPeak[0].mHold);
    ASSERT_GT(peak, 0.0);

    plug->SetSampleRate(96000.0);
    bool failed = false;
    {
      // The inner scope ends the forced failure before the checks and the retry, which need memory
      // themselves.
      FailingAllocation fail(k);
      try {
        plug->Reset();
      } catch (const std::bad_alloc&) {
        EXPECT_TRUE(fail.Failed());
      }
      // Read after the try block, so a Reset that handles the failure itself counts the same as
      // one that lets bad_alloc out.
      failed = fail.Failed();
    }
    if (!failed) break;
    EXPECT_EQ(plug->GetSampleRate(), 48000.0) << "the rate not set up is not reported as current";
    EXPECT_EQ(plug->mDSPSampleRate, 48000.0);
    EXPECT_EQ(plug->mRMSMeter->mSampleRate, 48000.0);
    EXPECT_EQ(plug->mEBUMeter->mMomentary.mWindowSamples, 19200);
    EXPECT_EQ(plug->mEBUMeter->mTruePeak[0].mFactor, 4);
    EXPECT_EQ(plug->mBarsPeriod, 2400);
    EXPECT_EQ(Relaxed(plug->mEBUMeter->mChannelPeak[0].mHold), peak) << "the readings are kept";

    // The failed Reset put 48000 back as the current rate, so the new rate has to be given again
    // before the retry.
    plug->SetSampleRate(96000.0);
    plug->Reset();
    EXPECT_EQ(plug->GetSampleRate(), 96000.0);
    EXPECT_EQ(plug->mDSPSampleRate, 96000.0);
    EXPECT_EQ(plug->mRMSMeter->mSampleRate, 96000.0);
    EXPECT_EQ(plug->mEBUMeter->mMomentary.mWindowSamples, 38400);
    EXPECT_EQ(plug->mBarsPeriod, 4800);
    // Compared for equality: after the retry nothing of the 48 kHz design or of the earlier signal
    // may remain in the reading.
    EXPECT_EQ(momentary(plug.get(), 96000.0), expected);
  }
  // k is now the number of allocations that were made to fail.
  EXPECT_GE(k, 2) << "the set-up allocates both EBU windows";
}

// At every rate the plug-in takes, the RMS meter takes every window the "RMS Window" parameter
// can set, each with exact sums: the parameter's range is the meter's, and the control's
// positions in steps of a thousandth set windows across it, its ends and 400 ms among them.
TEST_F(Lifecycle, TheRMSMeterTakesEveryWindowOfItsParameterAtEveryRate) {
  auto plug = NewPlug();
  const IParam* window = plug->GetParam(PARAM_RMS_WINDOW);
  for (double rate : {8000.0, 11025.0, 22050.0, 44100.0, 48000.0, 88200.0, 96000.0, 192000.0, 352800.0, 384000.0}) {
    SCOPED_TRACE(rate);
    ConnectHost(plug.get(), 2, rate);
    // Taken anew for each rate, after ConnectHost has set the meter up.
    const RMSMM6& m = *plug->mRMSMeter;
    EXPECT_EQ(m.mWindowMinMs, window->mMin);
    EXPECT_EQ(m.mWindowMaxMs, window->mMax);
    for (int k = 0; k <= 1000; ++k) {
      plug->SetParameterFromGUI(PARAM_RMS_WINDOW, k / 1000.0);
      // A meter that limited the window to a narrower range than the parameter's would differ from
      // the parameter here.
      ASSERT_EQ(Relaxed(m.mWindowMs), Value(plug.get(), PARAM_RMS_WINDOW)) << "position " << k / 1000.0;
      ASSERT_TRUE(m.mRuns.Exact()) << "position " << k / 1000.0;
    }
    // Set as a plain value, since a step of a thousandth need not land exactly on 400 ms.
    SetPlain(plug.get(), PARAM_RMS_WINDOW, 400.0);
    EXPECT_EQ(Relaxed(m.mWindowMs), 400.0);
    EXPECT_TRUE(m.mRuns.Exact());
  }
}

// An engine that notes, as it goes, whether the plug-in's own parts still exist.
class ProbeGraphics : public IGraphicsHeadless {
 public:
  ProbeGraphics(Vexlora3* plug, bool* metersAlive) : IGraphicsHeadless(plug, 616, 352, 30), mMetersAlive(metersAlive) {}
  // Reads the meters through the plug-in while that is itself being destroyed, which works only if
  // the engine is deleted before the plug-in's own members go.
  ~ProbeGraphics() override {
    Vexlora3* plug = static_cast<Vexlora3*>(GetPlug());
    *mMetersAlive = plug->mRMSMeter != nullptr && plug->mEBUMeter != nullptr;
  }

 private:
  // Points to the test's variable, because the probe no longer exists when the result is checked.
  bool* mMetersAlive;
};

TEST_F(Lifecycle, EditorGoesBeforeThePartsItsControlsReferTo) {
  // Starts false, so the test also fails if the probe's destructor never runs.
  bool metersAlive = false;
  auto plug = NewPlug();
  IGraphics* own = plug->GetGraphics();
  plug->AttachGraphics(new ProbeGraphics(plug.get(), &metersAlive));
  // Attaching the probe leaves the former engine to the caller, so the test deletes it; the probe
  // now belongs to the plug-in and goes with it.
  delete own;
  plug.reset();
  EXPECT_TRUE(metersAlive) << "the editor engine must be deleted while meters, scene and presets exist";
}

TEST_F(Lifecycle, InstancesMadeFromSeveralThreadsAreAllComplete) {
  std::vector<IPlugBase*> made(4, nullptr);
  std::vector<std::thread> threads;
  // Each thread writes only its own element of a vector that is already at full size, so no lock
  // is needed; i is captured by value because the loop goes on changing it.
  for (size_t i = 0; i < made.size(); ++i) threads.emplace_back([&made, i] { made[i] = MakePlug(); });
  // The elements may be read only after every thread has been joined.
  for (std::thread& t : threads) t.join();
  for (IPlugBase* p : made) {
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->GetNPresets(), 17);
    EXPECT_NE(static_cast<Vexlora3*>(p)->mRMSMeter, nullptr);
    delete p;
  }
}

}  // namespace
