// Gated integrated loudness and loudness range: gates, percentiles, wrap, exact sums.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "ExactSum.h"
#include "ebu_test_support.h"

using namespace ebutest;

namespace {
// Smallest mean square that reads at least the given loudness, so a gate at that level passes it.
double MeanSquareAtLeast(double lufs) {
  double m = MeanSquareOf(lufs);
  while (Lufs(m) < lufs) m = std::nextafter(m, 1.0);
  while (Lufs(std::nextafter(m, 0.0)) >= lufs) m = std::nextafter(m, 0.0);
  return m;
}

// Integrators with a small capacity, to reach the wrap quickly.
struct SmallIntegrators {
  RMSInt il;
  LRA lra;
  explicit SmallIntegrators(int capacity) {
    il.Init(capacity);
    lra.Init(capacity);
  }
  void Process(double ms) {
    il.Process(ms);
    lra.Process(ms);
  }
};
}  // namespace

TEST(LoudnessIntegrators, StartEmpty) {
  auto m = MakeMeter(48000.0);
  EXPECT_EQ(m->mIntegrated.mLoudness, -141.0);
  EXPECT_EQ(m->mIntegrated.mUngated, -141.0);
  EXPECT_EQ(m->mIntegrated.mCapacity, 36000);
  EXPECT_EQ(m->mIntegrated.mAbsGate, -70.0);
  EXPECT_EQ(m->mIntegrated.mRelGate, -10.0);
  EXPECT_EQ(m->mRange.mCapacity, 36000);
  EXPECT_EQ(m->mRange.mRelGate, -20.0);
  EXPECT_EQ(m->mRange.mLowPercentile, 10.0);
  EXPECT_EQ(m->mRange.mHighPercentile, 95.0);
  EXPECT_EQ(m->mRange.mRange, 0.0);
  // A block below the gate is not stored and changes nothing.
  m->mIntegrated.Process(MeanSquareOf(-80.0));
  EXPECT_EQ(m->mIntegrated.mLoudness, -141.0);
  EXPECT_EQ(m->mIntegrated.mCount, 0);
}

TEST(LoudnessIntegrators, ConstantLevelReadsItselfWithNoRange) {
  auto m = MakeMeter(48000.0);
  for (int i = 0; i < 50; ++i) {
    m->mIntegrated.Process(MeanSquareOf(-20.0));
    m->mRange.Process(MeanSquareOf(-20.0));
  }
  EXPECT_NEAR(m->mIntegrated.mLoudness, -20.0, 1e-9);
  EXPECT_NEAR(m->mRange.mRange, 0.0, 1e-9);
  EXPECT_EQ(m->mIntegrated.mCount, 50);
  EXPECT_EQ(m->mRange.mCount, 50);
}

TEST(LoudnessIntegrators, AbsoluteGatePassesItsOwnLevel) {
  const double atGate = MeanSquareAtLeast(-70.0);
  struct Case {
    const char* name;
    double ms;
    bool stored;
  };
  // clang-format off
  const Case cases[] = {
    {"exactly -70", atGate, true},
    {"just below -70", std::nextafter(atGate, 0.0), false},
    {"-70.1", MeanSquareOf(-70.1), false},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto m = MakeMeter(48000.0);
    m->mIntegrated.Process(MeanSquareOf(-30.0));
    m->mRange.Process(MeanSquareOf(-30.0));
    m->mRange.Process(MeanSquareOf(-31.0));
    const double il = m->mIntegrated.mLoudness, lra = m->mRange.mRange;
    m->mIntegrated.Process(c.ms);
    m->mRange.Process(c.ms);
    EXPECT_EQ(m->mIntegrated.mCount, c.stored ? 2 : 1);
    EXPECT_EQ(m->mRange.mCount, c.stored ? 3 : 2);
    if (!c.stored) {
      EXPECT_EQ(m->mIntegrated.mLoudness, il);
      EXPECT_EQ(m->mRange.mRange, lra);
    }
  }
}

TEST(LoudnessIntegrators, RelativeGateDropsBlocksTenLUBelowTheUngatedLevel) {
  auto m = MakeMeter(48000.0);
  for (int i = 0; i < 40; ++i) m->mIntegrated.Process(MeanSquareOf(i % 2 ? -35.0 : -20.0));
  EXPECT_NEAR(m->mIntegrated.mUngated, -22.9, 0.05);
  EXPECT_NEAR(m->mIntegrated.mLoudness, -20.0, 1e-9);
}

