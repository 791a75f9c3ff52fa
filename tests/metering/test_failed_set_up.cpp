// A meter whose set-up fails for want of memory stays as it was: same rate, windows, buffers
// and readings, and it runs on and frees what it owns once. Meters that own buffers cannot
// be copied, as a copy would free them twice.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <type_traits>

#include "AllocationWatch.h"
#include "RMSMM6.h"
#include "ebu_test_support.h"

using namespace ebutest;

static_assert(!std::is_copy_constructible<EBUMM6>::value && !std::is_copy_assignable<EBUMM6>::value,
              "a copy of the EBU meter would free its buffers twice");
static_assert(!std::is_copy_constructible<RMS_MS>::value && !std::is_copy_assignable<RMS_MS>::value,
              "a copy of a window would free its ring twice");
static_assert(!std::is_copy_constructible<RMSInt>::value && !std::is_copy_assignable<RMSInt>::value,
              "a copy of the integrated loudness would free its store twice");
static_assert(!std::is_copy_constructible<LRA>::value && !std::is_copy_assignable<LRA>::value,
              "a copy of the loudness range would free its store twice");

namespace {
// Init with allocation number k failing; false when Init made fewer allocations than that.
template <class Meter, class... Args>
bool InitFailingAt(Meter& m, long k, Args... args) {
  FailingAllocation fail(k);
  try {
    m.Init(args...);
  } catch (const std::bad_alloc&) {
    EXPECT_TRUE(fail.Failed());
  }
  return fail.Failed();
}

std::unique_ptr<RMSMM6> RMSMeter(double rate) {
  std::unique_ptr<RMSMM6> m(new RMSMM6());
  m->Init(10.0, 10000.0, rate);
  m->SetWindow(400.0);
  return m;
}

void FeedRMS(RMSMM6& m, const Frames& f) {
  for (size_t n = 0; n < f.Count(); ++n) {
    const double* x = f.At(n);
    m.Process_M(x[0], x[1], x[2], x[3], x[4], x[5], 1.0, RMS_CH_STEREO);
    m.Process_Peak(x[0], x[1], x[2], x[3], x[4], x[5], 1.0, RMS_CH_STEREO);
    m.Process_Loudness(x[0], x[1], x[2], x[3], x[4], x[5], 1.0, RMS_CH_STEREO, 0);
  }
}
}  // namespace

// The RMS meter keeps no samples of its window: its set-up, for a new rate as for the first,
// allocates nothing and so cannot fail for want of memory.
TEST(FailedSetUp, RMSMeterSetUpAllocatesNothing) {
  if (!FailingAllocation::Available()) GTEST_SKIP() << "allocations cannot be made to fail in this build";
  auto m = RMSMeter(48000.0);
  FeedRMS(*m, Noise(24000, 0x3, 0.5, 11));
  for (double rate : {96000.0, 384000.0, 8000.0}) {
    SCOPED_TRACE("rate " + std::to_string(rate));
    EXPECT_FALSE(InitFailingAt(*m, 0, 10.0, 10000.0, rate)) << "an allocation";
    EXPECT_EQ(m->mSampleRate, rate);
    EXPECT_EQ(m->mWindowSamples, static_cast<int>(0.01 * rate));
  }
  RMSMM6 fresh{};
  EXPECT_FALSE(InitFailingAt(fresh, 0, 10.0, 10000.0, 384000.0)) << "an allocation";
}

TEST(FailedSetUp, EBUMeterKeepsItsWindowsDesignAndReadings) {
  if (!FailingAllocation::Available()) GTEST_SKIP() << "allocations cannot be made to fail in this build";
  const Frames before = Noise(2 * 48000, 0x3, 0.5, 13);
  const Frames after = Noise(4 * 48000, 0x3, 0.5, 14);
  long k = 0;
  for (;; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
    auto m = MakeMeter(48000.0);
    auto untouched = MakeMeter(48000.0);
    FeedAll(*m, before, EBU_CH_2_0);
    FeedAll(*untouched, before, EBU_CH_2_0);
    const double* momentary = m->mMomentary.mBuffer;
    const double* shortTerm = m->mShortTerm.mBuffer;
    if (!InitFailingAt(*m, k, 96000.0)) break;
    EXPECT_EQ(m->mMomentary.mBuffer, momentary);
    EXPECT_EQ(m->mShortTerm.mBuffer, shortTerm);
    EXPECT_EQ(m->mMomentary.mWindowSamples, 19200);
    EXPECT_EQ(m->mShortTerm.mWindowSamples, 144000);
    EXPECT_EQ(m->mTruePeak[0].mFactor, 4);
    EXPECT_EQ(m->mKShelf[0].b0, untouched->mKShelf[0].b0);
    EXPECT_EQ(m->mKHighPass[5].a1, untouched->mKHighPass[5].a1);
    ExpectSameReadings(*m, *untouched);
    FeedAll(*m, after, EBU_CH_2_0);
    FeedAll(*untouched, after, EBU_CH_2_0);
    ExpectSameReadings(*m, *untouched);
  }
  EXPECT_GE(k, 2) << "the set-up allocates both rings";
}

// A new meter whose first set-up fails holds nothing to free twice and can be set up later.
TEST(FailedSetUp, NewEBUMeterCanBeSetUpAfterAFailure) {
  if (!FailingAllocation::Available()) GTEST_SKIP() << "allocations cannot be made to fail in this build";
  const Frames f = Noise(4 * 48000, 0x3, 0.5, 15);
  for (long k = 0;; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
    std::unique_ptr<EBUMM6> m(new EBUMM6());
    if (!InitFailingAt(*m, k, 48000.0)) break;
    m->Init(48000.0);
    auto fresh = MakeMeter(48000.0);
    FeedAll(*m, f, EBU_CH_2_0);
    FeedAll(*fresh, f, EBU_CH_2_0);
    ExpectSameReadings(*m, *fresh);
  }
}

// The integrators keep their store, its blocks and their readings when a set-up fails.
TEST(FailedSetUp, IntegratorsKeepTheirStoreAndReadings) {
  if (!FailingAllocation::Available()) GTEST_SKIP() << "allocations cannot be made to fail in this build";
  struct Pair {
    RMSInt il;
    LRA lra;
    Pair() {
      il.Init(16);
      lra.Init(16);
    }
    void Feed(int blocks, double from) {
      for (int i = 0; i < blocks; ++i) {
        il.Process(MeanSquareOf(from - i % 7));
        lra.Process(MeanSquareOf(from - i % 7));
      }
    }
  };
  long k = 0;
  for (;; ++k) {
    SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
    Pair p, untouched;
    p.Feed(20, -20.0);
    untouched.Feed(20, -20.0);
    const bool ilFailed = InitFailingAt(p.il, k, 64);
    const bool lraFailed = InitFailingAt(p.lra, k, 64);
    if (!ilFailed && !lraFailed) break;
    ASSERT_TRUE(ilFailed && lraFailed);
    EXPECT_EQ(p.il.mCapacity, 16);
    EXPECT_EQ(p.lra.mCapacity, 16);
    // The store goes on where it was, through the wrap.
    for (int step = 0; step < 2; ++step) {
      EXPECT_EQ(p.il.mCount, untouched.il.mCount);
      EXPECT_EQ(p.il.mLoudness, untouched.il.mLoudness);
      EXPECT_EQ(p.lra.mCount, untouched.lra.mCount);
      EXPECT_EQ(p.lra.mRange, untouched.lra.mRange);
      p.Feed(13, -35.0);
      untouched.Feed(13, -35.0);
    }
  }
  EXPECT_EQ(k, 1) << "the set-up allocates the order alone";
}
