// Gated integrated loudness and loudness range: gates, percentiles, wrap, sort.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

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

// Integrators with a small capacity, to reach the wrap quickly; frees what Init allocated.
struct SmallIntegrators {
  RMSInt il{};
  LRA lra{};
  explicit SmallIntegrators(int capacity) {
    il.Init(capacity);
    lra.Init(capacity);
  }
  ~SmallIntegrators() {
    delete[] il.mBuffer;
    delete[] il.mBlockLoudness;
    delete[] lra.mBuffer;
    delete[] lra.mBlockLoudness;
    delete[] lra.mWork;
    delete[] lra.mStackLo;
    delete[] lra.mStackHi;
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
    EXPECT_EQ(s.il.mBuffer[i], MeanSquareOf(-30.0));
  }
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
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(m->mIntegrated.mBuffer[i], 0.0);
    EXPECT_EQ(m->mRange.mBuffer[i], 0.0);
  }
  m->mIntegrated.Process(MeanSquareOf(-40.0));
  EXPECT_NEAR(m->mIntegrated.mLoudness, -40.0, 1e-9) << "nothing from before the reset";
}

// Readings against a plain recomputation from the stored blocks, with every logarithm taken
// anew and a full sort: equal to the last bit.
TEST(LoudnessIntegrators, ReadingsEqualAPlainRecomputation) {
  auto m = MakeMeter(48000.0);
  std::mt19937 gen(5);
  std::normal_distribution<double> level(-25.0, 8.0);
  for (int b = 0; b < 700; ++b) {
    const double ms = MeanSquareOf(level(gen));
    m->mIntegrated.Process(ms);
    m->mRange.Process(ms);
    if (b % 50 != 49) continue;
    SCOPED_TRACE("after block " + std::to_string(b));
    const RMSInt& il = m->mIntegrated;
    const int n = il.mCount;
    double sum = 0.0;
    for (int i = 0; i < n; ++i) sum += il.mBuffer[i];
    ASSERT_EQ(Lufs(sum / n), Lufs(il.mSum / n));
    const double t = Lufs(il.mSum / n) + il.mRelGate;
    double gated = 0.0;
    int passed = 0;
    for (int i = 0; i < n; ++i)
      if (Lufs(il.mBuffer[i]) >= t) {
        gated += il.mBuffer[i];
        ++passed;
      }
    EXPECT_EQ(il.mLoudness, Lufs(gated / passed));

    const LRA& r = m->mRange;
    std::vector<double> kept;
    for (int i = 0; i < r.mCount; ++i)
      if (Lufs(r.mBuffer[i]) >= Lufs(r.mSum / r.mCount) + r.mRelGate) kept.push_back(r.mBuffer[i]);
    std::sort(kept.begin(), kept.end());
    const int k = static_cast<int>(kept.size());
    ASSERT_EQ(r.mGatedCount, k);
    const double lo = Lufs(kept[static_cast<int>(std::floor(10.0 * (k - 1) / 100.0 + 0.5))]);
    const double hi = Lufs(kept[static_cast<int>(std::floor((k - 1) * 95.0 / 100.0 + 0.5))]);
    EXPECT_EQ(r.mLowLoudness, lo);
    EXPECT_EQ(r.mHighLoudness, hi);
    EXPECT_EQ(r.mRange, std::max(0.0, hi - lo));
  }
}

TEST(LoudnessIntegrators, SortOrdersEveryKindOfStore) {
  auto m = MakeMeter(48000.0);
  std::mt19937 gen(17);
  std::uniform_real_distribution<double> u(1e-7, 1.0);
  struct Case {
    const char* name;
    int kind;
  };
  const Case kinds[] = {{"random", 0},   {"ascending", 1},  {"descending", 2},
                        {"constant", 3}, {"few values", 4}, {"saw-tooth", 5}};
  for (const Case& c : kinds)
    for (int k : {0, 1, 2, 3, 5, 17, 100, 1000, 36000}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(k) + " entries");
      std::vector<double> a(k);
      for (int i = 0; i < k; ++i)
        a[i] = c.kind == 0   ? u(gen)
               : c.kind == 1 ? i
               : c.kind == 2 ? k - i
               : c.kind == 3 ? 0.5
               : c.kind == 4 ? (i * 7919) % 5
                             : i % 300;
      std::vector<double> want = a;
      std::sort(want.begin(), want.end());
      std::vector<double> partial = a;
      m->mRange.Sort(a.data(), k);
      ASSERT_EQ(a, want);
      if (k > 0) {
        const int w1 = k / 10, w2 = (k * 19) / 20;
        m->mRange.SortAround(partial.data(), k, w1, w2);
        EXPECT_EQ(partial[w1], want[w1]);
        EXPECT_EQ(partial[w2], want[w2]);
      }
    }
}

// A steady tone or a repeating programme fills the store with equal, ordered or saw-tooth
// values; sorting them must stay about as cheap as sorting noise, as it runs on the audio
// thread ten times a second.
TEST(LoudnessIntegrators, SortOfAFullOrderedStoreStaysCheap) {
  auto m = MakeMeter(48000.0);
  std::vector<double> a(36000);
  const auto start = std::chrono::steady_clock::now();
  for (int round = 0; round < 12; ++round) {
    for (int i = 0; i < 36000; ++i) a[i] = round % 3 == 0 ? 0.25 : round % 3 == 1 ? 1e-6 * i : 1e-6 * (i % 3000);
    m->mRange.Sort(a.data(), 36000);
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(ms, 1000.0) << "twelve sorts of 36000 ordered or equal values (k^2 behaviour takes seconds)";
}
