// The render thread against a host thread that changes parameters and restores state, and
// against the editor's preset files and folder; the editor's user preset against the host and
// a rescan.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "CarbonWorld.h"
#include "IGraphicsHeadless.h"
#include "SVGPresetMenu.h"
#include "editor_test_support.h"

using namespace plugin_test;
using namespace editor_test;

namespace {

class Threads : public ::testing::Test {
 protected:
  UserFolder mFolder;
};

TEST_F(Threads, RenderingWhileTheHostChangesAndRestoresState) {
  auto plug = NewPlug();
  ConnectHost(plug.get(), 6, 48000.0);
  SetPlain(plug.get(), PARAM_WRITE_AUTOMATION, 1);

  ByteChunk saved;
  ASSERT_TRUE(plug->SerializeState(&saved));

  std::atomic<bool> stop{false};
  std::atomic<long> blocks{0};
  std::thread render([&] {
    const Channels in = TestSignal(6, 4800, 48000.0);
    Channels out;
    while (!stop.load()) {
      Play(plug.get(), in, &out, {256, 61, 480});
      blocks.fetch_add(1);
    }
  });

  const int settings[] = {PARAM_METER_TYPE, PARAM_RMS_CHANNEL_CONFIG, PARAM_RMS_GAIN,  PARAM_RMS_METER_MODE,
                          PARAM_RMS_WINDOW, PARAM_RMS_WEIGHTING,      PARAM_EBU_GAIN,  PARAM_EBU_CHANNEL_CONFIG,
                          PARAM_SYNC,       PARAM_RMS_OFFSET,         PARAM_GUI_SCALE, PARAM_EBU_REF_LEVEL};
  for (int round = 0; round < 60; ++round) {
    for (size_t i = 0; i < std::size(settings); ++i) {
      const double normalized = std::fmod(0.37 * (round + 1) * (i + 1), 1.0);
      plug->SetParameterFromGUI(settings[i], normalized);
    }
    if (round % 3 == 0) {
      EXPECT_GT(plug->UnserializeState(&saved, 0), 0);
    }
    if (round % 5 == 0) {
      EXPECT_TRUE(plug->RestorePreset(round % 17, true));
    }
    if (round % 7 == 0) plug->OnParamChange(CMD_RESET_METERS);
    if (round % 11 == 0) {
      plug->SetSampleRate(round % 2 ? 44100.0 : 48000.0);
      plug->Reset();
    }
    ByteChunk state;
    EXPECT_TRUE(plug->SerializeState(&state));
    // Let the render thread have its blocks in between.
    std::this_thread::yield();
  }
  while (blocks.load() < 3) std::this_thread::yield();
  stop.store(true);
  render.join();
  EXPECT_FALSE(plug->mInParamChange);
  EXPECT_NE(plug->mRMSMeter, nullptr);
}

// Audio blocks of 512 frames on a render thread of their own, each taking the plug-in mutex as
// the host binding's block does, with gapUs between blocks; the longest time a block waited for
// it is noted.
class AudioBlocks {
 public:
  explicit AudioBlocks(Vexlora3* plug, double rate = 48000.0, int gapUs = 5000)
      : mThread([this, plug, rate, gapUs] { Run(plug, rate, gapUs); }) {}
  ~AudioBlocks() {
    mStop = true;
    mThread.join();
  }
  AudioBlocks(const AudioBlocks&) = delete;
  AudioBlocks& operator=(const AudioBlocks&) = delete;

  long Blocks() const { return mBlocks.load(); }
  double LongestWaitMs() const { return mLongestWaitUs.load() / 1000.0; }
  void ForgetWaits() { mLongestWaitUs = 0; }
  // Until count more blocks have run (false after a few seconds without them).
  bool RunsFor(long count) const {
    const long until = Blocks() + count;
    for (int i = 0; i < 5000 && Blocks() < until; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return Blocks() >= until;
  }

 private:
  void Run(Vexlora3* plug, double rate, int gapUs) {
    using Clock = std::chrono::steady_clock;
    const Channels in = TestSignal(2, 512, rate);
    Channels out;
    while (!mStop.load()) {
      const Clock::time_point asked = Clock::now();
      {
        WDL_MutexLock lock(plug->GetMutex());
        const long waited =
            static_cast<long>(std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - asked).count());
        if (waited > mLongestWaitUs.load()) mLongestWaitUs = waited;
        Play(plug, in, &out, {512});
      }
      ++mBlocks;
      std::this_thread::sleep_for(std::chrono::microseconds(gapUs));
    }
  }