TEST(LoudnessIntegrators, RangeIsTheSpreadBetweenTenthAndNinetyFifthPercentile) {
  auto m = MakeMeter(48000.0);
  m->mRange.Process(MeanSquareOf(-25.0));
  EXPECT_EQ(m->mRange.mRange, 0.0) << "one block has no range";

  std::vector<int> levels;
  for (int l = -30; l <= -10; ++l) levels.push_back(l);
  std::shuffle(levels.begin(), levels.end(), std::mt19937(3));
  auto r = MakeMeter(48000.0);
  for (int l : levels) r->mRange.Process(MeanSquareOf(l));
  EXPECT_EQ(r->mRange.mGatedCount, 21);
  EXPECT_NEAR(r->mRange.mLowLoudness, -28.0, 1e-9);
  EXPECT_NEAR(r->mRange.mHighLoudness, -11.0, 1e-9);
  EXPECT_NEAR(r->mRange.mRange, 17.0, 1e-9);
}

TEST(LoudnessIntegrators, RangeGateIsTwentyLUBelowTheUngatedLevel) {
  auto m = MakeMeter(48000.0);
  for (int i = 0; i < 30; ++i) m->mRange.Process(MeanSquareOf(-20.0));
  for (int i = 0; i < 10; ++i) m->mRange.Process(MeanSquareOf(-45.0));  // far below -20 - 20
  EXPECT_NEAR(m->mRange.mThreshold, m->mRange.mUngated - 20.0, 1e-12);
  EXPECT_EQ(m->mRange.mGatedCount, 30);
  EXPECT_NEAR(m->mRange.mRange, 0.0, 1e-9);
}

TEST(LoudnessIntegrators, FullStoreWrapsAndKeepsTheNewestBlocks) {
  const int capacity = 8;
  SmallIntegrators s(capacity);
  for (int i = 0; i < capacity; ++i) {
    s.Process(MeanSquareOf(-20.0));
    s.Process(MeanSquareOf(-90.0));  // gated blocks count towards neither capacity nor wrap
    EXPECT_EQ(s.il.mWrapped, i + 1 == capacity ? 1 : 0) << "block " << i;
  }
  EXPECT_EQ(s.il.mCount, 0);
  EXPECT_EQ(s.il.mWrapped, 1);
  EXPECT_EQ(s.lra.mCount, 0);
  EXPECT_EQ(s.lra.mWrapped, 1);

  // The next block overwrites the oldest; the stored count stays at the capacity.
  for (int i = 0; i < capacity; ++i) {
    s.Process(MeanSquareOf(-30.0));
    EXPECT_EQ(s.il.mCount, i + 1 == capacity ? 0 : i + 1);
    EXPECT_NEAR(s.il.mSum, (capacity - i - 1) * MeanSquareOf(-20.0) + (i + 1) * MeanSquareOf(-30.0), 1e-15);
  }
  EXPECT_EQ(s.il.mWrapped, 2) << "the laps tell the blocks that gave way";
  EXPECT_EQ(s.lra.mWrapped, 2);
  EXPECT_NEAR(s.il.mLoudness, -30.0, 1e-9) << "only the newest blocks count";
  EXPECT_NEAR(s.il.mSum / capacity, MeanSquareOf(-30.0), 1e-15);
  EXPECT_NEAR(s.lra.mRange, 0.0, 1e-9);
}

TEST(LoudnessIntegrators, ResetEmptiesBoth) {
  auto m = MakeMeter(48000.0);
  for (int i = 0; i < 30; ++i) {
    m->mIntegrated.Process(MeanSquareOf(-20.0 - i));
    m->mRange.Process(MeanSquareOf(-20.0 - i));
  }
  m->Reset();
  EXPECT_EQ(m->mIntegrated.mLoudness, -141.0);
  EXPECT_EQ(m->mIntegrated.mCount, 0);
  EXPECT_EQ(m->mIntegrated.mSum, 0.0);
  EXPECT_EQ(m->mRange.mRange, 0.0);
  EXPECT_EQ(m->mRange.mCount, 0);
  EXPECT_EQ(m->mRange.mSum, 0.0);
  m->mIntegrated.Process(MeanSquareOf(-40.0));
  EXPECT_NEAR(m->mIntegrated.mLoudness, -40.0, 1e-9) << "nothing from before the reset";
}

