// Serialised state, state comparison, the preset makers and the preset slot operations.
#include <cstdint>
#include <limits>

#include "preset_plug.h"

using namespace presets_test;

namespace {

// NaN compares false with everything, itself included, so range checks written as plain
// comparisons can let it through.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Little-endian bytes of a double, built from its bit pattern.
std::vector<unsigned char> LE64(double v) {
  // memcpy is the defined way to read the bit pattern. Shifting takes the lowest byte first on a
  // host of either byte order: 1.0 is 0x3FF0000000000000 and gives six zero bytes, then F0, 3F.
  uint64_t bits;
  std::memcpy(&bits, &v, sizeof(bits));
  std::vector<unsigned char> out;
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<unsigned char>(bits >> (8 * i)));
  return out;
}

// The lead is counted in bytes. Put appends as many bytes as its argument's type has, so the loop
// variable must be an unsigned char; an int would add four bytes per round. The 0xAB filler makes
// a write over the lead visible.
ByteChunk ChunkOf(const std::vector<double>& values, int lead = 0) {
  ByteChunk chunk;
  for (int i = 0; i < lead; ++i) {
    unsigned char b = 0xAB;
    chunk.Put(&b);
  }
  for (double v : values) chunk.Put(&v);
  return chunk;
}

std::vector<unsigned char> Bytes(const ByteChunk& chunk) {
  // An empty chunk returns null with size 0, and null plus 0 is a valid empty range, so the result
  // is an empty vector.
  const unsigned char* b = chunk.GetBytes();
  return std::vector<unsigned char>(b, b + chunk.Size());
}

}  // namespace

TEST(ByteChunk, GetRefusesReadsPastTheEndAndKeepsTheValue) {
  ByteChunk chunk;
  EXPECT_EQ(chunk.GetBytes(), nullptr) << "an empty chunk has no storage";
  double d = 2.5;
  int i = 7;
  // A double and an int occupy 8 + 4 = 12 bytes, with no padding between them.
  chunk.Put(&d);
  chunk.Put(&i);
  ASSERT_EQ(chunk.Size(), 12);

  double outD = 0.0;
  // The return value is the position behind what was read, 0 + 8 here, ready to be the start of
  // the next read.
  EXPECT_EQ(chunk.Get(&outD, 0), 8);
  EXPECT_EQ(outD, 2.5);
  int outI = 0;
  EXPECT_EQ(chunk.Get(&outI, 8), 12);
  EXPECT_EQ(outI, 7);

  // Position 4 would be the last that fits, as 4 + 8 = 12. Position 5 is one byte too far, 12 is
  // the very end, 13 lies beyond it and -1 before the start.
  for (int pos : {-1, 5, 9, 12, 13}) {
    double keep = 42.0;
    EXPECT_EQ(chunk.Get(&keep, pos), -1) << "reading 8 bytes at " << pos << " of 12";
    EXPECT_EQ(keep, 42.0) << "a refused read leaves the value alone";
  }

  EXPECT_EQ(chunk.PutBytes(&d, -4), 12) << "a negative append must not shrink the chunk";
  EXPECT_EQ(chunk.Resize(3), 3);
  EXPECT_EQ(chunk.Resize(0), 0);
  EXPECT_EQ(chunk.GetBytes(), nullptr);
}

