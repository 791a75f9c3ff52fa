// Truncated, corrupted and random preset files and state chunks: the readers either refuse
// them with nothing changed or take them with every parameter finite and inside its range.
#include <random>

#include "preset_plug.h"

using namespace presets_test;

namespace {

// Both bounds are tested positively because every such comparison with NaN is false, so a NaN
// fails here too. A failed ASSERT leaves this helper only; the calling test goes on.
void ExpectParametersInRange(TestPlug& plug, const char* what, int round) {
  for (int i = 0; i < plug.GetNParams(); ++i) {
    const IParam* p = plug.GetParam(i);
    ASSERT_TRUE(p->mValue >= p->mMin && p->mValue <= p->mMax)
        << what << " round " << round << ": parameter " << i << " = " << p->mValue;
  }
}

std::vector<unsigned char> RandomBytes(std::mt19937& rng, size_t n) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<unsigned char> out(n);
  for (unsigned char& b : out) b = static_cast<unsigned char>(byte(rng));
  return out;
}

}  // namespace

// One plug-in serves all rounds, so each file meets whatever state the last taken one left. The
// file kind turns with round % 4 and the loader with round % 3, so all 12 pairings come up, 125
// times each.
TEST(PresetFuzz, PresetFilesNeverCrashOrChangeAnythingWhenRefused) {
  TempFolder folder;
  const std::string file = folder.Path() + "/fuzz.fxp";
  std::mt19937 rng(20240611);
  TestPlug plug;
  plug.SetDistinctValues(0.35);
  std::vector<float> normal;
  for (int i = 0; i < kParams; ++i) normal.push_back(static_cast<float>(plug.GetParam(i)->GetNormalized()));
  const std::vector<unsigned char> valid = MakeFXP(normal, "Fuzz");

  int taken = 0;
  for (int round = 0; round < 1500; ++round) {
    std::vector<unsigned char> bytes;
    switch (round % 4) {
      case 0:  // a valid file cut anywhere
        // Both ends are inclusive: 0 gives an empty file, 172 the whole one, which may be taken.
        bytes.assign(valid.begin(), valid.begin() + std::uniform_int_distribution<size_t>(0, valid.size())(rng));
        break;
      case 1: {  // a valid file with a few random bytes changed, header included
        bytes = valid;
        // Changes may land on the same byte, keep its value or hit a field that is not read, so
        // such a file can still be taken.
        int flips = std::uniform_int_distribution<int>(1, 4)(rng);
        for (int k = 0; k < flips; ++k) {
          bytes[std::uniform_int_distribution<size_t>(0, bytes.size() - 1)(rng)] =
              static_cast<unsigned char>(std::uniform_int_distribution<int>(0, 255)(rng));
        }
        break;
      }
      case 2:  // a valid header with random payload, NaNs and infinities included
        bytes.assign(valid.begin(), valid.begin() + 56);
        {
          std::vector<unsigned char> payload = RandomBytes(rng, 4 * kParams);
          bytes.insert(bytes.end(), payload.begin(), payload.end());
        }
        break;
      default:  // noise of any length
        bytes = RandomBytes(rng, std::uniform_int_distribution<size_t>(0, 400)(rng));
        break;
    }
    WriteFile(file, bytes);
    WDL_String path(file.c_str());

    const int mode = round % 3;
    Snapshot before(plug);
    bool ok = mode == 0   ? plug.LoadProgramFromFXP(&path, false)
              : mode == 1 ? plug.LoadProgramFromFXP(&path, true)
                          : plug.LoadProgramFromFXPtoPreset(&path);
    if (ok) {
      ++taken;
      ASSERT_EQ(bytes.size(), valid.size()) << "round " << round << ": only whole files are taken";
      ExpectParametersInRange(plug, "file", round);
    } else {
      ASSERT_TRUE(Snapshot(plug) == before) << "round " << round << ": a refused file changed the plug-in";
    }
    // Every third round may append a slot; the limit keeps the snapshots small. Clearing comes
    // after the checks, so the next Snapshot starts from the result.
    if (plug.GetNPresets() > 40) plug.ClearPresets();
  }
  EXPECT_GT(taken, 0) << "the valid-header rounds must be taken";
}

TEST(PresetFuzz, StateChunksNeverCrashOrChangeAnythingWhenRefused) {
  std::mt19937 rng(7);
  TestPlug plug;
  plug.SetDistinctValues(0.35);
  for (int round = 0; round < 3000; ++round) {
    ByteChunk chunk;
    std::vector<unsigned char> bytes = RandomBytes(rng, std::uniform_int_distribution<size_t>(0, 300)(rng));
    chunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
    // A state needs 232 bytes (29 doubles), so starts run from negative through just fitting to
    // too late: with 300 bytes, 68 fits and 69 does not.
    const int start = std::uniform_int_distribution<int>(-16, 80)(rng);
    const bool flagged = round % 2 == 1;

    Snapshot before(plug);
    int pos = plug.UnserializeState_New(&chunk, start, flagged);
    if (pos < 0) {
      ASSERT_EQ(pos, -1);
      ASSERT_TRUE(Snapshot(plug) == before) << "round " << round << ": a refused state changed the plug-in";
    } else {
      // All 29 values are stepped over with flagged on or off, so start 10 ends at 242.
      ASSERT_EQ(pos, start + 8 * kParams) << "round " << round;
      ExpectParametersInRange(plug, "state", round);
      // CompareState receives a bare pointer without a length, so the size is checked here; its
      // result does not matter for random bytes.
      if (chunk.Size() >= 8 * kParams) plug.CompareState(chunk.GetBytes(), 0);
    }

    if (round % 50 == 0) {
      plug.Preset(0)->mInitialized = true;
      // PutBytes appends, so the old contents go first. The slot is planted before beforeRestore
      // is taken, or the planting itself would count as a change.
      plug.Preset(0)->mChunk.Resize(0);
      plug.Preset(0)->mChunk.PutBytes(bytes.data(), static_cast<int>(bytes.size()));
      Snapshot beforeRestore(plug);
      if (!plug.RestorePreset(0, flagged)) {
        ASSERT_TRUE(Snapshot(plug) == beforeRestore) << "round " << round;
      }
      ExpectParametersInRange(plug, "preset", round);
    }
  }
}
