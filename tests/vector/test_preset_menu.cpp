// The preset selector over the real preset code: factory presets, user files in a temporary
// user folder, the default preset and .fxp files, driven through the headless engine.
#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "SVGPresetMenu.h"
#include "controls_test_support.h"

namespace controls_test {
namespace {

// The last two numbers are a width and a height, not a corner: 208, 4, 179, 23 covers 208 to 387
// across and 4 to 27 down at scale 1.
IRECTResize Scaled(int x, int y, int w, int h) {
  return IRECTResize(IRECTp(x, RESIZE_SCALE), IRECTp(y, RESIZE_SCALE), IRECTp(w, RESIZE_SCALE),
                     IRECTp(h, RESIZE_SCALE));
}

// A file that can't be opened gives an empty vector, because the iterator of a failed stream is
// already at its end. Check the size before reading at a fixed offset.
std::vector<unsigned char> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The constructor builds only the drawing elements, so a test can write user files and call
// Rescan() before Menu() creates the control. File names are appended directly to the folder,
// which therefore has to end in a separator.
class PresetMenuTest : public ControlsTest {
 protected:
  PresetMenuTest()
      : name(FramesElement(&scene, {IColor(255, 33, 34, 35)})),
        prev(Arrow("<")),
        next(Arrow(">")),
        folder(plug->mProductFolder.Get()) {}

  // As the meter editor lays it out, at the given scale.
  IExtPresetMenu_SVG1* Menu(int saveDefaultCommand = kSaveDefaultCommand, double scale = 1.0) {
    menu =
        Attach(new IExtPresetMenu_SVG1(plug.get(), Scaled(180, 4, 235, 23), name, prev, next, Scaled(208, 4, 179, 23),
                                       Scaled(180, 4, 23, 23), Scaled(392, 4, 23, 23), kFactoryPresets, kRescanCommand,
                                       saveDefaultCommand, folder.c_str(), "fxp", 20, &plug->mDefaultPreset));
    // The areas get their pixel positions from this call. The fixed mouse points further down hit
    // the arrows only at scale 1.0.
    graphics->ResizeUpdateControls(616, 352, scale, scale);
    return menu;
  }
  // The lighter first frame is the arrow at rest and the darker second one the pressed arrow, so a
  // single pixel tells which of them is drawn.
  SVG_Element* Arrow(const char* text) {
    SVG_Element* element = FramesElement(&scene, {IColor(255, 239, 239, 239), IColor(255, 143, 143, 143)});
    SVGTextAtom(element)->mText.Set(text);
    return element;
  }

  void ClickName() { Click(IRECT(208, 4, 387, 27)); }
  // 191 lies in the previous arrow's span of 180 to 203, and 403 below in the next arrow's span of
  // 392 to 415.
  void PressPrev() { graphics->OnMouseDown(191, 15, &left); }
  void PressNext() { graphics->OnMouseDown(403, 15, &left); }
  // The point is far below the menu, so the pressed state has to end even when the button comes up
  // off the control.
  void Release() { graphics->OnMouseUp(300, 200, &left); }
  // The menu is answered with the item path.
  void Choose(std::vector<std::string> path) {
    // The answer is queued first because the popup opens and is answered during the click. File
    // choices are queued before Choose() for the same reason.
    graphics->QueuePopupChoice(std::move(path));
    ClickName();
  }

  // Writes a parameter file of the given settings and leaves the parameters as they were.
  std::string WriteFile(const std::string& fileName, const char* programName, double gain, int mode, double scale) {
    // The settings go straight into mValue and are put back at the end. The new file joins the
    // preset list only after a Rescan().
    const std::vector<double> before = plug->Values();
    plug->GetParam(kGain)->mValue = gain;
    plug->GetParam(kMode)->mValue = mode;
    plug->GetParam(kScale)->mValue = scale;
    const std::string path = folder + fileName;
    WDL_String where(path.c_str());
    // An ASSERT can't be used here, since it returns without a value and this method returns the
    // path.
    EXPECT_TRUE(plug->SaveProgramAsFXPName(&where, programName));
    for (int i = 0; i < kNumParams; ++i) {
      if (IParam* param = plug->GetParam(i)) param->mValue = before[i];
    }
    return path;
  }
  // The plug-in builds its preset list again, with the user files.
  void Rescan() {
    // User presets follow the factory ones, so the first file gets index kFactoryPresets. The log
    // is emptied so that the command itself doesn't show up in a test's later checks.
    plug->OnParamChange(kRescanCommand);
    plug->TakeLog();
  }
  int InformCount() const {
    int n = 0;
    for (int i = 0; i < kNumParams; ++i) n += plug->Count("inform " + std::to_string(i));
    return n;
  }
  bool LogHas(const std::string& prefix) const {
    for (const std::string& entry : plug->mLog)
      if (entry.rfind(prefix, 0) == 0) return true;
    return false;
  }