namespace {
// Pages this thread has touched for the first time so far (its minor page faults).
long PagesFaultedIn() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  return usage.ru_minflt;
}
}  // namespace

// A reset's work does not grow with the store: it leaves the order's nodes as they are. Both
// integrators with a store of a million blocks, 40 MB of nodes each, of which the set-up writes
// none and the blocks stored only their own, are reset without a page of them faulted in, where
// a pass over the nodes would fault in every page: some 20,000, or 40 huge pages.
TEST(LoudnessIntegrators, AResetTouchesNoneOfTheStore) {
  const long start = PagesFaultedIn();
  SmallIntegrators s(1 << 20);
  for (int i = 0; i < 3000; ++i) s.Process(MeanSquareOf(-20.0 - i % 30));
  ASSERT_EQ(s.il.mCount, 3000);
  const long before = PagesFaultedIn();
  // (AddressSanitizer marks a fresh allocation in its shadow, an eighth of its size.)
  ASSERT_LT(before - start, 5000) << "pages faulted in by the set-ups and the blocks: a quarter of the nodes' pages";
  s.il.Reset();
  s.lra.Reset();
  EXPECT_LE(PagesFaultedIn() - before, 4) << "pages faulted in by the resets";
  EXPECT_EQ(s.il.mCount, 0);
  s.Process(MeanSquareOf(-40.0));
  EXPECT_NEAR(s.il.mLoudness, -40.0, 1e-9) << "nothing from before the reset";
  EXPECT_EQ(s.lra.mRange, 0.0);
}

namespace {
// The sum of the values rounded once to the nearest double (Shewchuk's exact partials).
double RoundedSum(const std::vector<double>& values) {
  std::vector<double> partials;
  for (double x : values) {
    size_t used = 0;
    for (double y : partials) {
      if (std::fabs(x) < std::fabs(y)) std::swap(x, y);
      const double high = x + y;
      const double low = y - (high - x);
      if (low != 0.0) partials[used++] = low;
      x = high;
    }
    partials.resize(used);
    partials.push_back(x);
  }
  if (partials.empty()) return 0.0;
  size_t n = partials.size() - 1;
  double high = partials[n], low = 0.0;
  while (n > 0) {
    const double x = high, y = partials[--n];
    high = x + y;
    low = y - (high - x);
    if (low != 0.0) break;
  }
  // A result half-way between two doubles is settled by the sign of what lies below it.
  if (n > 0 && ((low < 0.0 && partials[n - 1] < 0.0) || (low > 0.0 && partials[n - 1] > 0.0))) {
    const double y = 2.0 * low, x = high + y;
    if (y == x - high) high = x;
  }
  return high;
}

double SumOfStored(const std::vector<double>& stored) {
  for (double v : stored)
    if (std::isinf(v)) return v;
  return RoundedSum(stored);
}

// What both integrators answer, recomputed from a plain list of their stored blocks: the
// gates applied block by block with every logarithm taken anew, and a full sort.
struct PlainReadings {
  double sum = 0.0;
  double ilUngated = -141.0, ilLoudness = -141.0;
  double lraThreshold = 0.0, lraLow = 0.0, lraHigh = 0.0, lraRange = 0.0;
  int lraGated = 0;
};

class PlainIntegrators {
 public:
  explicit PlainIntegrators(int capacity) : mCapacity(capacity) {}

  void Process(double x) {
    if (!(Lufs(x) >= -70.0)) return;
    if (static_cast<int>(mStored.size()) < mCapacity)
      mStored.push_back(x);
    else
      mStored[mNext] = x;
    mNext = mNext + 1 == mCapacity ? 0 : mNext + 1;
    if (mNext == 0) ++mLaps;
  }

  int Next() const { return mNext; }
  int Wrapped() const { return mLaps; }

