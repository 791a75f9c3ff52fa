// .fxp parameter files: the bytes written, reading them back into the parameters or a new
// slot, and the files that must be refused.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <future>
#include <limits>
#include <thread>

#include "preset_plug.h"

using namespace presets_test;

namespace {

// Narrowed to float as in a file, so the results can be compared with written bytes or fed to
// MakeFXP.
std::vector<float> NormalizedValues(TestPlug& plug) {
  std::vector<float> v;
  for (int i = 0; i < plug.GetNParams(); ++i) v.push_back(static_cast<float>(plug.GetParam(i)->GetNormalized()));
  return v;
}

// Get returns the position after the double it read, or a negative one when it cannot read, which
// ends the loop; 232 bytes give 29 values.
std::vector<double> ChunkValues(const ByteChunk& chunk) {
  std::vector<double> v;
  for (int pos = 0; pos >= 0 && pos < chunk.Size();) {
    double d;
    pos = chunk.Get(&d, pos);
    if (pos >= 0) v.push_back(d);
  }
  return v;
}

// Values that went through a file: integral kinds come back exactly, doubles within the
// precision of a 32-bit float over their range.
void ExpectNearValues(const std::vector<double>& got, const std::vector<double>& want, const char* what) {
  // Sizes are asserted first so the loop cannot index past want. Over the 120-wide ranges float
  // rounding costs under 1e-5, so 1e-4 leaves room.
  ASSERT_EQ(got.size(), want.size()) << what;
  for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], want[i], 1e-4) << what << ", parameter " << i;
}

// Each test gets its own fixture, hence a fresh folder and plug-in. The folder is declared first
// so that it exists before the plug-in's constructor runs and outlives the plug-in.
class FXPFiles : public ::testing::Test {
 protected:
  std::string File(const std::string& name) { return folder.Path() + "/" + name; }
  TempFolder folder;
  TestPlug plug;
};

}  // namespace

TEST_F(FXPFiles, WriterLaysOutHeaderNameAndBigEndianFloats) {
  plug.SetDistinctValues(0.3);
  // These three normalize to 0, 1 and 0.5, which have exact float patterns for the checks at the
  // end.
  plug.SetValue(6, -60.0);  // at its minimum
  plug.SetValue(7, 60.0);   // at its maximum
  plug.SetValue(10, 0.0);   // halfway
  CopyBounded(plug.Preset(0)->mName, "My Preset", MAX_PRESET_NAME_LEN);
  WDL_String path(File("out.fxp").c_str());
  ASSERT_TRUE(plug.SaveProgramAsFXP(&path));

  const std::vector<unsigned char> bytes = ReadFile(path.Get());
  ASSERT_EQ(bytes.size(), 172u) << "56 header bytes and 29 floats";
  // Read as big-endian fields: 1 for the version, the id, 0x04B0 = 1200 for the plug-in version
  // and 0x1D = 29 for the count. The byte size stays zero.
  std::vector<unsigned char> expected = {'C', 'c',  'n', 'K', 0,   0,   0,   0,   'F', 'x',  'C',  'k', 0,
                                         0,   0,    1,   'Q', 'V', '1', '7', 0,   0,   0x04, 0xB0, 0,   0,
                                         0,   0x1D, 'M', 'y', ' ', 'P', 'r', 'e', 's', 'e',  't'};
  // 28 header bytes and the 9 of the name make 37; zeros fill up to 56, where the floats start.
  expected.resize(56, 0);
  for (float v : NormalizedValues(plug)) PutBEFloat(&expected, v);
  EXPECT_EQ(bytes, expected);

  auto at = [&](int i) { return std::vector<unsigned char>(bytes.begin() + 56 + 4 * i, bytes.begin() + 60 + 4 * i); };
  // Literal patterns catch an error that GetNormalized would put into both the file and expected.
  EXPECT_EQ(at(6), (std::vector<unsigned char>{0, 0, 0, 0})) << "a parameter at its minimum";
  EXPECT_EQ(at(7), (std::vector<unsigned char>{0x3F, 0x80, 0, 0})) << "a parameter at its maximum";
  EXPECT_EQ(at(10), (std::vector<unsigned char>{0x3F, 0, 0, 0})) << "a parameter halfway";
}