  SVG_Element* name;
  SVG_Element* prev;
  SVG_Element* next;
  std::string folder;
  IExtPresetMenu_SVG1* menu = nullptr;
};

// The checked item carries a trailing "*".
std::vector<std::string> FactoryLines(int checked) {
  std::vector<std::string> lines;
  for (int i = 0; i < kFactoryPresets; ++i) {
    lines.push_back("Factory/" + ControlPlug::FactoryName(i) + (i == checked ? "*" : ""));
  }
  return lines;
}

TEST_F(PresetMenuTest, TheMenuHoldsTheFileActionsThenTheFactoryPresetsAndNoUserItemWithoutUserPresets) {
  Menu();
  ClickName();
  ASSERT_EQ(graphics->mMenus.size(), 1u);
  std::vector<std::string> expected = {
      "Load Preset...", "Reset to Default", "---", "Save Preset...", "Save as Default", "---", "Factory"};
  const std::vector<std::string> factory = FactoryLines(0);
  expected.insert(expected.end(), factory.begin(), factory.end());
  EXPECT_EQ(graphics->mMenus[0], expected);
  EXPECT_EQ(graphics->mPopups[0].rect, IRECT(208, 4, 387, 27));
  // Opening the menu without choosing anything sends nothing to the plug-in.
  EXPECT_TRUE(plug->TakeLog().empty());
}

TEST_F(PresetMenuTest, OneUserFileAddsTheUserItemWithItsNameAndWithoutSaveAsDefaultPositionFourIsTheSeparator) {
  WriteFile("Alpha.fxp", "Alpha", 4.5, 1, 2.5);
  Rescan();
  ASSERT_EQ(plug->GetNPresets(), kFactoryPresets + 1);
  // With -1 as the command the menu leaves out "Save as Default", and the separator moves up to
  // position 4.
  Menu(-1);
  plug->RestorePreset(4, true);
  ClickName();
  std::vector<std::string> expected = {"Load Preset...", "Reset to Default", "---", "Save Preset...", "---", "Factory"};
  const std::vector<std::string> factory = FactoryLines(4);
  expected.insert(expected.end(), factory.begin(), factory.end());
  expected.push_back("User");
  expected.push_back("User/Alpha");
  EXPECT_EQ(graphics->mMenus[0], expected);

  // Nothing can choose position 4 any more; the command is never sent.
  Choose({"Save Preset..."});
  EXPECT_EQ(graphics->mFilePrompts.size(), 1u);
  EXPECT_FALSE(LogHas("change 42"));
}

TEST_F(PresetMenuTest, TheArrowsStepThroughTheFactoryPresetsOncePerPressRestoringOnlyFlaggedParameters) {
  Menu();
  // Presets don't restore this parameter, so a value set by hand has to survive the steps below.
  plug->GetParam(kScale)->mValue = 2.75;
  plug->TakeLog();

  PressPrev();  // at the first preset
  Release();
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 0);
  EXPECT_FALSE(menu->mPrevPressed);
  EXPECT_FALSE(LogHas("program"));

