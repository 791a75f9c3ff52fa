// The user folders, the scan of factory and user presets, and "default.fxp".
#include <dirent.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>

#include "IGraphicsHeadless.h"
#include "IGraphicsMac.h"
#include "preset_plug.h"

using namespace presets_test;

namespace {
// Listings then report no entry types, as some file systems leave them.
std::atomic<bool> gListingsWithoutTypes{false};
}  // namespace

// The C library's listing, with the entry types taken out on demand.
extern "C" int scandir(const char* dir, struct dirent*** list, int (*select)(const struct dirent*),
                       int (*compare)(const struct dirent**, const struct dirent**)) {
  using Scandir = int (*)(const char*, struct dirent***, int (*)(const struct dirent*),
                          int (*)(const struct dirent**, const struct dirent**));
  // RTLD_NEXT finds the next definition after this one in the search order, which is the C
  // library's. Calling scandir by name here would land in this function again and recurse without
  // end. The static keeps the address, so the lookup runs once.
  static const Scandir listing = reinterpret_cast<Scandir>(dlsym(RTLD_NEXT, "scandir"));
  const int n = listing(dir, list, select, compare);
  // The types go only after the real listing has returned, so a select callback still sees them
  // and just the caller's own checks meet DT_UNKNOWN. A failed listing gives n = -1; the loop then
  // does not run and the list pointer is not touched.
  if (gListingsWithoutTypes)
    for (int i = 0; i < n; ++i) (*list)[i]->d_type = DT_UNKNOWN;
  return n;
}

namespace {

// A product the way the meter is built: the plug-in base with the folders and the preset
// manager as further bases.
class TestProduct : public TestPlug, public IPlugPathes, public IPlugPresetmanager {
 public:
  // Three slots, as many as CreatePresets fills.
  TestProduct() : TestPlug(3) {}

  // Both bases have a member called mPlug, so each must be named with its class. MakePathes has to
  // run before the two Set calls, because it fills the folders that are copied into the preset
  // manager; without a user folder both copies are empty. Tests call this again after changing the
  // environment, and the paths then follow the new settings.
  void SetUpFolders() {
    IPlugPathes::mPlug = this;
    MakePathes();
    IPlugPresetmanager::mPlug = this;
    mUserPresetFolder.Set(mProductFolder.Get());
    mDefaultPresetFolder.Set(mRTASFolder.Get());
  }

  // Notes the busy flag on entry, so a test can tell a start-up scan from a rescan even if no
  // parameter changes. The arguments after the name are a count and that many index and value
  // pairs: here parameter 6 alone is set and the others keep their current values. The returned 3
  // must match the presets made, since the user presets follow after that many.
  int CreatePresets() override {
    mScanningSeen.push_back(mScanning);
    MakePresetFromNamedParams("F0", 1, 6, -10.0);
    MakePresetFromNamedParams("F1", 1, 6, -20.0);
    MakePresetFromNamedParams("F2", 1, 6, -30.0);
    return 3;
  }
  // A pair count of 0 stores the current value of every parameter under the given name.
  void InitDefaultPreset(IPreset* preset) override { InitPresetFromNamedParams1(preset, "Factory Default", 0); }
  void OnParamChange(int idx) override {
    // The base records the index in mChanges; the flag is added beside it, so a test can check
    // what mScanning was at each change.
    TestPlug::OnParamChange(idx);
    mScanningSeen.push_back(mScanning);
  }

  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < GetNPresets(); ++i) names.push_back(GetPresetName(i));
    return names;
  }

  std::vector<bool> mScanningSeen;
};

// Returns 0 if the path cannot be read. No file type matches 0, so IsFolder is false for a missing
// path without a separate check.
mode_t Mode(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return 0;
  return info.st_mode;
}

bool IsFolder(const std::string& path) { return S_ISDIR(Mode(path)); }