TEST_F(FXPFiles, ProgramNameIsCutTo27BytesAndEmptyWithoutACurrentSlot) {
  // clang-format off
  struct Case {
    const char* name;
    int current;
    std::string stored;
  } cases[] = {
      {"abcdefghijklmnopqrstuvwxyz0123", 0, "abcdefghijklmnopqrstuvwxyz0"},
      {"Warm", 0, "Warm"},
      {"Ignored", 9, ""},
      {"Ignored", -1, ""},
  };
  // clang-format on
  for (const Case& c : cases) {
    // Slot 0 is named even when it is not current, so a writer falling back to it would store
    // "Ignored".
    CopyBounded(plug.Preset(0)->mName, c.name, MAX_PRESET_NAME_LEN);
    // The plug-in has slots 0 to 3, so 9 and -1 select none.
    plug.SetCurrentPresetIdx(c.current);
    WDL_String path(File("name.fxp").c_str());
    ASSERT_TRUE(plug.SaveProgramAsFXP(&path));
    std::vector<unsigned char> bytes = ReadFile(path.Get());
    ASSERT_EQ(bytes.size(), 172u);
    // The name field is bytes 28 to 55. The 30-character name keeps 27, and the comparison over 28
    // bytes also requires the closing zero.
    std::vector<unsigned char> name(bytes.begin() + 28, bytes.begin() + 56);
    std::vector<unsigned char> want(c.stored.begin(), c.stored.end());
    want.resize(28, 0);
    EXPECT_EQ(name, want) << c.name << " with current slot " << c.current;
  }
}

TEST_F(FXPFiles, WriterRefusesAnEmptyPathOrAFolderItCannotWriteTo) {
  WDL_String empty;
  EXPECT_FALSE(plug.SaveProgramAsFXP(&empty));
  EXPECT_FALSE(plug.SaveProgramAsFXP(nullptr));
  WDL_String missing(File("no/such/folder/x.fxp").c_str());
  EXPECT_FALSE(plug.SaveProgramAsFXPName(&missing, "x"));
  // The writer must not create missing folders on the way to its failure.
  EXPECT_FALSE(std::filesystem::exists(File("no")));
}

TEST_F(FXPFiles, LoadingReplacesTheCurrentSlotAndRestoresItWithOneSweep) {
  plug.SetDistinctValues(0.3);
  const std::vector<double> saved = plug.Values();
  WDL_String path(File("p.fxp").c_str());
  ASSERT_TRUE(plug.SaveProgramAsFXPName(&path, "Stored"));

  // Slot 2 is still empty and the values below differ from the saved ones, so a load that did
  // nothing would show.
  plug.SetCurrentPresetIdx(2);
  plug.SetDistinctValues(0.8);
  plug.mChanges.clear();
  const std::vector<double> unchanged = plug.Values();
  WDL_TypedBuf<double> values;
  // ReadFXP runs after mChanges is cleared, so the single sweep checked below also proves that it
  // sent none.
  ASSERT_TRUE(plug.ReadFXP(&path, &values, nullptr));
  EXPECT_EQ(plug.Values(), unchanged) << "the check reads the file and changes nothing";
  ASSERT_TRUE(plug.LoadProgramFromFXP(&path, false));
  ExpectNearValues(plug.Values(), saved, "after loading");
  EXPECT_STREQ(plug.GetPresetName(2), "Stored") << "an empty slot takes the file's name, not a user-preset name";
  EXPECT_TRUE(plug.Preset(2)->mInitialized) << "the slot holds the file's state now";
  // The slot is compared with the live values, not with saved: state and parameters must agree
  // after the load.
  ExpectNearValues(ChunkValues(plug.Preset(2)->mChunk), plug.Values(), "the current slot's state");
  EXPECT_EQ(plug.mChanges, AllIndices());
  EXPECT_EQ(plug.mProgramChanges, 1);
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 2);

  // By now slot 2 is called "Stored", so a load that copied the empty name would erase it.
  ASSERT_TRUE(plug.SaveProgramAsFXPName(&path, ""));
  ASSERT_TRUE(plug.LoadProgramFromFXP(&path, false));
  EXPECT_STREQ(plug.GetPresetName(2), "Stored") << "an empty stored name keeps the slot's name";
}