  PressNext();
  // The graphics no longer holds the mouse down after the press, yet the arrow stays pressed until
  // the release.
  EXPECT_FALSE(graphics->mMouseDown);
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 1);
  EXPECT_TRUE(menu->mNextPressed);
  EXPECT_EQ(plug->Value(kGain), ControlPlug::FactoryGain(1));
  EXPECT_EQ(plug->Value(kMode), 1.0);
  EXPECT_EQ(plug->Value(kScale), 2.75);
  EXPECT_EQ(plug->Count("program"), 1);
  // The notices add up to the full parameter count, although kScale kept its value.
  EXPECT_EQ(InformCount(), kNumParams);
  Redraw();
  EXPECT_EQ(At(394, 6), IColor(255, 143, 143, 143));  // pressed
  EXPECT_EQ(At(182, 6), IColor(255, 239, 239, 239));

  // A second press without a release in between must not step again, so the index stays at 1.
  PressNext();  // before the release
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 1);
  Release();
  EXPECT_FALSE(menu->mNextPressed);
  PressNext();
  Release();
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 2);

  plug->RestorePreset(kFactoryPresets - 1, true);
  plug->TakeLog();
  // Stepping stops at the last factory preset instead of wrapping round to the first, and no
  // program change is sent.
  PressNext();  // at the last factory preset
  Release();
  EXPECT_EQ(plug->GetCurrentPresetIdx(), kFactoryPresets - 1);
  EXPECT_FALSE(LogHas("program"));
  PressPrev();
  Release();
  EXPECT_EQ(plug->GetCurrentPresetIdx(), kFactoryPresets - 2);
}

TEST_F(PresetMenuTest, FromAUserPresetBothArrowsGoToTheLastFactoryPreset) {
  WriteFile("Alpha.fxp", "Alpha", 4.5, 1, 2.5);
  WriteFile("Beta.fxp", "Beta", -4.5, 4, 1.5);
  Rescan();
  Menu();
  for (bool prevArrow : {true, false}) {
    // Two user files are needed here: from the second one a plain step back would land on the
    // first user preset, not on the last factory preset.
    plug->RestorePreset(kFactoryPresets + 1, true);
    prevArrow ? PressPrev() : PressNext();
    Release();
    EXPECT_EQ(plug->GetCurrentPresetIdx(), kFactoryPresets - 1) << prevArrow;
  }
}

TEST_F(PresetMenuTest, AFactoryChoiceRestoresItsFlaggedParameters) {
  Menu();
  plug->GetParam(kScale)->mValue = 2.75;
  Choose({"Factory", "Preset 05"});
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 5);
  EXPECT_EQ(plug->Value(kGain), ControlPlug::FactoryGain(5));
  EXPECT_EQ(plug->Value(kMode), 0.0);
  EXPECT_EQ(plug->Value(kScale), 2.75);
  EXPECT_EQ(plug->Count("program"), 1);
  EXPECT_EQ(InformCount(), kNumParams);
  EXPECT_TRUE(menu->IsDirty());
}

TEST_F(PresetMenuTest, AUserChoiceIsCopiedWithItsNameIntoSlotZeroWhichIsRestoredWithTheFlaggedParameters) {
  WriteFile("Alpha.fxp", "Alpha", 4.5, 1, 2.5);
  WriteFile("Beta.fxp", "Beta", -4.5, 4, 1.5);
  Rescan();
  Menu();
  // Starting from slot 7 makes the move to slot 0 visible.
  plug->RestorePreset(7, true);
  plug->GetParam(kScale)->mValue = 2.75;
  // Taken before the choice, so that slot 0 can be compared with the user preset byte for byte.
  const std::vector<unsigned char> beta = plug->Bytes(kFactoryPresets + 1);
  plug->TakeLog();

  Choose({"User", "Beta"});
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 0);
  EXPECT_STREQ(plug->GetPresetName(0), "Beta");
  EXPECT_EQ(plug->Bytes(0), beta);
  EXPECT_EQ(plug->Value(kGain), -4.5);
  EXPECT_EQ(plug->Value(kMode), 4.0);
  EXPECT_EQ(plug->Value(kScale), 2.75);  // not restored by presets
  EXPECT_EQ(plug->Count("program"), 1);
  EXPECT_EQ(InformCount(), kNumParams);
  Redraw();
  EXPECT_STREQ(TextOf(name), "Beta");
}