class UserFolders : public ::testing::Test {
 protected:
  // The closing slash matters: the tests compare these strings exactly and append file names
  // directly. Both paths assume the data home is the temporary folder, so tests that move it spell
  // out their own.
  std::string Product() { return folder.Path() + "/Vexlora3/"; }
  std::string RTAS() { return folder.Path() + "/Vexlora3/RTAS/"; }
  // A valid preset file of this plug-in whose parameter 6 holds the given value.
  void WritePreset(const std::string& path, double gain) {
    // A separate plug-in does the writing, so the product's values and recorded changes stay as
    // they were. The name stored inside is "in file" for each preset written here, which shows
    // that the names in a scanned list come from the file names.
    TestPlug writer;
    writer.SetValue(6, gain);
    WDL_String p(path.c_str());
    ASSERT_TRUE(writer.SaveProgramAsFXPName(&p, "in file"));
  }
  TempFolder folder;
  TestProduct product;
};

}  // namespace

TEST_F(UserFolders, ProductAndRTASFoldersAreMadeOwnerWritableWhateverTheUmask) {
  // With an empty mask the folder modes are exactly those the code asked for. A usual mask of 022
  // would turn a requested 0777 into 0755 and hide the difference.
  const mode_t oldMask = umask(0);
  product.SetUpFolders();
  // This one call restores the old mask and returns the one in force until now, which is 0 only if
  // the folder code put back whatever it changed.
  const mode_t maskAfter = umask(oldMask);
  EXPECT_EQ(maskAfter, 0u) << "the umask is left as it was";

  EXPECT_EQ(std::string(product.mProductFolder.Get()), Product());
  EXPECT_EQ(std::string(product.mRTASFolder.Get()), RTAS());
  ASSERT_TRUE(IsFolder(Product()));
  ASSERT_TRUE(IsFolder(RTAS()));
  // 07777 removes the file type bits and keeps the permissions together with the set-id and sticky
  // bits.
  EXPECT_EQ(Mode(Product()) & 07777, 0755u) << "no one else may write presets here";
  EXPECT_EQ(Mode(RTAS()) & 07777, 0755u);
  EXPECT_STREQ(product.mPluginPath.Get(), "") << "no editor engine, no bundle folder";

  product.AttachGraphics(new IGraphicsHeadless(&product, 616, 352, 30));
  product.SetUpFolders();
  EXPECT_STREQ(product.mPluginPath.Get(), "") << "the engine here knows no bundle and reports none";
  EXPECT_EQ(std::string(product.mProductFolder.Get()), Product()) << "existing folders are reused";
}

TEST_F(UserFolders, ApplicationSupportFolderFollowsTheDataHomeConvention) {
  setenv("XDG_DATA_HOME", (folder.Path() + "/").c_str(), 1);
  product.SetUpFolders();
  EXPECT_EQ(std::string(product.mProductFolder.Get()), Product()) << "a path ending in / gets no second /";

  const std::string share = folder.Path() + "/.local/share";
  std::filesystem::create_directories(share);
  setenv("HOME", folder.Path().c_str(), 1);
  for (const char* dataHome : {"", "relative/data"}) {
    setenv("XDG_DATA_HOME", dataHome, 1);
    // Text already in the string shows that the path replaces it and is not appended to it.
    WDL_String out("stale");
    IGraphicsMac::AppSupportPathStatic(&out);
    EXPECT_EQ(std::string(out.Get()), share) << "XDG_DATA_HOME='" << dataHome << "' falls back to ~/.local/share";
  }
  unsetenv("XDG_DATA_HOME");
  product.SetUpFolders();
  EXPECT_EQ(std::string(product.mRTASFolder.Get()), share + "/Vexlora3/RTAS/");
  EXPECT_TRUE(IsFolder(share + "/Vexlora3/RTAS"));
}

