// How long the audio waits for the plug-in mutex while a preset change or a reset runs: each
// operation as the user or the host makes it on the meter in the simulated host with its editor
// open, at 48, 192 and 384 kHz with a 10 s RMS window, against audio blocks of 512 frames a tenth
// of a millisecond apart on a thread of their own. Reports the median and the longest wait of the
// iterations (each the longest wait of the blocks around one operation), in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "CarbonWorld.h"
#include "DigiHostEngine.h"
#include "FicHost.h"
#include "IGraphics.h"
#include "IPlugProcess.h"
#include "SVGControls.h"
#include "SVGPresetMenu.h"
#include "TempHome.h"
#include "Vexlora3.h"

namespace {

const char* const kOperations[] = {"factory preset", "Reset to Default",    "user preset",
                                   "Load Preset...", "host program change", "RESET",
                                   "Type switch"};

// Audio blocks on a thread of their own, each taking the plug-in mutex as the host binding's
// block does; the longest time a block waited for it is noted.
class AudioBlocks {
 public:
  AudioBlocks(Vexlora3* plug, double rate) : mThread([this, plug, rate] { Run(plug, rate); }) {}
  ~AudioBlocks() {
    mStop = true;
    mThread.join();
  }
  long Blocks() const { return mBlocks.load(); }
  double LongestWaitUs() const { return static_cast<double>(mLongestWaitNs.load()) / 1000.0; }
  void ForgetWaits() { mLongestWaitNs = 0; }
  void RunsFor(long count) const {
    const long until = Blocks() + count;
    while (Blocks() < until) std::this_thread::sleep_for(std::chrono::microseconds(50));
  }

 private:
  void Run(Vexlora3* plug, double rate) {
    using Clock = std::chrono::steady_clock;
    std::vector<float> in(2 * 512), out(2 * 512);
    for (int i = 0; i < 512; ++i)
      in[i] = in[512 + i] = static_cast<float>(0.3 * std::sin(2.0 * M_PI * 997.0 * i / rate));
    std::vector<float> block(in);
    float* ins[2] = {block.data(), block.data() + 512};
    float* outs[2] = {out.data(), out.data() + 512};
    while (!mStop.load()) {
      const Clock::time_point asked = Clock::now();
      {
        WDL_MutexLock lock(plug->GetMutex());
        const long waited = static_cast<long>(std::chrono::nanoseconds(Clock::now() - asked).count());
        if (waited > mLongestWaitNs.load()) mLongestWaitNs = waited;
        std::copy(in.begin(), in.end(), block.begin());
        plug->ProcessAudio(ins, outs, 512);
      }
      ++mBlocks;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }

  std::atomic<bool> mStop{false};
  std::atomic<long> mBlocks{0};
  std::atomic<long> mLongestWaitNs{0};
  std::thread mThread;
};

// The meter in the simulated host at a rate with the 10 s window, its editor open, a user preset
// and a preset file of that window, and two host states of it, one of each meter type.
struct Hosted {
  TempHome home;
  DigiHostEngine engine;
  DigiHostInstance* instance = nullptr;
  Vexlora3* plug = nullptr;
  IGraphics* editor = nullptr;
  std::string file;
  std::vector<unsigned char> chunks[2];

  explicit Hosted(long rate) {
    MacWorld::Reset();
    std::string error;
    engine.LoadBundle(SFicBundleEntries{NewMachOPlugIn, CloseMachOPlugIn, FicGetPlugIn}, &error);
    instance = engine.CreateInstance('EFN2', rate, 512, &error);
    plug = static_cast<Vexlora3*>(static_cast<IPlugProcess*>(instance->GetMidiRefCon())->GetPlug());
    instance->OpenEditor(&error);
    engine.RunEventLoop(1);
    editor = plug->GetGraphics();
    instance->SetControlPlain(PARAM_RMS_WINDOW + PARAM_CONTROL_OFFSET, 10000.0);
    file = home.ProductFolder() + "Ten seconds.fxp";
    WDL_String path(file.c_str());
    plug->SaveProgramAsFXPName(&path, "Ten seconds");
    plug->OnParamChange(CMD_RESCAN_PRESETS);
    instance->SaveChunk(&chunks[0]);
    instance->SetControlPlain(PARAM_METER_TYPE + PARAM_CONTROL_OFFSET, METER_TYPE_EBU);
    instance->SaveChunk(&chunks[1]);
  }
  ~Hosted() {
    instance->CloseEditor();
    engine.UnloadBundle();
    MacWorld::Reset();
  }

  void Press(int x, int y) {
    instance->EditorMouseDown(x, y);
    instance->EditorMouseUp(x, y);
  }
  // The preset selector's name clicked, its menu answered with path.
  void Choose(std::vector<std::string> path) {
    IExtPresetMenu_SVG1* menu = nullptr;
    for (int i = 0; i < editor->GetNControls() && !menu; ++i)
      menu = dynamic_cast<IExtPresetMenu_SVG1*>(editor->GetControl(i));
    const IRECT name = menu->GetRectResize(menu->mNameArea);
    MacWorld::ScriptMenuChoice(std::move(path));
    Press((name.L + name.R) / 2, (name.T + name.B) / 2);
  }
  void Run(int operation, int turn) {
    switch (operation) {
      case 0:
        Choose({"Factory", turn % 2 ? "LUFS EBU R128" : "dB K-20"});
        break;
      case 1:
        Choose({"Reset to Default"});
        break;
      case 2:
        Choose({"User", "Ten seconds"});
        break;
      case 3:
        MacWorld::ScriptPanelAnswer(1, file);
        Choose({"Load Preset..."});
        break;
      case 4:
        instance->RestoreChunk(chunks[turn % 2]);
        break;
      case 5:
        for (int i = 0; i < editor->GetNControls(); ++i) {
          auto* spot = dynamic_cast<ISVGClickControl*>(editor->GetControl(i));
          if (!spot || spot->mActionIdx != CMD_RESET_METERS) continue;
          const IRECT* r = spot->GetRECT();
          Press((r->L + r->R) / 2, (r->T + r->B) / 2);
          break;
        }
        break;
      default:
        plug->SetParameterFromGUI(PARAM_METER_TYPE, turn % 2 ? 1.0 : 0.0);
        break;
    }
  }
};

void BM_AudioWait(benchmark::State& state) {
  const int operation = static_cast<int>(state.range(0));
  const long rate = static_cast<long>(state.range(1));
  state.SetLabel(kOperations[operation]);
  Hosted hosted(rate);
  AudioBlocks audio(hosted.plug, static_cast<double>(rate));
  std::vector<double> waits;
  int turn = 0;
  for (auto _ : state) {
    state.PauseTiming();
    audio.RunsFor(1);
    audio.ForgetWaits();
    // At a different point of the audio's cycle each time.
    std::this_thread::sleep_for(std::chrono::microseconds(53 * (turn % 7)));
    state.ResumeTiming();
    hosted.Run(operation, turn++);
    state.PauseTiming();
    audio.RunsFor(1);
    waits.push_back(audio.LongestWaitUs());
    state.ResumeTiming();
  }
  std::sort(waits.begin(), waits.end());
  state.counters["median_wait_us"] = waits[waits.size() / 2];
  state.counters["longest_wait_us"] = waits.back();
}

}  // namespace

BENCHMARK(BM_AudioWait)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {48000, 192000, 384000}})
    ->ArgNames({"operation", "rate"})
    ->Iterations(60)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
