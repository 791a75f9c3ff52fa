// Per-sample cost of the RMS meter with its six weighting filters in front, as the
// audio path runs it: holds, peaks and true peaks of the six inputs, each input
// through its own weighting filter, then the loudness of the "6 Ch." set.
// libebur128 on the same six channels is timed alongside for comparison.
#include <benchmark/benchmark.h>
#include <ebur128.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchCounters.h"
#include "RMSMM6.h"
#include "W_Filter.h"

namespace {
constexpr double kRate = 48000.0;
constexpr size_t kFrames = 48000;  // one second, replayed

// Six channels of noise at about -20 dBFS, interleaved.
const std::vector<double>& Signal() {
  static const std::vector<double> s = [] {
    std::vector<double> v(kFrames * 6);
    std::mt19937 gen(1);
    std::uniform_real_distribution<double> d(-0.17, 0.17);
    for (double& x : v) x = d(gen);
    return v;
  }();
  return s;
}

// The weighting kind the audio path passes for a filter type.
int KindOf(int type) { return type == 1 ? 1 : type == 5 ? 2 : 0; }

// One run of frames as the plug-in's audio path meters it while the transport runs: the weighting
// filters of the set's count channels from the first (none for a weighting that passes the
// frames through), then the true peaks, and the holds, the largest sample and the windows in one
// pass.
void MeterRun(RMSMM6& meter, W_Filter* filters, int count, const double* s, int frames, int set, int kind,
              double* weighted) {
  const bool weigh = !filters[0].PassesThrough();
  if (weigh) W_Filter::ProcessChannels(filters, 0, count, s, frames, weighted);
  meter.MeterFrames(s, weigh ? weighted : nullptr, frames, set, kind);
}

// Arguments: the weighting type, and frame by frame (0) or runs of 256 frames at once (1),
// as the plug-in's audio path hands them over.
void BM_RMSMeterWithWeighting(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  const bool atOnce = state.range(1) != 0;
  const int kind = KindOf(type);
  const int set = RMS_CH_6;
  std::unique_ptr<RMSMM6> meter(new RMSMM6());
  meter->Init(10.0, 10000.0, kRate);
  meter->SetWindow(400.0);
  meter->mMeterMode = RMS_MODE_SUM;
  W_Filter filters[6];
  for (W_Filter& f : filters) f.Init(type, kRate);

  const std::vector<double>& sig = Signal();
  std::vector<double> weighted(8 * 256);
  for (auto _ : state) {
    const double* s = sig.data();
    if (atOnce) {
      for (size_t n = 0; n < kFrames; n += 256, s += 6 * 256) {
        const int count = static_cast<int>(std::min<size_t>(256, kFrames - n));
        MeterRun(*meter, filters, 6, s, count, set, kind, weighted.data());
      }
    } else {
      for (size_t n = 0; n < kFrames; ++n, s += 6) {
        meter->Process_M(s[0], s[1], s[2], s[3], s[4], s[5], 1.0, set);
        meter->Process_Peak(s[0], s[1], s[2], s[3], s[4], s[5], 1.0, set);
        double w[6];
        for (int k = 0; k < 6; ++k) w[k] = filters[k].Process(s[k]);
        meter->Process_Loudness(w[0], w[1], w[2], w[3], w[4], w[5], 1.0, set, kind);
      }
    }
    benchmark::DoNotOptimize(meter->mMomentaryMS.load());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kFrames);
  CountSecondsPerFrame(state, kFrames);
  static const char* const kNames[] = {"---", "BS1770", "Leq(A)", "Leq(B)", "Leq(C)", "Leq(M)", "Leq(A)+3"};
  state.SetLabel(std::string(kNames[type]) + (atOnce ? ", at once" : ", frame by frame"));
}
BENCHMARK(BM_RMSMeterWithWeighting)->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {0, 1}})->Unit(benchmark::kMicrosecond);

// As the plug-in's audio path runs the meter while the transport runs, in runs of 256 frames
// (MeterRun). Arguments: the weighting type, the set ("Left" or "6 Ch.")
// and the rate in kHz (the true peaks oversample up to 96 kHz). The window is the default 600 ms.
void BM_RMSMeterAsTheAudioPathRunsIt(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  const int set = static_cast<int>(state.range(1));
  const double rate = 1000.0 * static_cast<double>(state.range(2));
  std::unique_ptr<RMSMM6> meter(new RMSMM6());
  meter->Init(10.0, 10000.0, rate);
  meter->SetWindow(600.0);
  W_Filter filters[6];
  for (W_Filter& f : filters) f.Init(type, rate);
  const int count = set == RMS_CH_6 ? 6 : 1;

  const std::vector<double>& sig = Signal();
  std::vector<double> weighted(8 * 256);
  for (auto _ : state) {
    const double* s = sig.data();
    for (size_t n = 0; n < kFrames; n += 256, s += 6 * 256) {
      const int frames = static_cast<int>(std::min<size_t>(256, kFrames - n));
      MeterRun(*meter, filters, count, s, frames, set, KindOf(type), weighted.data());
    }
    benchmark::DoNotOptimize(meter->mMomentaryMS.load());
  }
  CountSecondsPerFrame(state, kFrames);
  state.SetLabel(std::string(set == RMS_CH_6 ? "6 Ch." : "Left") + (type ? ", weighted" : ""));
}
BENCHMARK(BM_RMSMeterAsTheAudioPathRunsIt)
    ->ArgsProduct({{0, 1}, {RMS_CH_LEFT, RMS_CH_6}, {48, 192}})
    ->Unit(benchmark::kMicrosecond);

// Only the six weighting filters, to separate their share.
void BM_WeightingFiltersOnly(benchmark::State& state) {
  const int type = static_cast<int>(state.range(0));
  W_Filter filters[6];
  for (W_Filter& f : filters) f.Init(type, kRate);
  const std::vector<double>& sig = Signal();
  for (auto _ : state) {
    const double* s = sig.data();
    double acc = 0.0;
    for (size_t n = 0; n < kFrames; ++n, s += 6)
      for (int k = 0; k < 6; ++k) acc += filters[k].Process(s[k]);
    benchmark::DoNotOptimize(acc);
  }
  CountSecondsPerFrame(state, kFrames);
}
BENCHMARK(BM_WeightingFiltersOnly)->DenseRange(0, 6)->Unit(benchmark::kMicrosecond);

// libebur128, six channels, momentary, integrated and true peak, fed per block.
void BM_Libebur128SixChannels(benchmark::State& state) {
  ebur128_state* st =
      ebur128_init(6, static_cast<unsigned long>(kRate), EBUR128_MODE_M | EBUR128_MODE_I | EBUR128_MODE_TRUE_PEAK);
  const std::vector<double>& sig = Signal();
  for (auto _ : state) ebur128_add_frames_double(st, sig.data(), kFrames);
  ebur128_destroy(&st);
  CountSecondsPerFrame(state, kFrames);
}
BENCHMARK(BM_Libebur128SixChannels)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