// A fresh account has no data-home folder yet: the lookup makes it, owner-only as the
// convention says, so the preset folders can be made in it and "Save as Default" works.
TEST_F(UserFolders, MissingApplicationSupportFolderIsMadeForTheOwnerAlone) {
  const mode_t oldMask = umask(0);
  // Not even the home folder exists, so three levels must be made. The umask is 0 here, so mode
  // 0700 on each can only come from the lookup itself.
  const std::string home = folder.Path() + "/fresh";
  setenv("HOME", home.c_str(), 1);
  unsetenv("XDG_DATA_HOME");
  WDL_String out;
  IGraphicsMac::AppSupportPathStatic(&out);
  umask(oldMask);
  EXPECT_EQ(std::string(out.Get()), home + "/.local/share");
  for (const std::string& made : {home, home + "/.local", home + "/.local/share"}) {
    EXPECT_TRUE(IsFolder(made)) << made;
    EXPECT_EQ(Mode(made) & 07777, 0700u) << made;
  }

  const std::string dataHome = folder.Path() + "/data/home";
  setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
  product.SetUpFolders();
  EXPECT_EQ(Mode(dataHome) & 07777, 0700u);
  ASSERT_TRUE(IsFolder(dataHome + "/Vexlora3/RTAS"));
  product.IPlugPresetmanager_WriteDefaultFXP(product.mRTASFolder);
  // 172 bytes are 56 of header and program name plus 29 parameters at 4 bytes each (56 + 116).
  // Values are stored in single precision, which is why tests reading them back allow a small
  // difference.
  EXPECT_EQ(ReadFile(dataHome + "/Vexlora3/RTAS/default.fxp").size(), 172u);
}

TEST_F(UserFolders, CreatingAFolderWhereAFileLiesLeavesTheFile) {
  // A plain file takes the very name the product folder would have. It must still be a file
  // afterwards, with its one byte.
  WriteFile(folder.Path() + "/Vexlora3", {'x'});
  WDL_String path((folder.Path() + "/Vexlora3").c_str());
  IGraphicsMac::CheckAndCreateDir(&path);
  EXPECT_TRUE(S_ISREG(Mode(path.Get())));
  EXPECT_EQ(ReadFile(path.Get()).size(), 1u);
}

// Without a user folder nothing is made, scanned or written: in particular no "/Vexlora3/"
// at the root and no "default.fxp" in the working folder.
TEST_F(UserFolders, NoApplicationSupportFolderMeansNoFoldersAndNoFiles) {
  unsetenv("XDG_DATA_HOME");
  unsetenv("HOME");
  const std::string work = folder.Path() + "/cwd";
  std::filesystem::create_directory(work);
  // The working folder belongs to the whole process and must be put back before the temporary
  // folder goes away. Between the change and the restore there are only EXPECT checks, because a
  // failing ASSERT would leave the test early.
  const std::filesystem::path oldCwd = std::filesystem::current_path();
  std::filesystem::current_path(work);

  product.SetUpFolders();
  EXPECT_STREQ(product.mProductFolder.Get(), "");
  EXPECT_STREQ(product.mRTASFolder.Get(), "");
  product.IPM_Scan_FactoryUserPresets(true);
  EXPECT_EQ(product.Names(), (std::vector<std::string>{"F0", "F1", "F2"}));
  EXPECT_EQ(product.IPlugPresetmanager_LoadUserPresets(WDL_String()), -1);
  product.IPlugPresetmanager_WriteDefaultFXP(product.mRTASFolder);
  WriteFile(work + "/default.fxp", {});
  EXPECT_FALSE(product.IPM_Scan_StartDefaultPreset(true));
  std::filesystem::remove(work + "/default.fxp");

  std::filesystem::current_path(oldCwd);
  EXPECT_TRUE(std::filesystem::is_empty(work)) << "nothing was written into the working folder";
  EXPECT_FALSE(std::filesystem::exists("/Vexlora3"));
}