TEST_F(FXPFiles, ApplyOnlyLeavesTheSlotsAlone) {
  plug.SetDistinctValues(0.3);
  const std::vector<double> saved = plug.Values();
  WDL_String path(File("p.fxp").c_str());
  ASSERT_TRUE(plug.SaveProgramAsFXPName(&path, "Stored"));
  plug.SetDistinctValues(0.8);
  Snapshot before(plug);
  plug.mChanges.clear();
  ASSERT_TRUE(plug.LoadProgramFromFXP(&path, true));
  ExpectNearValues(plug.Values(), saved, "after applying");
  // Snapshots cannot be compared whole here, since the values and the sweep do change; only names
  // and chunks must stay.
  Snapshot after(plug);
  EXPECT_EQ(after.names, before.names);
  EXPECT_EQ(after.chunks, before.chunks);
  EXPECT_EQ(plug.mChanges, AllIndices());
  EXPECT_EQ(plug.mProgramChanges, 1);
}

// The product must never keep stale settings while the load reports success.
TEST_F(FXPFiles, LoadingWithoutACurrentSlotStillSweeps) {
  plug.SetDistinctValues(0.3);
  const std::vector<double> saved = plug.Values();
  WDL_String path(File("p.fxp").c_str());
  ASSERT_TRUE(plug.SaveProgramAsFXPName(&path, "Stored"));
  plug.SetDistinctValues(0.8);
  // With four slots, 7 names none, so the load has no slot to fill, yet the parameters must still
  // follow the file.
  plug.SetCurrentPresetIdx(7);
  Snapshot before(plug);
  plug.mChanges.clear();
  ASSERT_TRUE(plug.LoadProgramFromFXP(&path, false));
  ExpectNearValues(plug.Values(), saved, "after loading");
  EXPECT_EQ(plug.mChanges, AllIndices()) << "the new values reach the product";
  EXPECT_EQ(Snapshot(plug).chunks, before.chunks);
  EXPECT_EQ(Snapshot(plug).names, before.names);
  EXPECT_EQ(plug.mProgramChanges, 1);
}

