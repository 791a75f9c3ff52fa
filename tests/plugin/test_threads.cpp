// The render thread against a host thread that changes parameters and restores state, and
// against the editor's preset files and folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "plugin_test_support.h"

using namespace plugin_test;

namespace {

// Sanitizers and unoptimised code multiply the work under the lock many times: there the waits
// are not held to the bounds of an optimised build, though the operations still run against the
// audio, for the sanitizers to watch.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__) || !defined(__OPTIMIZE__)
constexpr bool kWaitsTimed = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kWaitsTimed = false;
#else
constexpr bool kWaitsTimed = true;
#endif
#else
constexpr bool kWaitsTimed = true;
#endif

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
// with 2000 user presets in the folder: the audio waits for the plug-in mutex no longer than a
// short step, however long the disk takes. The median of several rounds keeps a round that a
// loaded machine delayed from deciding.
TEST_F(Threads, AudioNeverWaitsOnThePresetFilesOrTheirFolder) {
  auto plug = NewPlug();
  ConnectHost(plug.get(), 2, 48000.0);
  for (int i = 0; i < 2000; ++i) {
    WDL_String path((mFolder.ProductFolder() + "User " + std::to_string(i) + ".fxp").c_str());
    ASSERT_TRUE(plug->SaveProgramAsFXPName(&path, "User"));
  }
  AudioBlocks audio(plug.get());
  std::vector<double> longest;
  for (int round = 0; round < 5; ++round) {
    ASSERT_TRUE(audio.RunsFor(2));
    audio.ForgetWaits();
    WDL_String saved((mFolder.ProductFolder() + "Saved.fxp").c_str());
    ASSERT_TRUE(plug->SaveProgramAsFXPName(&saved, "Saved"));
    plug->OnParamChange(CMD_RESCAN_PRESETS);
    plug->OnParamChange(CMD_SAVE_DEFAULT_PRESET);
    ASSERT_TRUE(audio.RunsFor(2));
    longest.push_back(audio.LongestWaitMs());
  }
  ASSERT_EQ(plug->GetNPresets(), 17 + 2001) << "the rescan took every file";
  EXPECT_STREQ(plug->GetPresetName(17), "Saved");
  EXPECT_TRUE(std::filesystem::is_regular_file(mFolder.RTASFolder() + "default.fxp"));
  EXPECT_FALSE(plug->mInParamChange);
  std::sort(longest.begin(), longest.end());
  EXPECT_LT(longest[longest.size() / 2], 1.0)
      << "longest wait of an audio block for the mutex, median of " << longest.size()
      << " rounds, in ms (the last: " << longest.back() << ")";
}

// Every change that resets the meters, at 384 kHz with a 10 s RMS window, where a window's ring
// holds megabytes: a preset chosen from the menu (factory or user), "Load Preset...", a host
// program change, "Reset to Default", the meters' reset and the "Type" switch, each as the menu,
// the host binding or the editor's controls call the plug-in. Audio blocks a tenth of a
// millisecond apart wait for the mutex no longer than a short step: the work under it does not
// grow with the rate or the window. Each operation runs several times a round with a pause between,
// as a user makes them; the median of several rounds keeps a round that a loaded machine delayed
// from deciding.
TEST_F(Threads, AudioNeverWaitsOnAPresetChangeOrAResetAtAnyRate) {
  auto plug = NewPlug();
  ConnectHost(plug.get(), 2, 384000.0);
  SetPlain(plug.get(), PARAM_RMS_WINDOW, 10000.0);
  ASSERT_EQ(plug->mRMSMeter->mWindowSamples, 3840000);

  // A user preset, a preset file and two host states, all with the 10 s window, one of each type.
  WDL_String file((mFolder.ProductFolder() + "Ten seconds.fxp").c_str());
  ASSERT_TRUE(plug->SaveProgramAsFXPName(&file, "Ten seconds"));
  plug->OnParamChange(CMD_RESCAN_PRESETS);
  ASSERT_EQ(plug->GetNPresets(), 18);
  ByteChunk states[2];
  ASSERT_TRUE(plug->SerializeState(&states[0]));
  SetPlain(plug.get(), PARAM_METER_TYPE, METER_TYPE_EBU);
  ASSERT_TRUE(plug->SerializeState(&states[1]));

  int turn = 0;
  // clang-format off
  const struct {
    const char* what;
    std::function<void()> act;
  } operations[] = {
      {"a factory preset chosen", [&] {
         plug->RestorePreset(turn % 2 ? 2 : 11, true);  // "LUFS EBU R128", "dB K-20"
         plug->InformHostOfProgramChange();
         plug->DirtyParameters();
       }},
      {"Reset to Default", [&] {
         const int current = plug->GetCurrentPresetIdx();
         EXPECT_GT(plug->UnserializeState(&plug->mDefaultPreset.mChunk, 0), 0);
         plug->ModifyPreset(current, plug->mDefaultPreset.mName);
         plug->RestorePreset(current, false);
       }},
      {"a user preset chosen", [&] {
         plug->CopyPreset(17, 0, true);
         plug->RestorePreset(0, true);
         plug->InformHostOfProgramChange();
         plug->DirtyParameters();
       }},
      {"Load Preset...", [&] {
         plug->RestorePreset(0, false);
         plug->LoadProgramFromFXP(&file, false);
       }},
      {"a host program change", [&] { EXPECT_GT(plug->UnserializeState(&states[turn % 2], 0), 0); }},
      {"the meters' reset", [&] { plug->OnParamChange(CMD_RESET_METERS); }},
      {"the Type switch", [&] { SetFromEditor(plug.get(), PARAM_METER_TYPE, turn % 2); }},
  };
  // clang-format on
  AudioBlocks audio(plug.get(), 384000.0, 100);
  constexpr int kOperations = static_cast<int>(std::size(operations));
  std::vector<double> longest[kOperations];
  // Each round takes every operation in turn and the rounds lie apart in time, so that one spell
  // of a loaded machine spoils a round or two of each, not most rounds of one.
  for (int round = 0; round < 15; ++round) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    for (int k = 0; k < kOperations; ++k) {
      ASSERT_TRUE(audio.RunsFor(2));
      audio.ForgetWaits();
      for (int i = 0; i < 8; ++i, ++turn) {
        // At a different point of the audio's cycle each time.
        ASSERT_TRUE(audio.RunsFor(1));
        std::this_thread::sleep_for(std::chrono::microseconds(53 * (turn % 7)));
        operations[k].act();
      }
      ASSERT_TRUE(audio.RunsFor(1));
      longest[k].push_back(audio.LongestWaitMs());
    }
  }
  for (int k = 0; k < kOperations; ++k) {
    std::vector<double>& waits = longest[k];
    std::sort(waits.begin(), waits.end());
    if (kWaitsTimed) {
      EXPECT_LT(waits[waits.size() / 2], 0.25)
          << operations[k].what << ": longest wait of an audio block for the mutex, median of " << waits.size()
          << " rounds, in ms (the last: " << waits.back() << ")";
    }
  }
  EXPECT_EQ(plug->mRMSMeter->mWindowSamples, 3840000) << "the last change was to the 10 s window";
  EXPECT_FALSE(plug->mInParamChange);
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
    EXPECT_LT(audio.LongestWaitMs(), 100.0);
  }
  for (const std::string& fifo : fifos) {
    struct stat info;
    ASSERT_EQ(stat(fifo.c_str(), &info), 0) << fifo;
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << fifo << " is left as it was";
  }
  EXPECT_EQ(plug->GetNPresets(), 17) << "the rescan took nothing from the FIFO";
  EXPECT_FALSE(plug->mInParamChange);
}

}  // namespace