TEST_F(PresetMenuTest, ALongNameIsShortenedToSixteenBytesAndDotsNeverInsideACharacter) {
  // "Loudness target" is 15 bytes and the two bytes of the "ü" are the 16th and 17th. A cut at 16
  // would split the character, so the shown text stops at 15. The program name is empty, so the
  // name shown comes from the file name.
  WriteFile("Loudness targetüber alles.fxp", "", 0.0, 0, 1.0);
  Rescan();
  Menu();
  struct Case {
    int preset;
    const char* shown;
  };
  // Twenty bytes still fit and are shown whole. A longer name is cut to at most 16 bytes plus
  // three dots: "A name of twenty" is exactly 16.
  const Case cases[] = {
      {2, "A name of twenty..."}, {3, "Exactly twenty chars"}, {0, "Init"}, {kFactoryPresets, "Loudness target..."}};
  for (const Case& c : cases) {
    plug->RestorePreset(c.preset, true);
    Redraw();
    EXPECT_STREQ(menu->mNameText.Get(), c.shown) << c.preset;
    EXPECT_STREQ(TextOf(name), c.shown);
  }
}

TEST_F(PresetMenuTest, SavingNamesTheProgramAfterTheFileUpToItsLastDotAndAsksForARescan) {
  Menu();
  plug->RestorePreset(5, true);
  plug->TakeLog();
  graphics->QueueFileChoice(folder + "Mix.v2.fxp");
  Choose({"Save Preset..."});
  ASSERT_EQ(graphics->mFilePrompts.size(), 1u);
  const IGraphicsHeadless::FilePrompt& prompt = graphics->mFilePrompts[0];
  EXPECT_EQ(prompt.action, FILE_ACTION_SAVE);
  // The dialog proposes the name of the current preset.
  EXPECT_EQ(prompt.file, "Preset 05");
  EXPECT_EQ(prompt.dir, folder);
  EXPECT_EQ(prompt.extensions, "fxp");
  EXPECT_STREQ(menu->mFilePath.Get(), (folder + "Mix.v2.fxp").c_str());

  const std::vector<unsigned char> file = FileBytes(folder + "Mix.v2.fxp");
  // The header takes 56 bytes and each parameter value 4. The assertion also protects the read at
  // offset 28 below.
  ASSERT_EQ(file.size(), 56u + 4 * kNumParams);
  // The program name starts at byte 28, and the string ends at its first zero byte.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()) + 28), "Mix.v2");
  EXPECT_TRUE(LogHas("change 41"));
  // The rescan has already run by now, so the saved file appears as the first user preset.
  ASSERT_EQ(plug->GetNPresets(), kFactoryPresets + 1);
  EXPECT_STREQ(plug->GetPresetName(kFactoryPresets), "Mix.v2");
  EXPECT_STREQ(plug->GetPresetName(5), "Preset 05") << "a factory preset keeps its name";
}

TEST_F(PresetMenuTest, ACancelledSaveDoesNothingAndAPathWithoutANameOnlyAsksForTheRescan) {
  Menu();
  // An empty path stands for a cancelled dialog.
  graphics->QueueFileChoice("");
  Choose({"Save Preset..."});
  EXPECT_EQ(graphics->mFilePrompts.size(), 1u);
  EXPECT_TRUE(plug->TakeLog().empty());
  EXPECT_STREQ(menu->mFilePath.Get(), "");

  // The folder path ends in its separator, which leaves no file name: nothing is written, but the
  // rescan is still requested.
  graphics->QueueFileChoice(folder);
  Choose({"Save Preset..."});
  EXPECT_EQ(plug->TakeLog(), std::vector<std::string>{"change 41"});
  EXPECT_EQ(plug->GetNPresets(), kFactoryPresets);

  // Nothing written, nothing named.
  graphics->QueueFileChoice(folder + "missing/Lost.fxp");
  Choose({"Save Preset..."});
  EXPECT_EQ(plug->GetNPresets(), kFactoryPresets);
  EXPECT_STREQ(plug->GetPresetName(0), ControlPlug::FactoryName(0).c_str());

  // A name that starts with its only dot keeps it.
  graphics->QueueFileChoice(folder + ".hidden");
  Choose({"Save Preset..."});
  const std::vector<unsigned char> file = FileBytes(folder + ".hidden");
  ASSERT_EQ(file.size(), 56u + 4 * kNumParams);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(file.data()) + 28), ".hidden");
}