// Readers look at neither the byte size nor the plug-in version; a stored program name may
// fill all of its 28 bytes.
TEST_F(FXPFiles, ByteSizeAndVersionAreNotReadAndANameMayFillItsField) {
  plug.SetDistinctValues(0.3);
  const std::vector<double> saved = plug.Values();
  std::vector<unsigned char> bytes = MakeFXP(NormalizedValues(plug));
  const unsigned char size[4] = {0x12, 0x34, 0x56, 0x78};
  const unsigned char version[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  std::memcpy(bytes.data() + 4, size, 4);
  std::memcpy(bytes.data() + 20, version, 4);
  // Fills bytes 28 to 55 completely, so the reader has to stop at the field's end, or the first
  // float would run into the name.
  std::memcpy(bytes.data() + 28, "abcdefghijklmnopqrstuvwxyz01", 28);
  WriteFile(File("odd.fxp"), bytes);
  WDL_String path(File("odd.fxp").c_str());

  plug.SetDistinctValues(0.8);
  ASSERT_TRUE(plug.LoadProgramFromFXP(&path, false)) << "any byte size and version are taken";
  ExpectNearValues(plug.Values(), saved, "after loading");
  EXPECT_STREQ(plug.GetPresetName(plug.GetCurrentPresetIdx()), "abcdefghijklmnopqrstuvwxyz01")
      << "a name without a zero byte is its 28 bytes";
  const int nPresets = plug.GetNPresets();
  ASSERT_TRUE(plug.LoadProgramFromFXPtoPreset(&path));
  EXPECT_EQ(plug.GetNPresets(), nPresets + 1);
}

TEST_F(FXPFiles, NonFiniteAndOutOfRangeFloatsAreClamped) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> values(kParams, 0.5f);
  values[6] = nan;
  values[7] = inf;
  values[10] = -inf;
  values[9] = 2.0f;
  values[2] = -1.0f;
  // Index 0 runs from 1 to 3, so a NaN must give 1.0 and not zero.
  values[0] = nan;
  WriteFile(File("odd.fxp"), MakeFXP(values));
  WDL_String path(File("odd.fxp").c_str());
  // Normalized values belong between 0 and 1, so 2.0 on index 9 ends at its maximum of 10000 and
  // -1.0 on index 2 at 0.
  ASSERT_TRUE(plug.LoadProgramFromFXP(&path, true));
  EXPECT_EQ(plug.Value(6), -60.0) << "NaN takes the minimum";
  EXPECT_EQ(plug.Value(7), 60.0);
  EXPECT_EQ(plug.Value(10), -60.0);
  EXPECT_EQ(plug.Value(9), 10000.0);
  EXPECT_EQ(plug.Value(2), 0.0);
  EXPECT_EQ(plug.Value(0), 1.0);
  for (int i = 0; i < kParams; ++i) EXPECT_FALSE(std::isnan(plug.Value(i))) << "parameter " << i;
}

TEST_F(FXPFiles, DamagedFilesAreRefusedByBothReadersWithNothingChanged) {
  using Damage = std::function<void(std::vector<unsigned char>*)>;
  // Captures by value, because the returned function runs long after at and value are gone. Header
  // fields are big-endian, so offsets 15, 19 and 27 hit the last byte of version, id and count.
  auto poke = [](size_t at, unsigned char value) {
    return Damage([=](std::vector<unsigned char>* f) { (*f)[at] = value; });
  };
  // Whole, a file is 172 bytes; cutting to 168 leaves 28 floats, and 171 splits the last one.
  auto cut = [](size_t size) { return Damage([=](std::vector<unsigned char>* f) { f->resize(size); }); };
  // clang-format off
  struct Case {
    const char* what;
    Damage damage;
  } cases[] = {
      {"empty file", cut(0)},
      {"27 bytes", cut(27)},
      {"28 bytes", cut(28)},
      {"header only", cut(56)},
      {"one float short", cut(168)},
      {"one byte short", cut(171)},
      {"wrong magic", poke(0, 'X')},
      {"version 2", poke(15, 2)},
      {"another plug-in", poke(19, '8')},
      {"28 parameters", poke(27, 28)},
      {"30 parameters", poke(27, 30)},
      {"chunk form FPCh", [](std::vector<unsigned char>* f) { std::memcpy(f->data() + 8, "FPCh", 4); }},
  };
  // clang-format on
  plug.SetDistinctValues(0.3);
  // Taken before the values move to seed 0.8, so a bad file that slipped through would alter the
  // parameters.
  const std::vector<unsigned char> good = MakeFXP(NormalizedValues(plug), "Good");
  plug.SetDistinctValues(0.8);
  plug.MakePresetFromNamedParams("Factory", 0);
  const int nPresets = plug.GetNPresets();
  for (const Case& c : cases) {
    std::vector<unsigned char> bytes = good;
    c.damage(&bytes);
    WriteFile(File("bad.fxp"), bytes);
    WDL_String path(File("bad.fxp").c_str());
    // One snapshot covers all four calls, so a change made by any of them is caught at the
    // comparison.
    Snapshot before(plug);
    WDL_TypedBuf<double> values;
    EXPECT_FALSE(plug.ReadFXP(&path, &values, nullptr)) << c.what;
    EXPECT_FALSE(plug.LoadProgramFromFXP(&path, false)) << c.what;
    EXPECT_FALSE(plug.LoadProgramFromFXP(&path, true)) << c.what;
    EXPECT_FALSE(plug.LoadProgramFromFXPtoPreset(&path)) << c.what;
    EXPECT_TRUE(Snapshot(plug) == before) << c.what << " changed the plug-in";
    EXPECT_EQ(plug.GetNPresets(), nPresets) << c.what;
  }

  // On POSIX a folder can be opened read-only, so a successful open does not yet prove a readable
  // file.
  std::filesystem::create_directory(File("folder.fxp"));
  const std::string unreadable[] = {File("missing.fxp"), File("folder.fxp"), ""};
  for (const std::string& p : unreadable) {
    WDL_String path(p.c_str());
    Snapshot before(plug);
    EXPECT_FALSE(plug.LoadProgramFromFXP(&path, false)) << "'" << p << "'";
    EXPECT_FALSE(plug.LoadProgramFromFXPtoPreset(&path)) << "'" << p << "'";
    EXPECT_TRUE(Snapshot(plug) == before) << "'" << p << "'";
  }
  EXPECT_FALSE(plug.LoadProgramFromFXP(nullptr, false));
  EXPECT_FALSE(plug.LoadProgramFromFXPtoPreset(nullptr));

  // Counter-check: without it, a fault in good itself could explain every refusal above.
  WriteFile(File("good.fxp"), good);
  WDL_String path(File("good.fxp").c_str());
  EXPECT_TRUE(plug.LoadProgramFromFXP(&path, true)) << "the undamaged file is taken";
}