class PresetScan : public UserFolders {
 protected:
  void SetUp() override {
    // The folders must exist before anything can be written into them. "b" is written before "a",
    // so a list in name order cannot come from the order of creation.
    product.SetUpFolders();
    WritePreset(Product() + "b.fxp", -2.0);
    WritePreset(Product() + "a.fxp", -1.0);
    // ".fxp" stands in the middle of this name. The file is still loaded, and its preset is called
    // "old.fxp".
    WritePreset(Product() + "old.fxp.bak", -3.0);
    WriteFile(Product() + "notes.txt", {'h', 'i'});
    // This file has the right ending but no preset inside, while other.fxp below is well formed
    // and carries another plug-in's id. Refusing them takes two different checks.
    WriteFile(Product() + "fake.fxp", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'r', 'e', 's', 'e', 't'});
    std::vector<float> values(kParams, 0.5f);
    WriteFile(Product() + "other.fxp", MakeFXP(values, "", 'ZZZZ'));
    // A folder named like a preset, with a valid preset inside, catches both opening the folder as
    // a file and descending into it.
    std::filesystem::create_directory(Product() + "x.fxp");
    WritePreset(Product() + "x.fxp/inner.fxp", -4.0);
  }
};

TEST_F(PresetScan, StartUpScanAppendsValidUserFilesInNameOrderAfterTheFactoryPresets) {
  // With different values per parameter, the comparison after the scan also notices values that
  // were swapped or left over from a loaded file.
  product.SetDistinctValues(0.4);
  const std::vector<double> before = product.Values();
  product.IPM_Scan_FactoryUserPresets(true);

  EXPECT_EQ(product.Names(), (std::vector<std::string>{"F0", "F1", "F2", "a", "b", "old.fxp"}))
      << "notes.txt, the subfolders, the fake and the other plug-in's file add nothing";
  EXPECT_EQ(product.mFactoryPresetCount, 3);
  EXPECT_STREQ(product.mDefaultPreset.mName, "Factory Default");
  EXPECT_TRUE(product.mDefaultPreset.mInitialized);
  EXPECT_EQ(product.mDefaultPreset.mChunk.Size(), 232);
  EXPECT_FALSE(product.mScanning);
  ASSERT_FALSE(product.mScanningSeen.empty());
  for (bool seen : product.mScanningSeen) EXPECT_TRUE(seen) << "every change during the scan saw the busy flag";
  EXPECT_EQ(product.Values(), before);

  // Listed in the order of the names a, b, old.fxp, not in the order the files were written.
  const double gains[] = {-1.0, -2.0, -3.0};
  for (int i = 0; i < 3; ++i) {
    double gain = 0.0;
    // The chunk holds one 8-byte double per parameter, so parameter 6 starts at byte 48. Slots 0
    // to 2 are the factory presets, hence 3 + i.
    product.Preset(3 + i)->mChunk.Get(&gain, 6 * 8);
    EXPECT_NEAR(gain, gains[i], 1e-4) << product.GetPresetName(3 + i) << " holds its file's values";
  }
  EXPECT_EQ(product.IPlugPresetmanager_LoadUserPresets(product.mUserPresetFolder), 10)
      << "all entries are counted: . and .., seven files and folders, and RTAS";
}

// Where the listing leaves the entry types unknown the file system is asked: the same files
// load, and the subfolder named like a preset file still adds nothing.
TEST_F(PresetScan, ListingsWithoutEntryTypesLoadTheSamePresets) {
  // The switch acts on the whole process, so it is raised for this one scan and lowered before the
  // check.
  gListingsWithoutTypes = true;
  product.IPM_Scan_FactoryUserPresets(true);
  gListingsWithoutTypes = false;
  EXPECT_EQ(product.Names(), (std::vector<std::string>{"F0", "F1", "F2", "a", "b", "old.fxp"}));
}