TEST_F(PresetMenuTest, SaveAsDefaultAsksThePlugInToWriteTheDefaultFile) {
  Menu();
  Choose({"Save as Default"});
  EXPECT_EQ(plug->TakeLog(), std::vector<std::string>{"change 42"});
  // The menu only sends the command; the plug-in itself writes the file, into another folder than
  // the user presets.
  EXPECT_EQ(FileBytes(plug->mRTASFolder.Get() + std::string("default.fxp")).size(), 56u + 4 * kNumParams);
}

TEST_F(PresetMenuTest, LoadingTakesEveryParameterFromTheFileIntoSlotZero) {
  Menu();
  // There is no Rescan() after this, so the preset can only come from the file and not from the
  // preset list.
  const std::string path = WriteFile("Loaded.fxp", "Loaded", 4.5, 1, 2.5);
  plug->RestorePreset(5, true);
  plug->TakeLog();
  graphics->QueueFileChoice(path);
  Choose({"Load Preset..."});
  ASSERT_EQ(graphics->mFilePrompts.size(), 1u);
  EXPECT_EQ(graphics->mFilePrompts[0].action, FILE_ACTION_OPEN);
  EXPECT_EQ(graphics->mFilePrompts[0].file, "");
  EXPECT_EQ(graphics->mFilePrompts[0].dir, folder);
  EXPECT_EQ(graphics->mFilePrompts[0].extensions, "fxp");

  EXPECT_EQ(plug->GetCurrentPresetIdx(), 0);
  EXPECT_STREQ(plug->GetPresetName(0), "Loaded");
  EXPECT_EQ(plug->Value(kGain), 4.5);
  EXPECT_EQ(plug->Value(kMode), 1.0);
  // Unlike choosing a preset from the menu, loading a file also sets kScale.
  EXPECT_EQ(plug->Value(kScale), 2.5);
  EXPECT_TRUE(LogHas("program"));
  EXPECT_STREQ(plug->GetPresetName(5), "Preset 05");

  // The next dialog starts from the last path.
  graphics->QueueFileChoice("");
  Choose({"Load Preset..."});
  EXPECT_EQ(graphics->mFilePrompts[1].file, path);

  // Bytes after the values are not read.
  const std::string longer = WriteFile("Longer.fxp", "Longer", -4.5, 4, 1.5);
  // The temporary stream closes at the end of the statement, so the extra bytes are on disk before
  // the file is loaded.
  std::ofstream(longer, std::ios::binary | std::ios::app) << "trailing bytes";
  plug->RestorePreset(5, true);
  graphics->QueueFileChoice(longer);
  Choose({"Load Preset..."});
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 0);
  EXPECT_STREQ(plug->GetPresetName(0), "Longer");
  EXPECT_EQ(plug->Value(kScale), 1.5);
}