  std::atomic<bool> mStop{false};
  std::atomic<long> mBlocks{0};
  std::atomic<long> mLongestWaitUs{0};
  std::thread mThread;
};

// The editor's file work ("Save Preset...", then the rescan it sends, and "Save as Default")
// with 2000 user presets in the folder: the audio waits for the plug-in mutex only for the
// swap of the new list, a small part of the rescan's time, however long the disk takes. Only
// time tells whether a file is read under the mutex; the median of several rounds keeps a round
// that a loaded machine delayed from deciding.
TEST_F(Threads, AudioNeverWaitsOnThePresetFilesOrTheirFolder) {
  auto plug = NewPlug();
  ConnectHost(plug.get(), 2, 48000.0);
  for (int i = 0; i < 2000; ++i) {
    WDL_String path((mFolder.ProductFolder() + "User " + std::to_string(i) + ".fxp").c_str());
    ASSERT_TRUE(plug->SaveProgramAsFXPName(&path, "User"));
  }
  AudioBlocks audio(plug.get());
  std::vector<double> longest, rescans;
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(audio.RunsFor(2));
    audio.ForgetWaits();
    WDL_String saved((mFolder.ProductFolder() + "Saved.fxp").c_str());
    ASSERT_TRUE(plug->SaveProgramAsFXPName(&saved, "Saved"));
    const auto start = std::chrono::steady_clock::now();
    plug->OnParamChange(CMD_RESCAN_PRESETS);
    rescans.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    plug->OnParamChange(CMD_SAVE_DEFAULT_PRESET);
    ASSERT_TRUE(audio.RunsFor(2));
    longest.push_back(audio.LongestWaitMs());
  }
  ASSERT_EQ(plug->GetNPresets(), 17 + 2001) << "the rescan took every file";
  EXPECT_STREQ(plug->GetPresetName(17), "Saved");
  EXPECT_TRUE(std::filesystem::is_regular_file(mFolder.RTASFolder() + "default.fxp"));
  EXPECT_FALSE(plug->mInParamChange);
  std::sort(longest.begin(), longest.end());
  std::sort(rescans.begin(), rescans.end());
  // Reading the folder under the mutex would keep the audio waiting for most of the rescan; a
  // busy machine slows both alike.
  EXPECT_LT(longest[longest.size() / 2], rescans[rescans.size() / 2] / 4)
      << "longest wait of an audio block for the mutex against the rescan's own time, medians of " << longest.size()
      << " rounds, in ms (the longest wait: " << longest.back() << ")";
}

// The stores of the meters: the EBU windows' rings, whose length grows with the rate. (The RMS
// meter keeps no samples, the integrators' blocks are in their orders.)
struct MeterStore {
  const char* what;
  double* at;
  int size;
};

std::vector<MeterStore> MeterStores(const Vexlora3& p) {
  const EBUMM6& ebu = *p.mEBUMeter;
  return {{"the momentary window's ring", ebu.mMomentary.mBuffer, ebu.mMomentary.mWindowSamples},
          {"the short-term window's ring", ebu.mShortTerm.mBuffer, ebu.mShortTerm.mWindowSamples}};
}

// A value no meter writes, put into every entry of the stores before an operation.
constexpr double kUntouched = 1234.5;

void MarkStores(const std::vector<MeterStore>& stores) {
  for (const MeterStore& s : stores) std::fill(s.at, s.at + s.size, kUntouched);
}

long EntriesWritten(const MeterStore& s) {
  return static_cast<long>(s.size - std::count(s.at, s.at + s.size, kUntouched));
}