TEST(SerializedState, AppendsOneLittleEndianDoublePerParameterBehindWhatIsThere) {
  TestPlug plug;
  plug.SetValue(0, 1.0);
  plug.SetValue(6, -3.5);
  plug.SetValue(9, 400.0);
  // The state must go behind these 56 filler bytes and leave them alone.
  ByteChunk chunk = ChunkOf({}, 56);
  ASSERT_TRUE(plug.SerializeState(&chunk));
  ASSERT_EQ(chunk.Size(), 56 + 232) << "29 parameters serialise to 232 bytes behind the 56 already there";

  // The expected bytes are put together by LE64 and not copied from memory, so the check also
  // fixes the byte order.
  std::vector<unsigned char> expected(56, 0xAB);
  for (int i = 0; i < kParams; ++i) {
    std::vector<unsigned char> e = LE64(plug.Value(i));
    expected.insert(expected.end(), e.begin(), e.end());
  }
  EXPECT_EQ(Bytes(chunk), expected);

  // Written out by hand so that an error in LE64 cannot hide: 1.0 is 0x3FF0..., -3.5 is 0xC00C...
  // and 400.0 is 0x4079..., each lowest byte first. Parameter 6 lies 6 * 8 = 48 bytes into the
  // state and parameter 9 lies 72 bytes in.
  const std::vector<unsigned char> one = {0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
  const std::vector<unsigned char> minus35 = {0, 0, 0, 0, 0, 0, 0x0C, 0xC0};
  const std::vector<unsigned char> four100 = {0, 0, 0, 0, 0, 0, 0x79, 0x40};
  std::vector<unsigned char> b = Bytes(chunk);
  EXPECT_EQ(std::vector<unsigned char>(b.begin() + 56, b.begin() + 64), one) << "parameter 0 = 1.0";
  EXPECT_EQ(std::vector<unsigned char>(b.begin() + 56 + 48, b.begin() + 56 + 56), minus35) << "parameter 6 = -3.5";
  EXPECT_EQ(std::vector<unsigned char>(b.begin() + 56 + 72, b.begin() + 56 + 80), four100)
      << "an int parameter is stored as a double";
}

TEST(SerializedState, RoundTripRestoresEveryParameterAndSweepsOnce) {
  TestPlug plug;
  plug.SetDistinctValues(0.3);
  const std::vector<double> saved = plug.Values();
  ByteChunk chunk = ChunkOf({}, 56);
  ASSERT_TRUE(plug.SerializeState(&chunk));

  // The second set of values differs from the first, so a restore that did nothing would fail.
  // Clearing mChanges leaves just the sweep of the restore to be counted.
  plug.SetDistinctValues(0.8);
  plug.mChanges.clear();
  // Returns the position behind the state, 288, so a caller can go on reading there.
  EXPECT_EQ(plug.UnserializeState(&chunk, 56), 56 + 232);
  EXPECT_EQ(plug.Values(), saved);
  EXPECT_EQ(plug.mChanges, AllIndices()) << "one OnParamChange per parameter, in index order";
}

TEST(SerializedState, StoredValuesAreClampedIntoTheRangeWithNaNTakingTheMinimum) {
  struct Case {
    double stored;
    double restored;
  } cases[] = {{5000.0, 60.0}, {-5000.0, -60.0}, {kInf, 60.0}, {-kInf, -60.0}, {kNaN, -60.0}, {12.34, 12.34}};
  for (const Case& c : cases) {
    // A new plug-in per case, so a value left by the case before cannot pass for a restored one.
    TestPlug plug;
    std::vector<double> values = plug.Values();
    values[6] = c.stored;
    values[9] = c.stored;  // int range 10..10000, not rounded to the step
    ByteChunk chunk = ChunkOf(values);
    ASSERT_EQ(plug.UnserializeState(&chunk, 0), 232);
    EXPECT_EQ(plug.Value(6), c.restored) << "stored " << c.stored << " into -60..60";
    // The order of the comparisons carries the NaN case: NaN > 10.0 is false, so it ends at the
    // minimum. Infinity passes the first test, fails the second and gives 10000, while 12.34
    // passes both and stays unrounded.
    double intExpected = c.stored > 10.0 ? (c.stored < 10000.0 ? c.stored : 10000.0) : 10.0;
    EXPECT_EQ(plug.Value(9), intExpected) << "stored " << c.stored << " into 10..10000";
  }
}

// A state that does not hold every parameter is refused whole: nothing is set, nothing swept.
TEST(SerializedState, ShortChunkOrBadStartIsRefusedWithNothingChanged) {
  // The cases sit at the edges: 231 bytes are one short of a state, 232 from 8 leave 224, and 288
  // from 57 leave 231, where a start of 56 would just fit. The negative and the huge starts must
  // be refused without reading at them.
  struct Case {
    int size;
    int start;
  } cases[] = {{0, 0}, {8, 0}, {100, 0}, {231, 0}, {232, 8}, {288, 57}, {232, -1}, {232, -8}, {232, 1 << 30}};
  for (const Case& c : cases) {
    TestPlug plug;
    plug.SetDistinctValues(0.6);
    // Rounds up to whole doubles, which Resize then cuts to the exact size: 100 bytes need 13
    // doubles, 104 bytes, and lose the last 4.
    std::vector<double> values(static_cast<size_t>(c.size + 7) / 8, 1.5);
    ByteChunk chunk = ChunkOf(values);
    chunk.Resize(c.size);
    Snapshot before(plug);
    EXPECT_EQ(plug.UnserializeState(&chunk, c.start), -1) << c.size << " bytes from " << c.start;
    EXPECT_EQ(plug.UnserializeState_New(&chunk, c.start, true), -1) << c.size << " bytes from " << c.start;
    EXPECT_TRUE(Snapshot(plug) == before) << c.size << " bytes from " << c.start << " changed the plug-in";
  }
  TestPlug plug;
  Snapshot before(plug);
  EXPECT_EQ(plug.UnserializeState(nullptr, 0), -1);
  EXPECT_TRUE(Snapshot(plug) == before);
}

TEST(SerializedState, NoParametersReadsNothingAndKeepsTheStart) {
  // The second argument is the number of parameters.
  TestPlug plug(2, 0);
  ByteChunk chunk;
  // Position 5 is beyond the empty chunk, yet no bytes are needed, so it is accepted and returned
  // unchanged.
  EXPECT_EQ(plug.UnserializeState(&chunk, 5), 5);
  EXPECT_TRUE(plug.SerializeState(&chunk));
  EXPECT_EQ(chunk.Size(), 0);
  unsigned char any[8] = {};
  EXPECT_TRUE(plug.CompareState(any, 0)) << "no parameters always compare equal";
}

TEST(SerializedState, RestoreFlagFilterLeavesUnflaggedParametersButStillSweepsThem) {
  TestPlug plug;
  plug.SetDistinctValues(0.2);
  ByteChunk chunk;
  plug.SerializeState(&chunk);
  const std::vector<double> stored = plug.Values();

  // Stored and current values differ, so each parameter shows whether it was restored or skipped.
  plug.SetDistinctValues(0.7);
  const std::vector<double> current = plug.Values();
  plug.mChanges.clear();
  // The last argument turns the filter on: only parameters with mRestoreFromPreset set take their
  // stored value. The position still advances over all 29, or the values behind a skipped one
  // would land in the wrong parameter.
  EXPECT_EQ(plug.UnserializeState_New(&chunk, 0, true), 232);
  for (int i = 0; i < kParams; ++i) {
    EXPECT_EQ(plug.Value(i), plug.GetParam(i)->mRestoreFromPreset ? stored[i] : current[i]) << "parameter " << i;
  }
  EXPECT_EQ(plug.mChanges, AllIndices()) << "the sweep covers the skipped parameters too";
}

TEST(CompareState, EqualWithinSinglePrecisionTolerance) {
  TestPlug plug;
  plug.SetDistinctValues(0.4);
  std::vector<double> stored = plug.Values();
  stored[7] += 5e-6;
  // The lead is given in bytes but startPos counts doubles, so 16 bytes here match a start of 2
  // below.
  ByteChunk chunk = ChunkOf(stored, 16);  // two doubles ahead of the state
  EXPECT_TRUE(plug.CompareState(chunk.GetBytes(), 2)) << "startPos counts doubles, and 5e-6 is within 1e-5";
  EXPECT_FALSE(plug.CompareState(chunk.GetBytes(), 0)) << "read from the wrong place";

  for (double bad : {2e-5, kNaN, kInf}) {
    std::vector<double> other = plug.Values();
    // 2e-5 is added to the parameter's value as an offset just beyond the tolerance, while NaN and
    // infinity replace the value outright.
    other[7] = bad == 2e-5 ? other[7] + bad : bad;
    ByteChunk c = ChunkOf(other);
    EXPECT_FALSE(plug.CompareState(c.GetBytes(), 0)) << "a stored " << bad << " is a different state";
  }
  // 1e300 is far above the largest float, about 3.4e38, so a comparison in single precision meets
  // infinity here and must still report a difference.
  ByteChunk huge = ChunkOf(std::vector<double>(kParams, 1e300));
  EXPECT_FALSE(plug.CompareState(huge.GetBytes(), 0));
  EXPECT_FALSE(plug.CompareState(nullptr, 0));
  EXPECT_FALSE(plug.CompareState(chunk.GetBytes(), -1));
}

TEST(PresetMakers, NamedParamsFillTheFirstFreeSlotAndKeepCurrentValues) {
  TestPlug plug(3);
  plug.SetDistinctValues(0.5);
  const std::vector<double> current = plug.Values();
  // Marking slot 0 as taken is enough for the search to pass over it and use slot 1.
  plug.Preset(0)->mInitialized = true;

  // The count 3 announces the pairs (2, 1), (6, -3.5) and (6, 12.25). Parameter 2 gets an int
  // literal and parameter 6 doubles, matching their kinds.
  plug.MakePresetFromNamedParams("Warm", 3, 2, 1, 6, -3.5, 6, 12.25);
  IPreset* made = plug.Preset(1);
  ASSERT_TRUE(made->mInitialized);
  EXPECT_STREQ(made->mName, "Warm");
  ASSERT_EQ(made->mChunk.Size(), 232);
  std::vector<double> expected = current;
  expected[2] = 1.0;
  expected[6] = 12.25;  // the later pair for the same index wins
  EXPECT_EQ(Bytes(made->mChunk), Bytes(ChunkOf(expected)));
  EXPECT_EQ(plug.Values(), current) << "making a preset changes no parameter";
  EXPECT_TRUE(plug.mChanges.empty());

  plug.MakePresetFromNamedParams("Keep", 1, 6, PRESET_KEEP_CURRENT_VALUE);
  EXPECT_EQ(Bytes(plug.Preset(2)->mChunk), Bytes(ChunkOf(current))) << "the marker takes the current value";

  // Slot 0 was marked as taken and slots 1 and 2 are filled by now, so the list is full.
  plug.MakePresetFromNamedParams("Full", 1, 6, 1.0);
  EXPECT_STREQ(plug.GetPresetName(0), "empty 0") << "no free slot: nothing is made";
  EXPECT_STREQ(plug.GetPresetName(2), "Keep");
}

TEST(PresetMakers, MakePresetReadsEachValueWithItsParameterKind) {
  TestPlug plug(1);
  // ints for the bool, enum and int parameters (1-5, 8, 9, 11, 18), doubles for the rest.
  plug.MakePreset("All", 2.0, 1, 1, 1, 0, 3, -1.5, 2.5, 2, 1000, 3.5, 4, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 5, -2.0, -3.0,
                  -4.0, 0.7, 0.8, 0.9, 1.1, 1.2, 1.3, 1.4);
  // The int arguments turn up as doubles too: the chunk has one format for all kinds of parameter.
  const std::vector<double> expected = {2.0, 1.0, 1.0, 1.0, 0.0,  3.0,  -1.5, 2.5, 2.0, 1000.0, 3.5, 4.0, 0.1, 0.2, 0.3,
                                        0.4, 0.5, 0.6, 5.0, -2.0, -3.0, -4.0, 0.7, 0.8, 0.9,    1.1, 1.2, 1.3, 1.4};
  ASSERT_TRUE(plug.Preset(0)->mInitialized);
  EXPECT_EQ(Bytes(plug.Preset(0)->mChunk), Bytes(ChunkOf(expected)));
}

TEST(PresetMakers, TargetsOutsideTheListOrUnknownParametersMakeNothing) {
  TestPlug plug(2);
  Snapshot before(plug);
  // With two slots the valid indices are 0 and 1, so 2 is the first one outside.
  plug.InitPresetFromNamedParams(2, "Out", 0);
  plug.InitPresetFromNamedParams(-1, "Out", 0);
  plug.InitPresetFromNamedParams1(nullptr, "Null", 0);
  // The pair for parameter 6 is valid and comes first, so a maker that stopped only at the bad
  // index 29 would leave a half-made preset behind. Valid indices run from 0 to 28.
  plug.MakePresetFromNamedParams("Bad", 2, 6, 1.0, 29, 1.0);  // 29 is no parameter: refused whole
  EXPECT_TRUE(Snapshot(plug) == before);

  // The pointer form also fills a preset that belongs to no list; the default preset is made this
  // way.
  IPreset outside;
  const std::string longName(300, 'x');
  plug.InitPresetFromNamedParams1(&outside, longName.c_str(), 0);
  EXPECT_TRUE(outside.mInitialized);
  EXPECT_EQ(std::string(outside.mName), longName.substr(0, 255)) << "names are cut to the slot's 255 characters";
  EXPECT_EQ(outside.mChunk.Size(), 232);
}

class PresetSlots : public ::testing::Test {
 protected:
  void SetUp() override {
    // A pair count of 0 stores the whole current state, so "First" holds the 0.25 values and
    // "Second" the 0.75 values. Slots 2 to 4 stay empty for the tests that need a free one.
    plug.SetDistinctValues(0.25);
    plug.MakePresetFromNamedParams("First", 0);
    plug.SetDistinctValues(0.75);
    plug.MakePresetFromNamedParams("Second", 0);
    plug.mChanges.clear();
  }
  TestPlug plug{5};
};

TEST_F(PresetSlots, RestoreAllOrOnlyFlaggedParameters) {
  plug.SetDistinctValues(0.5);
  const std::vector<double> current = plug.Values();
  ASSERT_TRUE(plug.RestorePreset(0, true));
  const std::vector<double> flagged = plug.Values();
  // Back to the same starting values, so the two restores differ in nothing but the flag.
  plug.SetDistinctValues(0.5);
  ASSERT_TRUE(plug.RestorePreset(0, false));
  const std::vector<double> all = plug.Values();

  // A second plug-in given the same fraction has the values "First" was made from, without going
  // through a chunk.
  TestPlug reference;
  reference.SetDistinctValues(0.25);
  for (int i = 0; i < kParams; ++i) {
    EXPECT_EQ(all[i], reference.Value(i)) << "a full restore sets parameter " << i;
    EXPECT_EQ(flagged[i], plug.GetParam(i)->mRestoreFromPreset ? reference.Value(i) : current[i])
        << "a flagged restore differs only in unflagged parameter " << i;
  }
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 0);
  EXPECT_EQ(plug.mPresetsChanged, 2);
  // Two restores with 29 changes each make 58. SetDistinctValues adds none, although it ran
  // between them.
  EXPECT_EQ(plug.mChanges.size(), 2u * kParams);
}