TEST_F(PresetMenuTest, ARefusedFileChangesNoParameterAndNoSlot) {
  Menu();
  const std::string good = WriteFile("Good.fxp", "Good", 4.5, 1, 2.5);
  const std::vector<unsigned char> bytes = FileBytes(good);
  auto write = [&](const std::string& fileName, std::vector<unsigned char> content) {
    std::ofstream(folder + fileName, std::ios::binary)
        .write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    return folder + fileName;
  };
  // Four bytes less means that the last parameter value is missing.
  std::vector<unsigned char> shortFile(bytes.begin(), bytes.end() - 4);
  std::vector<unsigned char> damaged = bytes;
  damaged[8] = 'X';  // "FxCk"
  std::vector<unsigned char> foreign = bytes;
  // The ID takes bytes 16 to 19 with the highest byte first, so this changes its lowest bit.
  foreign[19] ^= 1;  // another plug-in's ID
  std::vector<unsigned char> fewer = bytes;
  // Byte 27 is the lowest byte of the parameter count, so the file claims one parameter fewer than
  // the plug-in has.
  fewer[27] -= 1;  // another parameter count
  const std::string fifo = folder + "pipe.fxp";
  // An ordinary open for reading would wait for a writer on the pipe, and the test would hang
  // instead of failing.
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const std::string refused[] = {write("Short.fxp", shortFile),
                                 write("Damaged.fxp", damaged),
                                 write("Foreign.fxp", foreign),
                                 write("Fewer.fxp", fewer),
                                 fifo,
                                 folder + "Missing.fxp",
                                 folder};

  plug->RestorePreset(5, true);
  // The good file holds 2.5, so a value taken from one of its altered copies would show.
  plug->GetParam(kScale)->mValue = 2.75;
  const std::vector<double> values = plug->Values();
  std::vector<std::vector<unsigned char>> slots;
  std::vector<std::string> names;
  for (int i = 0; i < plug->GetNPresets(); ++i) {
    slots.push_back(plug->Bytes(i));
    names.push_back(plug->GetPresetName(i));
  }
  for (const std::string& path : refused) {
    // Emptied for each path, so that the log checks concern this attempt alone.
    plug->TakeLog();
    graphics->QueueFileChoice(path);
    Choose({"Load Preset..."});
    EXPECT_EQ(plug->Values(), values) << path;
    EXPECT_EQ(plug->GetCurrentPresetIdx(), 5) << path;
    EXPECT_FALSE(LogHas("change ")) << path;
    EXPECT_FALSE(LogHas("program")) << path;
    // The preset count has to match before the loop below indexes the saved slots and names.
    ASSERT_EQ(plug->GetNPresets(), static_cast<int>(slots.size()));
    for (int i = 0; i < plug->GetNPresets(); ++i) {
      EXPECT_EQ(plug->Bytes(i), slots[i]) << path << " slot " << i;
      EXPECT_EQ(plug->GetPresetName(i), names[i]) << path << " slot " << i;
    }
  }
}

TEST_F(PresetMenuTest, ResetPutsTheDefaultPresetWithItsNameIntoTheCurrentSlotAndSetsEveryParameter) {
  Menu();
  plug->RestorePreset(5, true);
  plug->TakeLog();
  Choose({"Reset to Default"});
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 5);
  EXPECT_STREQ(plug->GetPresetName(5), "Factory Default");
  const IPreset& def = plug->mDefaultPreset;
  EXPECT_EQ(plug->Bytes(5),
            std::vector<unsigned char>(def.mChunk.GetBytes(), def.mChunk.GetBytes() + def.mChunk.Size()));
  // This covers the parameters that presets leave alone as well, such as kScale.
  EXPECT_EQ(plug->Values(), (std::vector<double>{-3.0, 3.0, 2.0, 1.0, 0.0, 1.0}));
  EXPECT_TRUE(LogHas("change "));

  // A default that holds no whole state changes neither the slot nor the settings.
  plug->RestorePreset(6, true);
  // Eight bytes are too few to hold all the parameter values.
  plug->mDefaultPreset.mChunk.Resize(8);
  const std::vector<unsigned char> slot = plug->Bytes(6);
  const std::vector<double> values = plug->Values();
  Choose({"Reset to Default"});
  EXPECT_EQ(plug->Bytes(6), slot);
  EXPECT_STREQ(plug->GetPresetName(6), "Preset 06");
  EXPECT_EQ(plug->Values(), values);
}

TEST_F(PresetMenuTest, TheAreasFollowTheGuiScale) {
  Menu(kSaveDefaultCommand, 1.5);
  // 180 and 4 become 270 and 6. The far corner at 415 and 27 comes to 622.5 and 40.5, and the
  // fractions are dropped.
  EXPECT_EQ(*menu->GetRECT(), IRECT(270, 6, 622, 40));
  EXPECT_EQ(menu->GetRectResize(menu->mNameArea), IRECT(312, 6, 580, 40));
  graphics->OnMouseDown(600, 20, &left);  // the next arrow at 588 to 622
  EXPECT_EQ(plug->GetCurrentPresetIdx(), 1);
  Release();
  // At this scale x 400 lies in the name area of 312 to 580, while at scale 1 it would hit the
  // next arrow. The popup shows that the scaled areas are the ones in use.
  graphics->OnMouseDown(400, 20, &left);
  EXPECT_EQ(graphics->mPopups.back().rect, IRECT(312, 6, 580, 40));
}

}  // namespace
}  // namespace controls_test