// Every change that resets the meters, each as the user or the host makes it on the meter in the
// simulated host with its editor open: a preset chosen from the menu (factory or user),
// "Load Preset...", "Reset to Default", the host's program change (its chunk restore, which
// the host answers control by control), RESET and the "Type" switch. What the audio waits for
// is the work each does under the plug-in mutex: it sets the meters up once and writes no entry
// of their stores, at 384 kHz with a 10 s RMS window, where the EBU windows' rings hold
// megabytes, as at 48 kHz with 100 ms.
TEST_F(Threads, AudioNeverWaitsOnAPresetChangeOrAResetAtAnyRate) {
  struct Setting {
    long rate;
    double windowMs;
  };
  for (const Setting setting : {Setting{384000, 10000.0}, Setting{48000, 100.0}}) {
    SCOPED_TRACE(::testing::Message() << setting.rate << " Hz, " << setting.windowMs << " ms");
    MacWorld::Reset();
    DigiHostEngine engine;
    std::string error;
    ASSERT_TRUE(engine.LoadBundle(SFicBundleEntries{NewMachOPlugIn, CloseMachOPlugIn, FicGetPlugIn}, &error)) << error;
    DigiHostInstance* instance = engine.CreateInstance('EFN2', setting.rate, 512, &error);
    ASSERT_NE(instance, nullptr) << error;
    Vexlora3* plug = static_cast<Vexlora3*>(static_cast<IPlugProcess*>(instance->GetMidiRefCon())->GetPlug());
    ASSERT_TRUE(instance->OpenEditor(&error)) << error;
    engine.RunEventLoop(1);
    IGraphics* editor = plug->GetGraphics();
    const long window = PARAM_RMS_WINDOW + PARAM_CONTROL_OFFSET;
    ASSERT_TRUE(instance->SetControlPlain(window, setting.windowMs));
    ASSERT_EQ(plug->mRMSMeter->mWindowSamples, static_cast<int>(setting.windowMs * 0.001 * setting.rate));

    // A user preset, a preset file and two host states, all with the window, one of each type.
    const std::string file = mFolder.ProductFolder() + "Window.fxp";
    WDL_String path(file.c_str());
    ASSERT_TRUE(plug->SaveProgramAsFXPName(&path, "Window"));
    plug->OnParamChange(CMD_RESCAN_PRESETS);
    ASSERT_EQ(plug->GetNPresets(), 18);
    std::vector<unsigned char> chunks[2];
    ASSERT_EQ(instance->SaveChunk(&chunks[0]), noErr);
    ASSERT_TRUE(instance->SetControlPlain(PARAM_METER_TYPE + PARAM_CONTROL_OFFSET, METER_TYPE_EBU));
    ASSERT_EQ(instance->SaveChunk(&chunks[1]), noErr);

    auto press = [&](int x, int y) {
      EXPECT_EQ(instance->EditorMouseDown(x, y), noErr);
      EXPECT_EQ(instance->EditorMouseUp(x, y), noErr);
    };
    // The preset selector's name clicked, its menu answered with path.
    auto choose = [&](std::vector<std::string> path) {
      IExtPresetMenu_SVG1* menu = nullptr;
      for (int i = 0; i < editor->GetNControls() && !menu; ++i)
        menu = dynamic_cast<IExtPresetMenu_SVG1*>(editor->GetControl(i));
      ASSERT_NE(menu, nullptr);
      const IRECT name = menu->GetRectResize(menu->mNameArea);
      MacWorld::ScriptMenuChoice(std::move(path));
      press((name.L + name.R) / 2, (name.T + name.B) / 2);
      EXPECT_TRUE(MacWorld::MenuScriptErrors().empty()) << MacWorld::MenuScriptErrors().front();
    };
    int turn = 0;
    // clang-format off
    const struct {
      const char* what;
      std::function<void()> act;
    } operations[] = {
        {"a factory preset chosen", [&] { choose({"Factory", turn % 2 ? "LUFS EBU R128" : "dB K-20"}); }},
        {"Reset to Default",        [&] { choose({"Reset to Default"}); }},
        {"a user preset chosen",    [&] { choose({"User", "Window"}); }},
        {"Load Preset...",          [&] {
           MacWorld::ScriptPanelAnswer(1, file);
           choose({"Load Preset..."});
         }},
        {"a host program change",   [&] { EXPECT_EQ(instance->RestoreChunk(chunks[turn % 2]), noErr); }},
        {"RESET",                   [&] {
           int x, y;
           CentreOf(editor, SpotFor(editor, CMD_RESET_METERS), &x, &y);
           press(x, y);
         }},
        {"the Type switch",         [&] { SetFromEditor(plug, PARAM_METER_TYPE, turn % 2); }},
    };
    // clang-format on
    for (const auto& operation : operations) {
      SCOPED_TRACE(operation.what);
      for (int i = 0; i < 2; ++i, ++turn) {
        const std::vector<MeterStore> stores = MeterStores(*plug);
        MarkStores(stores);
        const long setUps = plug->mSetUps;
        operation.act();
        EXPECT_EQ(plug->mSetUps - setUps, 1) << "meter set-ups";
        for (const MeterStore& store : stores) EXPECT_EQ(EntriesWritten(store), 0) << store.what << " written";
      }
    }
    EXPECT_EQ(plug->mRMSMeter->mWindowSamples, static_cast<int>(setting.windowMs * 0.001 * setting.rate))
        << "the last change was to the window of the start";
    EXPECT_FALSE(plug->mInParamChange);
    instance->CloseEditor();
    engine.UnloadBundle();
    MacWorld::Reset();
  }
}