TEST_F(FXPFiles, AppendingAFileAddsANamedSlotAndLeavesTheParameters) {
  plug.SetDistinctValues(0.3);
  const std::vector<double> inFile = plug.Values();
  std::filesystem::create_directory(File("d.x"));
  WDL_String path(File("d.x/Warm.Room.fxp").c_str());
  ASSERT_TRUE(plug.SaveProgramAsFXPName(&path, "Stored name"));

  plug.SetDistinctValues(0.8);
  plug.SetCurrentPresetIdx(1);
  const std::vector<double> before = plug.Values();
  plug.mChanges.clear();
  ASSERT_TRUE(plug.LoadProgramFromFXPtoPreset(&path));
  ASSERT_EQ(plug.GetNPresets(), 5);
  IPreset* slot = plug.Preset(4);
  EXPECT_STREQ(slot->mName, "Warm.Room") << "named after the file, not the stored name";
  EXPECT_TRUE(slot->mInitialized);
  ExpectNearValues(ChunkValues(slot->mChunk), inFile, "the appended slot's state");
  // Compared exactly, not within a tolerance: the live doubles must not take the detour through
  // the file's floats.
  EXPECT_EQ(plug.Values(), before) << "the parameters are put back exactly";
  EXPECT_EQ(plug.mChanges, AllIndices()) << "one sweep for the parked state";
  EXPECT_EQ(plug.GetCurrentPresetIdx(), 1);
  EXPECT_EQ(plug.mProgramChanges, 0) << "the host is not told";
}

TEST_F(FXPFiles, AppendedSlotNamesDropFoldersAndTheLastExtension) {
  struct Case {
    const char* file;
    const char* slot;
  } cases[] = {
      {"Warm.Room.fxp", "Warm.Room"},
      {"old.fxp.bak", "old.fxp"},
      {"plain", "plain"},
      {"a\\b.fxp", "b"},
  };
  const std::vector<unsigned char> good = MakeFXP(NormalizedValues(plug));
  for (const Case& c : cases) {
    // On POSIX a backslash is an ordinary character, so the fourth name makes one file, yet the
    // loader cuts at it as at a slash.
    WriteFile(File(c.file), good);
    WDL_String path(File(c.file).c_str());
    ASSERT_TRUE(plug.LoadProgramFromFXPtoPreset(&path)) << c.file;
    EXPECT_STREQ(plug.GetPresetName(plug.GetNPresets() - 1), c.slot) << c.file;
  }
}

