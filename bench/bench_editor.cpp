// The meter editor's cost on the editor thread: a whole redraw of the window at GUI scales 1, 2
// and 3, drawn anew and from the kept pictures (with the bytes these take), and one typical
// refresh tick at scale 1 (six bars, their value texts and the readouts changing), drawn by the
// product's own engine after audio played through the plug-in.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "IGraphics.h"
#include "TempHome.h"
#include "Vexlora3.h"

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 480;

// The plug-in at a GUI scale with six channels metered and its editor opened and placed, as the
// host binding resizes it.
struct Editor {
  TempHome home;
  std::unique_ptr<Vexlora3> plug;
  IGraphics* graphics = nullptr;
  std::vector<float> buffers = std::vector<float>(12 * kBlock);
  long frame = 0;

  explicit Editor(double scale) : plug(static_cast<Vexlora3*>(MakePlug())) {
    plug->SetIO(6, 6);
    plug->SetSampleRate(kRate);
    plug->Reset();
    SetPlain(PARAM_RMS_CHANNEL_CONFIG, RMS_CH_6);
    SetPlain(PARAM_GUI_SCALE, scale);
    graphics = plug->GetGraphics();
    plug->OnGUIOpen();
    plug->OnWindowResize(1);
    Play(0.5);
  }

  void SetPlain(int idx, double value) {
    WDL_MutexLock lock(plug->GetMutex());
    plug->GetParam(idx)->mValue = value;
    plug->OnParamChange(idx);
  }

  // Audio whose level moves with time, so every refresh has new values to show.
  void Play(double seconds) {
    const int blocks = static_cast<int>(seconds * kRate / kBlock);
    float* in[6];
    float* out[6];
    for (int c = 0; c < 6; ++c) {
      in[c] = buffers.data() + c * kBlock;
      out[c] = buffers.data() + (6 + c) * kBlock;
    }
    for (int b = 0; b < blocks; ++b) {
      for (int i = 0; i < kBlock; ++i, ++frame) {
        const double t = frame / kRate;
        const double level = 0.05 + 0.9 * (0.5 + 0.5 * std::sin(2.0 * M_PI * 0.37 * t));
        for (int c = 0; c < 6; ++c)
          in[c][i] = static_cast<float>(level / (c + 1) * std::sin(2.0 * M_PI * (220.0 * (c + 1)) * t));
      }
      plug->ProcessAudio(in, out, kBlock);
    }
  }

  void Tick() {
    IRECT dirty;
    if (graphics->IsDirty(&dirty)) graphics->Draw(&dirty);
  }
};

// A whole redraw with every picture drawn anew (the argument's second value 0) or blitted from
// the pictures the editor kept (1).
void BM_EditorFullRedraw(benchmark::State& state) {
  Editor editor(static_cast<double>(state.range(0)));
  IGraphics* g = editor.graphics;
  g->GetBitmapCache()->SetBypass(state.range(1) == 0);
  editor.Tick();
  for (auto _ : state) {
    IRECT all(0, 0, g->GetWidth(), g->GetHeight());
    g->Draw(&all);
    benchmark::DoNotOptimize(g->GetDrawBitmap()->getBits());
  }
  state.counters["kept"] = g->GetBitmapCache()->Bytes();
  state.counters["width"] = g->GetWidth();
  state.counters["height"] = g->GetHeight();
}
BENCHMARK(BM_EditorFullRedraw)->ArgsProduct({{1, 2, 3}, {0, 1}})->Unit(benchmark::kMillisecond);

// One tick after a readout period of audio: both flags raised, bars, value texts and readouts
// changed, the dirty controls drawn.
void BM_EditorRefreshTick(benchmark::State& state) {
  Editor editor(1.0);
  for (auto _ : state) {
    state.PauseTiming();
    editor.Play(0.2);
    state.ResumeTiming();
    editor.Tick();
  }
}
BENCHMARK(BM_EditorRefreshTick)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