TEST_F(PresetScan, ListingCountsEntriesOfEmptyAndMissingFolders) {
  std::filesystem::create_directory(folder.Path() + "/empty");
  const int slots = product.GetNPresets();
  // Two is the count for an empty folder, "." and "..", while a folder that cannot be listed gives
  // -1. Neither adds a slot.
  EXPECT_EQ(product.IPlugPresetmanager_LoadUserPresets(WDL_String((folder.Path() + "/empty/").c_str())), 2);
  EXPECT_EQ(product.IPlugPresetmanager_LoadUserPresets(WDL_String((folder.Path() + "/none/").c_str())), -1);
  EXPECT_EQ(product.GetNPresets(), slots);
}

TEST_F(PresetScan, RescanRebuildsTheListWithTheNewFileAndKeepsTheCurrentIndex) {
  product.IPM_Scan_FactoryUserPresets(true);
  // Index 4 is "b". The file added below is called "c" and sorts behind it, so index 4 still means
  // "b" after the rescan. It is the number that is kept.
  product.SetCurrentPresetIdx(4);
  // Marks the default preset by hand; building it again would bring back the name "Factory
  // Default".
  CopyBounded(product.mDefaultPreset.mName, "kept", MAX_PRESET_NAME_LEN);
  WritePreset(Product() + "c.fxp", -5.0);
  product.mScanningSeen.clear();

  product.IPM_Scan_FactoryUserPresets(false);
  EXPECT_EQ(product.Names(), (std::vector<std::string>{"F0", "F1", "F2", "a", "b", "c", "old.fxp"}));
  EXPECT_EQ(product.GetCurrentPresetIdx(), 4);
  EXPECT_STREQ(product.mDefaultPreset.mName, "kept") << "a rescan leaves the default preset";
  ASSERT_FALSE(product.mScanningSeen.empty());
  for (bool seen : product.mScanningSeen) EXPECT_FALSE(seen) << "a rescan never raises the busy flag";
}

TEST_F(PresetScan, DefaultPresetIsWrittenToAndReadFromTheRTASFolder) {
  product.IPM_Scan_FactoryUserPresets(true);
  product.SetDistinctValues(0.3);
  const std::vector<double> saved = product.Values();
  product.IPlugPresetmanager_WriteDefaultFXP(product.mRTASFolder);
  ASSERT_EQ(ReadFile(RTAS() + "default.fxp").size(), 172u);

  EXPECT_FALSE(product.IPM_Scan_StartDefaultPreset(false));
  EXPECT_EQ(product.Values(), saved) << "disabled: nothing read";

  // Moving away from the saved values first makes the read visible; otherwise the comparison would
  // pass with nothing loaded.
  product.SetDistinctValues(0.9);
  product.mScanningSeen.clear();
  product.mChanges.clear();
  ASSERT_TRUE(product.IPM_Scan_StartDefaultPreset(true));
  for (int i = 0; i < kParams; ++i) EXPECT_NEAR(product.Value(i), saved[i], 1e-4) << "parameter " << i;
  EXPECT_STREQ(product.GetPresetName(0), "F0") << "the stored program name was the current slot's";
  EXPECT_EQ(product.mChanges, AllIndices());
  for (bool seen : product.mScanningSeen) EXPECT_TRUE(seen);
  EXPECT_FALSE(product.mScanning);

  // Four bytes are the opening mark of a preset file and nothing more, so the file starts
  // correctly but ends inside its header.
  WriteFile(RTAS() + "default.fxp", {'C', 'c', 'n', 'K'});
  Snapshot before(product);
  EXPECT_FALSE(product.IPM_Scan_StartDefaultPreset(true)) << "a damaged default is refused";
  std::filesystem::remove(RTAS() + "default.fxp");
  EXPECT_FALSE(product.IPM_Scan_StartDefaultPreset(true)) << "a missing default is refused";
  EXPECT_TRUE(Snapshot(product) == before);
  // The flag must come down on the refused paths too, or the plug-in would look busy from then on.
  EXPECT_FALSE(product.mScanning);
}