  PlainReadings Compute() const {
    PlainReadings r;
    const int n = static_cast<int>(mStored.size());
    if (n == 0) return r;
    r.sum = SumOfStored(mStored);
    const double ungated = Lufs(r.sum / n);
    r.ilUngated = ungated;
    std::vector<double> passed;
    for (double v : mStored)
      if (Lufs(v) >= ungated - 10.0) passed.push_back(v);
    r.ilLoudness = Lufs(SumOfStored(passed) / static_cast<double>(passed.size()));

    r.lraThreshold = ungated - 20.0;
    std::vector<double> kept;
    for (double v : mStored)
      if (Lufs(v) >= r.lraThreshold) kept.push_back(v);
    std::sort(kept.begin(), kept.end());
    const int k = static_cast<int>(kept.size());
    r.lraGated = k;
    r.lraLow = Lufs(kept[static_cast<int>(std::floor(10.0 * (k - 1) / 100.0 + 0.5))]);
    r.lraHigh = Lufs(kept[static_cast<int>(std::floor((k - 1) * 95.0 / 100.0 + 0.5))]);
    const double range = r.lraHigh - r.lraLow;
    r.lraRange = range > 0.0 ? range : 0.0;
    return r;
  }

  // The smallest mean square that, once stored, passes a relative gate (LU below the ungated
  // level) with nothing to spare: its loudness equals the gate as it then stands.
  double AtTheGate(double gate) const {
    double x = MeanSquareOf(-20.0);
    for (int i = 0; i < 10; ++i) {
      PlainIntegrators next = *this;
      next.Process(x);
      // A block too quiet to be stored leaves no gate to aim at.
      if (next.mStored.empty()) break;
      const double y = MeanSquareAtLeast(Lufs(SumOfStored(next.mStored) / next.mStored.size()) + gate);
      if (y == x) break;
      x = y;
    }
    return x;
  }