// A FIFO at every preset path: the file "Save Preset..." chose, a user preset in the folder and
// "default.fxp". Each file action of the editor ends at once, refusing the FIFO and leaving it,
// and the audio runs on meanwhile. A writer that does wait is let go, so the test ends either
// way.
TEST_F(Threads, FIFOsAtThePresetPathsHoldUpNeitherTheEditorNorTheAudio) {
  auto plug = NewPlug();
  ConnectHost(plug.get(), 2, 48000.0);
  const std::string fifos[] = {mFolder.ProductFolder() + "Chosen.fxp", mFolder.ProductFolder() + "In folder.fxp",
                               mFolder.RTASFolder() + "default.fxp"};
  for (const std::string& fifo : fifos) ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << fifo;
  WDL_String chosen(fifos[0].c_str());
  // clang-format off
  const struct {
    const char* what;
    std::function<void()> act;
  } actions[] = {
      {"Save Preset... into a FIFO", [&] { EXPECT_FALSE(plug->SaveProgramAsFXPName(&chosen, "Chosen")); }},
      {"the rescan past a FIFO",     [&] { plug->OnParamChange(CMD_RESCAN_PRESETS); }},
      {"Save as Default onto a FIFO", [&] { plug->OnParamChange(CMD_SAVE_DEFAULT_PRESET); }},
  };
  // clang-format on
  AudioBlocks audio(plug.get());
  for (const auto& action : actions) {
    SCOPED_TRACE(action.what);
    ASSERT_TRUE(audio.RunsFor(2));
    audio.ForgetWaits();
    std::future<void> editor = std::async(std::launch::async, action.act);
    const bool audioRan = audio.RunsFor(20);
    const bool editorRan = editor.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    // A writer waiting in open for a reader goes on once one comes.
    while (editor.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
      for (const std::string& fifo : fifos) {
        const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (reader >= 0) close(reader);
      }
    }
    editor.get();
    EXPECT_TRUE(editorRan) << "the editor waited on a FIFO";
    EXPECT_TRUE(audioRan) << "the audio stopped while the editor worked";
    // An editor waiting on a FIFO under the mutex would hold the audio for the seconds until the
    // writer is let go above; no machine, however busy, makes it wait a second otherwise.
    EXPECT_LT(audio.LongestWaitMs(), 1000.0);
  }
  for (const std::string& fifo : fifos) {
    struct stat info;
    ASSERT_EQ(stat(fifo.c_str(), &info), 0) << fifo;
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << fifo << " is left as it was";
  }
  EXPECT_EQ(plug->GetNPresets(), 17) << "the rescan took nothing from the FIFO";
  EXPECT_FALSE(plug->mInParamChange);
}