TEST_F(PresetSlots, RestoringAnEmptySlotMakesItAUserPresetOfTheCurrentState) {
  CopyBounded(plug.Preset(0)->mName, "my user preset", MAX_PRESET_NAME_LEN);
  CopyBounded(plug.Preset(1)->mName, "user preset 1", MAX_PRESET_NAME_LEN);
  plug.SetDistinctValues(0.9);
  // Copying fills slot 3's chunk with the 0.75 state but leaves the slot uninitialised.
  // SerializeState appends, so the restore has to empty the chunk first, or it would hold 464
  // bytes instead of 232.
  plug.CopyPreset(1, 3, false);  // an empty slot that was given a chunk keeps no stale data

  ASSERT_TRUE(plug.RestorePreset(3, true));
  IPreset* slot = plug.Preset(3);
  EXPECT_TRUE(slot->mInitialized);
  EXPECT_STREQ(slot->mName, "user preset 3");
  ByteChunk now;
  plug.SerializeState(&now);
  EXPECT_EQ(Bytes(slot->mChunk), Bytes(now)) << "the slot holds exactly the state of that moment";
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 3);
  EXPECT_TRUE(plug.mChanges.empty()) << "no parameter changed, so none is reported";
}

TEST_F(PresetSlots, RefusedRestoresChangeNothing) {
  plug.SetCurrentPresetIdx(1);
  plug.Preset(0)->mChunk.Resize(100);  // a damaged preset: 12 whole entries
  Snapshot before(plug);
  EXPECT_FALSE(plug.RestorePreset(0, false));
  EXPECT_FALSE(plug.RestorePreset(0, true));
  // Slots run from 0 to 4, so 5 and -1 lie just outside on either side.
  EXPECT_FALSE(plug.RestorePreset(5, false));
  EXPECT_FALSE(plug.RestorePreset(-1, false));
  EXPECT_TRUE(Snapshot(plug) == before);
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 1);
}