 private:
  int mCapacity;
  int mNext = 0;
  int mLaps = 0;
  std::vector<double> mStored;
};

bool SameLoudness(double a, double b, double tolerance) { return a == b || std::fabs(a - b) <= tolerance; }

::testing::AssertionResult AsPlain(const RMSInt& il, const LRA& lra, const PlainIntegrators& plain) {
  const PlainReadings want = plain.Compute();
  auto fail = [](const char* what, double got, double expected) {
    return ::testing::AssertionFailure() << what << " " << got << ", plain recomputation " << expected;
  };
  if (il.mCount != plain.Next() || lra.mCount != plain.Next()) return fail("count", il.mCount, plain.Next());
  if (il.mWrapped != plain.Wrapped() || lra.mWrapped != plain.Wrapped())
    return fail("wrapped", il.mWrapped, plain.Wrapped());
  if (!(il.mSum == want.sum) || !(lra.mSum == want.sum)) return fail("sum", il.mSum, want.sum);
  if (!(il.mUngated == want.ilUngated)) return fail("ungated level", il.mUngated, want.ilUngated);
  if (!SameLoudness(il.mLoudness, want.ilLoudness, 1e-9))
    return fail("integrated loudness", il.mLoudness, want.ilLoudness);
  if (want.lraGated == 0) {
    if (lra.mRange != 0.0) return fail("range with nothing stored", lra.mRange, 0.0);
    return ::testing::AssertionSuccess();
  }
  if (!(lra.mThreshold == want.lraThreshold)) return fail("range gate", lra.mThreshold, want.lraThreshold);
  if (lra.mGatedCount != want.lraGated) return fail("blocks above the range gate", lra.mGatedCount, want.lraGated);
  if (!(lra.mLowLoudness == want.lraLow)) return fail("low percentile", lra.mLowLoudness, want.lraLow);
  if (!(lra.mHighLoudness == want.lraHigh)) return fail("high percentile", lra.mHighLoudness, want.lraHigh);
  if (!(lra.mRange == want.lraRange)) return fail("range", lra.mRange, want.lraRange);
  return ::testing::AssertionSuccess();
}

// Block b of a programme; it may look at the plain model to aim at its gates.
using Programme = std::function<double(int b, const PlainIntegrators& plain)>;

struct ProgrammeCase {
  const char* name;
  int capacity;
  int blocks;
  Programme next;
};

std::vector<ProgrammeCase> Programmes() {
  auto gen = std::make_shared<std::mt19937>(11);
  auto normal = [gen](double mean, double spread) { return std::normal_distribution<double>(mean, spread)(*gen); };
  auto pick = [gen](int n) { return static_cast<int>((*gen)() % static_cast<unsigned>(n)); };
  const double atAbsGate = MeanSquareAtLeast(-70.0);
  return {
      {"random levels", 400, 3000, [=](int, const PlainIntegrators&) { return MeanSquareOf(normal(-28.0, 12.0)); }},
      {"constant", 300, 1500, [](int, const PlainIntegrators&) { return MeanSquareOf(-20.0); }},
      {"rising", 500, 2500, [](int b, const PlainIntegrators&) { return MeanSquareOf(-90.0 + 100.0 * b / 2500); }},
      {"falling", 500, 2500, [](int b, const PlainIntegrators&) { return MeanSquareOf(10.0 - 100.0 * b / 2500); }},
      {"few levels, many equal blocks", 350, 2000,
       [=](int, const PlainIntegrators&) {
         const double levels[] = {-20.0, -26.0, -31.0, -43.0};
         return MeanSquareOf(levels[pick(4)]);
       }},
      {"saw-tooth of a repeating programme", 300, 2000,
       [](int b, const PlainIntegrators&) { return MeanSquareOf(-45.0 + (b % 37)); }},
      {"at the absolute gate", 200, 1500,
       [=](int b, const PlainIntegrators&) {
         return b % 3 == 0 ? atAbsGate : b % 3 == 1 ? std::nextafter(atAbsGate, 0.0) : MeanSquareOf(-62.0);
       }},
      {"at the relative gates", 250, 2500,
       [=](int b, const PlainIntegrators& plain) {
         // Blocks at the gates as they stand, a step either side, among louder blocks.
         const double gate = b % 2 ? -10.0 : -20.0;
         switch (b % 5) {
           case 0:
             return plain.AtTheGate(gate);
           case 1:
             return std::nextafter(plain.AtTheGate(gate), 0.0);
           case 2:
             return std::nextafter(plain.AtTheGate(gate), 1.0);
           default:
             return MeanSquareOf(normal(-18.0, 3.0));
         }
       }},
      {"spikes across the wrap", 64, 1200,
       [=](int b, const PlainIntegrators& plain) {
         const double spikes[] = {1e3, 1e9, 1e30, 1e300, HUGE_VAL};
         if (plain.Next() == 0 || b % 97 == 5) return spikes[pick(5)];
         return MeanSquareOf(normal(-23.0, 2.0));
       }},
      {"silence between passages", 300, 3000,
       [=](int b, const PlainIntegrators&) { return MeanSquareOf((b / 150) % 2 ? -95.0 : normal(-24.0, 5.0)); }},
      {"values no meter gives (NaN, negative, zero)", 100, 800,
       [=](int b, const PlainIntegrators&) {
         const double odd[] = {std::nan(""), -1.0, 0.0, -HUGE_VAL, -0.0};
         return b % 4 == 0 ? odd[pick(5)] : MeanSquareOf(normal(-25.0, 6.0));
       }},
  };
}
}  // namespace

// Both integrators against a plain recomputation from their stored blocks after every block:
// the same count, wrap, exact sum and ungated level; the integrated loudness within 1e-9 LU;
// the range gate, its block count and both percentiles to the last bit.
TEST(LoudnessIntegrators, EveryBlockReadsAsAPlainRecomputation) {
  for (const ProgrammeCase& p : Programmes()) {
    SCOPED_TRACE(p.name);
    SmallIntegrators s(p.capacity);
    PlainIntegrators plain(p.capacity);
    for (int b = 0; b < p.blocks; ++b) {
      const double ms = p.next(b, plain);
      s.Process(ms);
      plain.Process(ms);
      ASSERT_TRUE(AsPlain(s.il, s.lra, plain)) << "after block " << b << " (" << ms << ")";
    }
    s.il.Reset();
    s.lra.Reset();
    PlainIntegrators empty(p.capacity);
    ASSERT_TRUE(AsPlain(s.il, s.lra, empty)) << "after a reset";
    // Reset and then given a block below the gate, each holds what a fresh one holds, the
    // results of the range's last computation included.
    SmallIntegrators fresh(p.capacity);
    for (int k = 0; k < 2; ++k) {
      SCOPED_TRACE(k ? "and a block below the gate" : "after a reset");
      EXPECT_EQ(s.il.mUngated, fresh.il.mUngated);
      EXPECT_EQ(s.il.mLoudness, fresh.il.mLoudness);
      EXPECT_EQ(s.lra.mUngated, fresh.lra.mUngated);
      EXPECT_EQ(s.lra.mThreshold, fresh.lra.mThreshold);
      EXPECT_EQ(s.lra.mGatedCount, fresh.lra.mGatedCount);
      EXPECT_EQ(s.lra.mLowLoudness, fresh.lra.mLowLoudness);
      EXPECT_EQ(s.lra.mHighLoudness, fresh.lra.mHighLoudness);
      EXPECT_EQ(s.lra.mRange, fresh.lra.mRange);
      s.Process(MeanSquareOf(-80.0));
      fresh.Process(MeanSquareOf(-80.0));
    }
  }
}