// A file longer than its parameters need is read as far as they go; what follows is ignored.
TEST_F(FXPFiles, BytesAfterTheParametersAreIgnoredByBothReaders) {
  plug.SetDistinctValues(0.3);
  const std::vector<double> inFile = plug.Values();
  const std::vector<unsigned char> good = MakeFXP(NormalizedValues(plug), "Long");
  using Tail = std::function<void(std::vector<unsigned char>*)>;
  // clang-format off
  const struct {
    const char* what;
    Tail tail;
  } cases[] = {
      {"one byte too many", [](std::vector<unsigned char>* f) { f->push_back(0); }},
      {"twice as long", [](std::vector<unsigned char>* f) { f->insert(f->end(), f->begin(), f->end()); }},
      {"a megabyte of 0xFF after it", [](std::vector<unsigned char>* f) { f->resize(f->size() + (1 << 20), 0xFF); }},
  };
  // clang-format on
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<unsigned char> bytes = good;
    c.tail(&bytes);
    WriteFile(File("long.fxp"), bytes);
    WDL_String path(File("long.fxp").c_str());
    // Resets the parameters in each case, so values left by the previous one cannot satisfy the
    // check.
    plug.SetDistinctValues(0.8);
    ASSERT_TRUE(plug.LoadProgramFromFXP(&path, false));
    ExpectNearValues(plug.Values(), inFile, "after loading");
    EXPECT_STREQ(plug.GetPresetName(plug.GetCurrentPresetIdx()), "Long");
    const int nPresets = plug.GetNPresets();
    ASSERT_TRUE(plug.LoadProgramFromFXPtoPreset(&path));
    ASSERT_EQ(plug.GetNPresets(), nPresets + 1);
    ExpectNearValues(ChunkValues(plug.Preset(nPresets)->mChunk), inFile, "the appended slot's state");
  }
}