TEST_F(PresetSlots, CopyRenameNameLookupPruneAndClear) {
  // The arguments are source, target and whether to take the name along. An empty source chunk
  // empties the target's as well.
  plug.CopyPreset(3, 0, true);  // slot 3 is empty but named "empty 3"
  EXPECT_STREQ(plug.GetPresetName(0), "empty 3");
  EXPECT_EQ(plug.Preset(0)->mChunk.Size(), 0);
  EXPECT_TRUE(plug.Preset(0)->mInitialized) << "copying keeps the initialised flag";

  // Slot 0 first gets "Second" and a full chunk again, so that the copy from the nameless slot 3
  // has both a name to spare and a chunk to replace.
  plug.Preset(3)->mName[0] = '\0';
  plug.CopyPreset(1, 0, true);
  plug.CopyPreset(3, 0, true);
  EXPECT_STREQ(plug.GetPresetName(0), "Second") << "an empty source name leaves the name";
  EXPECT_EQ(Bytes(plug.Preset(0)->mChunk).size(), 0u) << "but the chunk is copied";

  Snapshot before(plug);
  // A target outside the list, a source outside it and a slot copied onto itself all leave
  // everything as it was.
  plug.CopyPreset(1, 9, true);
  plug.CopyPreset(-1, 0, true);
  plug.CopyPreset(1, 1, true);
  EXPECT_TRUE(Snapshot(plug) == before);

  EXPECT_STREQ(plug.GetPresetName(5), "");
  EXPECT_STREQ(plug.GetPresetName(-1), "");

  plug.SetCurrentPresetIdx(1);
  plug.SetDistinctValues(0.1);
  // Stores the current parameter values in the current slot, which is slot 1 here.
  plug.ModifyCurrentPreset("");
  EXPECT_STREQ(plug.GetPresetName(1), "Second") << "an empty name keeps the slot's name";
  ByteChunk now;
  plug.SerializeState(&now);
  EXPECT_EQ(Bytes(plug.Preset(1)->mChunk), Bytes(now));
  plug.ModifyPreset(1, std::string(400, 'n').c_str());
  EXPECT_EQ(std::strlen(plug.GetPresetName(1)), 255u);
  plug.SetCurrentPresetIdx(7);
  // Taken after the index was set to 7, outside the five slots, so the comparison covers
  // ModifyCurrentPreset alone.
  Snapshot outside(plug);
  plug.ModifyCurrentPreset("Nowhere");
  EXPECT_TRUE(Snapshot(plug) == outside);

  // The flag alone decides what pruning keeps. With slots 0 and 1 set before, three remain and 3
  // and 4 go.
  plug.Preset(2)->mInitialized = true;
  plug.PruneUninitializedPresets();
  ASSERT_EQ(plug.GetNPresets(), 3);
  EXPECT_EQ(std::string(plug.GetPresetName(2)), "empty 2") << "pruning keeps the order of the others";

  plug.ClearPresets();
  // Clearing brings back the five slots of the start, although pruning had left three.
  ASSERT_EQ(plug.GetNPresets(), 5);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(std::string(plug.GetPresetName(i)), "empty " + std::to_string(i));
    EXPECT_FALSE(plug.Preset(i)->mInitialized);
    EXPECT_EQ(plug.Preset(i)->mChunk.Size(), 0);
  }
}