// The meter's own integrators with the full hour's store, through the wrap.
TEST(LoudnessIntegrators, FullStoreReadsAsAPlainRecomputationThroughTheWrap) {
  auto m = MakeMeter(48000.0);
  PlainIntegrators plain(kIntegratorCapacity);
  std::mt19937 gen(29);
  std::normal_distribution<double> spread(0.0, 6.0);
  const int blocks = kIntegratorCapacity + 1500;
  for (int b = 0; b < blocks; ++b) {
    // A programme that gets louder over the hour, so the wrap moves both gates.
    const double ms = MeanSquareOf(-40.0 + 25.0 * b / blocks + spread(gen));
    m->mIntegrated.Process(ms);
    m->mRange.Process(ms);
    plain.Process(ms);
    const bool nearWrap = b >= kIntegratorCapacity - 40 && b < kIntegratorCapacity + 40;
    if (b % 1499 == 0 || nearWrap || b + 1 == blocks) {
      ASSERT_TRUE(AsPlain(m->mIntegrated, m->mRange, plain)) << "after block " << b;
    }
  }
  EXPECT_EQ(m->mIntegrated.mWrapped, 1);
}

TEST(LoudnessIntegrators, ExactSumIsRoundedOnceWhateverCameAndWent) {
  const double p53 = 9007199254740992.0;  // 2^53: from here on doubles step by 2
  const double tiny = std::numeric_limits<double>::denorm_min();
  const double big = std::numeric_limits<double>::max();
  struct Case {
    const char* name;
    std::vector<double> added, taken;
    double want;
  };
  // clang-format off
  const Case cases[] = {
    {"nothing", {}, {}, 0.0},
    {"a huge value gone leaves the small ones whole", {1e300, 1.0, 0.1}, {1e300}, 1.1},
    {"a tie rounds to even (down)", {p53, 1.0}, {}, p53},
    {"a tie rounds to even (up)", {p53, 3.0}, {}, p53 + 4.0},
    {"anything beyond a tie rounds up", {p53, 1.0, tiny}, {}, p53 + 2.0},
    {"subnormals add exactly", {tiny, tiny, tiny}, {}, 3.0 * tiny},
    {"beyond the largest double", {big, big}, {}, HUGE_VAL},
    {"back below it", {big, big}, {big}, big},
    {"an infinity held", {1.0, HUGE_VAL}, {}, HUGE_VAL},
    {"an infinity gone", {1.0, HUGE_VAL, 2.0}, {HUGE_VAL}, 3.0},
  };
  // clang-format on
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ExactSum s;
    s.Clear();
    for (double x : c.added) s.Add(x);
    for (double x : c.taken) s.Subtract(x);
    EXPECT_EQ(s.Value(), c.want);
  }

  // Values over the whole range of doubles come and go; the sum always reads as the held
  // values summed exactly and rounded once.
  std::mt19937 gen(8);
  std::uniform_real_distribution<double> exponent(-320.0, 300.0);
  ExactSum s;
  s.Clear();
  std::vector<double> held;
  for (int step = 0; step < 3000; ++step) {
    if (!held.empty() && gen() % 3 == 0) {
      const size_t i = gen() % held.size();
      s.Subtract(held[i]);
      held.erase(held.begin() + static_cast<long>(i));
    } else {
      const double x = std::pow(10.0, exponent(gen)) * (1.0 + (gen() % 1000) / 7.0);
      s.Add(x);
      held.push_back(x);
    }
    ASSERT_EQ(s.Value(), RoundedSum(held)) << "step " << step;
  }
}