// The slots as the plug-in holds them, read by a class of its own family.
struct PresetSlots : Vexlora3 {
  static const IPreset* Get(Vexlora3* plug, int idx) { return (plug->*&PresetSlots::mPresets).Get(idx); }
};

bool SameBytes(const ByteChunk& a, const ByteChunk& b) {
  return a.Size() == b.Size() && (a.Size() == 0 || std::memcmp(a.GetBytes(), b.GetBytes(), a.Size()) == 0);
}

// An editor engine whose popup menus, once answered, hand the moment to the test before the
// editor acts on the answer.
class ChoiceGraphics : public IGraphicsHeadless {
 public:
  using IGraphicsHeadless::IGraphicsHeadless;
  IPopupMenu* CreateIPopupMenu(IPopupMenu* menu, IRECT* rect) override {
    IPopupMenu* chosen = IGraphicsHeadless::CreateIPopupMenu(menu, rect);
    if (mAnswered) mAnswered();
    return chosen;
  }
  std::function<void()> mAnswered;
};

// A user preset chosen in the editor's menu is copied into slot 0 and restored from there,
// while a host thread rescans the user presets or restores its chunk, each under the plug-in
// mutex: between the menu's answer and the copy, or while the copy runs. Slot 0 then holds the
// chosen preset whole, name and every value, never a mix and never the fresh slot 0 of a rescan
// in its place. Under the thread sanitizer a copy outside the mutex is a race with the rescan's
// swap of the slots.
TEST_F(Threads, AUserPresetChosenWhileTheHostRestoresOrRescansFillsSlotZeroWhole) {
  MacWorld::Reset();
  HostedMeter hosted;
  ASSERT_NO_FATAL_FAILURE(hosted.Load('EFN2'));
  DigiHostInstance* instance = hosted.instance;
  Vexlora3* plug = hosted.plug;
  const std::string folder = hosted.folder.ProductFolder();

  // Two user presets and a host state: the presets differ in every setting restored from a
  // preset, the host state from both in every one of more than two values.
  const struct {
    int param;
    double alpha, beta, host;
  } settings[] = {
      {PARAM_METER_TYPE, METER_TYPE_RMS, METER_TYPE_EBU, METER_TYPE_RMS},
      {PARAM_RMS_CHANNEL_CONFIG, RMS_CH_LEFT, RMS_CH_4, RMS_CH_6},
      {PARAM_RMS_GAIN, 3.0, -5.0, 7.0},
      {PARAM_RMS_REF_LEVEL, -12.0, -24.0, -6.0},
      {PARAM_RMS_METER_MODE, RMS_MODE_AVG3, RMS_MODE_AVG, RMS_MODE_SUM},
      {PARAM_RMS_WINDOW, 300.0, 1200.0, 50.0},
      {PARAM_RMS_OFFSET, 1, 0, 1},
      {PARAM_RMS_WEIGHTING, 2, 4, 6},
      {PARAM_EBU_CHANNEL_CONFIG, EBU_CH_4_0, EBU_CH_5_1, EBU_CH_1_0},
      {PARAM_EBU_GAIN, 2.0, -3.0, 9.0},
      {PARAM_EBU_REF_LEVEL, -20.0, -16.0, -30.0},
      {PARAM_EBU_OFFSET, 1, 0, 1},
  };
  for (const char* name : {"Alpha", "Beta"}) {
    for (const auto& s : settings) SetPlain(plug, s.param, name[0] == 'A' ? s.alpha : s.beta);
    WDL_String path((folder + name + ".fxp").c_str());
    ASSERT_TRUE(plug->SaveProgramAsFXPName(&path, name));
  }
  for (const auto& s : settings) ASSERT_TRUE(hosted.SetPlain(s.param, s.host));
  std::vector<unsigned char> hostState;
  ASSERT_EQ(instance->SaveChunk(&hostState), noErr);
  plug->OnParamChange(CMD_RESCAN_PRESETS);
  ASSERT_EQ(plug->GetNPresets(), 19);
  struct Source {
    std::string name;
    ByteChunk chunk;
  };
  std::vector<Source> users;
  for (int idx : {17, 18}) users.push_back({plug->GetPresetName(idx), PresetSlots::Get(plug, idx)->mChunk});
  ASSERT_EQ(users[0].name, "Alpha");

  // The editor with the meter's preset selector alone.
  IGraphics* own = plug->GetGraphics();
  auto* editor = new ChoiceGraphics(plug, 616, 352);
  auto* menu = new IExtPresetMenu_SVG1(plug, IRECTResize(), nullptr, nullptr, nullptr, IRECTResize(), IRECTResize(),
                                       IRECTResize(), 17, CMD_RESCAN_PRESETS, CMD_SAVE_DEFAULT_PRESET, folder.c_str(),
                                       "fxp", 20, &plug->mDefaultPreset);
  editor->AttachControl(menu);
  plug->AttachGraphics(editor);
  delete own;

  // Pick i: the menu answers, starts the host thread's change i and, unless it runs alongside,
  // waits for it (or for its swap) before the copy. Those waits read relaxed what the host
  // thread writes: they order the threads in time, and only the plug-in mutex orders them for
  // the sanitizer. The next pick waits for the change to end.
  enum Case { kRescanBetween, kRestoreBetween, kRescanDuringTheCopy, kRestoreAlongside, kCases };
  constexpr int kPicks = 400;
  std::atomic<int> asked{0}, swapping{0}, done{0};
  std::thread host([&] {
    for (int i = 1; i <= kPicks; ++i) {
      while (asked.load(std::memory_order_acquire) < i) std::this_thread::yield();
      switch (i % kCases) {
        case kRescanBetween:
          plug->OnParamChange(CMD_RESCAN_PRESETS);
          break;
        case kRescanDuringTheCopy:
          // The rescan with a runner that holds the mutex for the swap, as the plug-in's does, and
          // says when the swap has begun.
          plug->IPM_Rescan([&](const std::function<void()>& swapIn) {
            WDL_MutexLock lock(plug->GetMutex());
            swapping.store(i, std::memory_order_relaxed);
            swapIn();
            return true;
          });
          break;
        default:
          EXPECT_EQ(instance->RestoreChunk(hostState), noErr);
          break;
      }
      done.store(i, std::memory_order_release);
    }
  });
  int wrong = 0;
  for (int i = 1; i <= kPicks; ++i) {
    // Each pick takes the other preset than the one before.
    const Source& chosen = users[(i + i / kCases) % 2];
    editor->mAnswered = [&, i] {
      asked.store(i, std::memory_order_release);
      if (i % kCases == kRescanDuringTheCopy) {
        while (swapping.load(std::memory_order_relaxed) < i) std::this_thread::yield();
      } else if (i % kCases != kRestoreAlongside) {
        while (done.load(std::memory_order_relaxed) < i) std::this_thread::yield();
      }
    };
    editor->QueuePopupChoice({"User", chosen.name});
    menu->doPopupMenu();
    while (done.load(std::memory_order_acquire) < i) std::this_thread::yield();

    WDL_MutexLock lock(plug->GetMutex());
    const IPreset* slot = PresetSlots::Get(plug, 0);
    if (chosen.name == slot->mName && SameBytes(chosen.chunk, slot->mChunk)) continue;
    if (++wrong > 3) continue;
    int same = 0;
    for (size_t k = 0; k < std::size(settings); ++k) {
      double held = 0, wanted = 0;
      slot->mChunk.Get(&held, settings[k].param * static_cast<int>(sizeof(double)));
      chosen.chunk.Get(&wanted, settings[k].param * static_cast<int>(sizeof(double)));
      same += held == wanted;
    }
    ADD_FAILURE() << "pick " << i << " of " << chosen.name << " (case " << i % kCases << "): slot 0 holds \""
                  << slot->mName << "\", " << slot->mChunk.Size() << " bytes, " << same << " of the "
                  << std::size(settings) << " restored settings the chosen one's";
  }
  host.join();
  EXPECT_EQ(wrong, 0) << "picks of " << kPicks << " that left slot 0 without the chosen preset whole";
  EXPECT_FALSE(plug->mInParamChange);
  hosted.engine.UnloadBundle();
  MacWorld::Reset();
}

}  // namespace