// A preset path that is no regular file (a FIFO, a device, a link to one) is refused without
// blocking, by the readers and by the writer: a FIFO named "default.fxp" would otherwise hold
// up the plug-in's constructor, or "Save as Default" for ever. It is left as it was.
TEST_F(FXPFiles, PathsThatAreNoRegularFileAreRefusedWithoutBlocking) {
  const std::string fifo = File("pipe.fxp");
  // Nobody has the other end open, so a plain open of this pipe for reading or writing would wait.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  ASSERT_EQ(symlink(fifo.c_str(), File("link-to-pipe.fxp").c_str()), 0);
  ASSERT_EQ(symlink("/dev/null", File("device.fxp").c_str()), 0);
  using Loader = std::function<bool(WDL_String*)>;
  const Loader loaders[] = {
      [this](WDL_String* p) { return plug.LoadProgramFromFXP(p, false); },
      [this](WDL_String* p) { return plug.LoadProgramFromFXP(p, true); },
      [this](WDL_String* p) { return plug.LoadProgramFromFXPtoPreset(p); },
      [this](WDL_String* p) { return plug.SaveProgramAsFXPName(p, "Saved"); },
  };
  for (const char* name : {"pipe.fxp", "link-to-pipe.fxp", "device.fxp"}) {
    for (const Loader& load : loaders) {
      SCOPED_TRACE(name);
      Snapshot before(plug);
      WDL_String path(File(name).c_str());
      // Runs on its own thread so this one can measure the wait; path and load outlive it because
      // get() is called before they go out of scope.
      std::future<bool> loaded = std::async(std::launch::async, [&] { return load(&path); });
      // Only time tells a refusal from a wait for a peer that never comes; a refusal takes
      // microseconds, and no busy machine holds it up for seconds.
      const bool blocked = loaded.wait_for(std::chrono::seconds(5)) != std::future_status::ready;
      // Let a blocked reader or writer go: its peer comes and leaves at once.
      while (loaded.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
        // A write-only open frees a blocked reader, a read-only one a blocked writer. O_NONBLOCK
        // keeps this thread from waiting as well; opening for writing with no reader then fails,
        // hence the check of peer. The link leads to the same pipe, so opening fifo serves it too.
        for (int access : {O_WRONLY, O_RDONLY}) {
          const int peer = open(fifo.c_str(), access | O_NONBLOCK);
          std::this_thread::sleep_for(std::chrono::milliseconds(10));
          if (peer >= 0) close(peer);
        }
      }
      // Recorded before the release loop, which turns a hang into an ordinary failure instead of a
      // stuck test run.
      EXPECT_FALSE(blocked) << "the file operation waited for a peer";
      EXPECT_FALSE(loaded.get());
      EXPECT_TRUE(Snapshot(plug) == before);
      struct stat info;
      // lstat looks at the name itself, not at a link's target, so only pipe.fxp reports a FIFO.
      ASSERT_EQ(lstat(File(name).c_str(), &info), 0);
      EXPECT_EQ(S_ISFIFO(info.st_mode), std::string(name) == "pipe.fxp");
    }
  }
  struct stat info;
  // stat on the device shows that the attempts to save did not replace it with a regular file.
  ASSERT_EQ(stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

// The writer creates a missing file and replaces a longer one whole.
TEST_F(FXPFiles, WriterCreatesOrTruncatesARegularFile) {
  WDL_String path(File("w.fxp").c_str());
  ASSERT_TRUE(plug.SaveProgramAsFXPName(&path, "New"));
  const std::vector<unsigned char> written = ReadFile(File("w.fxp"));
  EXPECT_EQ(written.size(), static_cast<size_t>(56 + 4 * plug.GetNParams()));
  // 4096 bytes against 172, so a writer that did not truncate would leave 0xAB after its own data.
  WriteFile(File("w.fxp"), std::vector<unsigned char>(4096, 0xAB));
  ASSERT_TRUE(plug.SaveProgramAsFXPName(&path, "New"));
  EXPECT_EQ(ReadFile(File("w.fxp")), written) << "nothing of the longer file is left";
}

// The loaders change parameters and slots only under the plug-in mutex, which the audio thread
// holds while it writes the OUT parameters: while another thread holds it, nothing moves.
TEST_F(FXPFiles, LoadersWaitForThePlugInMutex) {
  plug.SetDistinctValues(0.3);
  WDL_String path(File("p.fxp").c_str());
  ASSERT_TRUE(plug.SaveProgramAsFXPName(&path, "Stored"));
  using Loader = std::function<bool()>;
  const Loader loaders[] = {
      [&] { return plug.LoadProgramFromFXP(&path, false); },
      [&] { return plug.LoadProgramFromFXP(&path, true); },
      [&] { return plug.LoadProgramFromFXPtoPreset(&path); },
  };
  for (const Loader& load : loaders) {
    // Moves the values away from the file's, since the first two loaders would otherwise have
    // nothing visible to change.
    plug.SetDistinctValues(0.8);
    Snapshot before(plug);
    plug.GetMutex()->Enter();
    // Needs a second thread: a WDL mutex can be entered again by its owner, so a loader called
    // here would not wait.
    std::future<bool> loaded = std::async(std::launch::async, load);
    // Gives the loader time to reach the lock; a slow start cannot make the check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // EXPECT, not ASSERT: returning here with the mutex held would leave the future's destructor
    // waiting for a loader that cannot finish.
    EXPECT_TRUE(Snapshot(plug) == before) << "the loader changed the plug-in while another thread held the lock";
    // Must come before get(), which waits for the loader.
    plug.GetMutex()->Leave();
    EXPECT_TRUE(loaded.get());
  }
}
