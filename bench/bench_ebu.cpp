// Per-frame cost of the EBU meter (5.1, every reading on), of the true-peak detector at each
// oversampling factor, and of libebur128 with every mode on, on the same 5.1 signal.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "BenchCounters.h"
#include "EBUMM6.h"
#include "Ebur128Reference.h"
#include "ISPD_ITU.h"
#include "LoudnessMath.h"
#include "VectorUnit.h"

namespace {
constexpr double kRate = 48000.0;
constexpr size_t kChunk = 4800;  // frames per iteration: one 100 ms block's worth

// 20 s of programme-like 5.1: filtered noise per channel under a slowly changing level, in
// full doubles, or rounded to floats as a host delivers its samples.
const std::vector<double>& Signal(bool floats = false) {
  static const std::vector<double> x = [] {
    const size_t frames = static_cast<size_t>(20 * kRate);
    std::vector<double> v(frames * 6);
    std::mt19937 gen(42);
    std::normal_distribution<double> white(0.0, 1.0);
    double lp[6] = {};
    const double cutoff[6] = {0.2, 0.25, 0.35, 0.01, 0.08, 0.1};
    for (size_t n = 0; n < frames; ++n) {
      const double t = n / kRate;
      const double gain = 0.05 * (1.2 + std::sin(2.0 * M_PI * 0.13 * t)) * (0.6 + 0.4 * std::sin(2.0 * M_PI * 4.3 * t));
      for (int c = 0; c < 6; ++c) {
        lp[c] += cutoff[c] * (white(gen) - lp[c]);
        v[n * 6 + c] = gain * lp[c];
      }
    }
    return v;
  }();
  static const std::vector<double> rounded = [] {
    std::vector<double> v(x);
    for (double& s : v) s = static_cast<float>(s);
    return v;
  }();
  return floats ? rounded : x;
}

// The kernels a benchmark runs on: 0 the portable unit, 1 AVX, 2 AVX2 with FMA, 3 AVX-512
// (the AVX levels: what the AVX unit uses on a processor that offers it).
bool UseKernels(benchmark::State& state, int64_t code) {
  const VectorUnit unit = code ? VectorUnit::Avx : VectorUnit::Portable;
  const AvxLevel level = code == 3 ? AvxLevel::Avx512 : code == 2 ? AvxLevel::Fma : AvxLevel::Avx;
  if (!VectorUnitAvailable(unit) || !AvxLevelAvailable(level)) {
    state.SkipWithError("vector unit not available");
    return false;
  }
  UseVectorUnit(unit);
  UseAvxLevel(level);
  return true;
}

// Back to the kernels the processor's best.
void BestKernels() {
  UseVectorUnit(VectorUnit::Avx);
  UseAvxLevel(AvxLevel::Avx512);
  if (ActiveAvxLevel() != AvxLevel::Avx512) UseAvxLevel(AvxLevel::Fma);
}

std::string KernelName(int64_t code) {
  const char* names[] = {"portable", "avx", "avx2+fma", "avx512"};
  return names[code];
}

void SetFramesProcessed(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kChunk));
  CountSecondsPerFrame(state, kChunk);
}

// Feeds the meter one chunk per iteration: all frames at once (as the plug-in does), or
// frame by frame through Process_M1 and Process1.
void RunMeter(benchmark::State& state, EBUMM6& m, bool atOnce, bool floats) {
  const std::vector<double>& x = Signal(floats);
  const size_t frames = x.size() / 6;
  size_t pos = 0;
  for (auto _ : state) {
    if (atOnce) {
      m.ProcessFrames(&x[pos * 6], static_cast<int>(kChunk), EBU_CH_5_1, 1);
    } else {
      for (size_t i = 0; i < kChunk; ++i) {
        const double* f = &x[(pos + i) * 6];
        m.Process_M1(f[0], f[1], f[2], f[3], f[4], f[5], EBU_CH_5_1);
        m.Process1(f[0], f[1], f[2], f[3], f[4], f[5], EBU_CH_5_1, 1);
      }
    }
    pos = (pos + kChunk) % frames;
    benchmark::DoNotOptimize(m.mMomentary.mValue);
  }
  SetFramesProcessed(state);
}

// Fills both integrators as after an hour of programme: 36000 stored blocks each, wrapped,
// so every block works on a full store.
void FillStores(EBUMM6& m) {
  std::mt19937 gen(3);
  std::normal_distribution<double> lufs(-23.0, 4.0);
  for (int i = 0; i < kIntegratorCapacity; ++i) {
    const double ms = LoudnessToMeanSquare(lufs(gen));
    m.mIntegrated.Process(ms);
    m.mRange.Process(ms);
  }
}

// Arguments: frames at once (1) or one by one (0); the kernels (see UseKernels); stores empty
// (0) or full as after an hour (1); samples in full doubles (0) or floats (1).
void BM_EBUMM6_51(benchmark::State& state) {
  const bool atOnce = state.range(0) != 0;
  if (!UseKernels(state, state.range(1))) return;
  std::unique_ptr<EBUMM6> m(new EBUMM6());
  m->Init(kRate);
  if (state.range(2)) FillStores(*m);
  RunMeter(state, *m, atOnce, state.range(3) != 0);
  BestKernels();
  state.SetLabel(std::string(atOnce ? "frames at once, " : "frame by frame, ") + KernelName(state.range(1)) +
                 (state.range(2) ? ", full stores" : "") + (state.range(3) ? ", floats" : ", doubles"));
}
BENCHMARK(BM_EBUMM6_51)
    ->ArgsProduct({{1}, {3, 2, 1}, {0, 1}, {1, 0}})
    ->Args({1, 0, 0, 1})
    ->Args({0, 1, 0, 1})
    ->Args({0, 0, 0, 1});

// Arguments of the detectors' benchmarks: rate, channels, the kernels (see UseKernels) and
// for runs, samples in full doubles (0) or floats (1).
bool SetUpDetectors(benchmark::State& state, ISPD_ITU* d) {
  if (!UseKernels(state, state.range(2))) return false;
  for (int c = 0; c < 6; ++c) d[c].Init(static_cast<double>(state.range(0)));
  return true;
}

void FinishDetectors(benchmark::State& state, const ISPD_ITU* d, bool floats) {
  BestKernels();
  SetFramesProcessed(state);
  state.SetLabel(std::string(d[0].mFactor == 4   ? "4x "
                             : d[0].mFactor == 2 ? "2x "
                                                 : "1x ") +
                 KernelName(state.range(2)) + (floats ? ", floats" : ", doubles"));
}

// The true-peak detectors alone: one channel or all six side by side, on each vector unit.
void BM_ISPD_ITU(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(1));
  ISPD_ITU d[6] = {};
  if (!SetUpDetectors(state, d)) return;
  const std::vector<double>& x = Signal();
  const size_t frames = x.size() / 6;
  size_t pos = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < kChunk; ++i) ISPD_ITU::ProcessChannels(d, &x[(pos + i) * 6], channels);
    pos = (pos + kChunk) % frames;
    benchmark::DoNotOptimize(d[0].mPeak);
  }
  FinishDetectors(state, d, false);
}
BENCHMARK(BM_ISPD_ITU)->ArgsProduct({{48000, 96000, 192000}, {1, 6}, {0, 1}});

// The detectors as the meters run them over many frames: each channel's run in turn.
void BM_ISPD_ITU_Run(benchmark::State& state) {
  const int channels = static_cast<int>(state.range(1));
  ISPD_ITU d[6] = {};
  if (!SetUpDetectors(state, d)) return;
  const bool floats = state.range(3) != 0;
  const std::vector<double>& x = Signal(floats);
  const size_t frames = x.size() / 6;
  std::vector<double> peaks(8 * ISPD_ITU::kMaxRun);
  size_t pos = 0;
  for (auto _ : state) {
    for (size_t i = 0; i < kChunk; i += ISPD_ITU::kMaxRun) {
      const int n = static_cast<int>(kChunk - i < ISPD_ITU::kMaxRun ? kChunk - i : ISPD_ITU::kMaxRun);
      for (int c = 0; c < channels; ++c) d[c].ProcessRun(&x[(pos + i) * 6 + c], 6, n, &peaks[c], 8);
    }
    pos = (pos + kChunk) % frames;
    benchmark::DoNotOptimize(peaks.data());
  }
  FinishDetectors(state, d, floats);
}
BENCHMARK(BM_ISPD_ITU_Run)
    ->ArgsProduct({{48000}, {1, 6}, {0, 1, 2, 3}, {1, 0}})
    ->ArgsProduct({{96000, 192000}, {1, 6}, {0, 1, 3}, {1}});

// libebur128 fed the same frames in the same chunks; queryEvery100ms also asks it for every
// reading once per chunk, as often as the EBU meter renews its block readings.
void RunReference(benchmark::State& state, bool query) {
  ebur128_state* st = MakeEbur128Reference51(kRate);
  const std::vector<double>& x = Signal();
  const size_t frames = x.size() / 6;
  size_t pos = 0;
  double v;
  for (auto _ : state) {
    ebur128_add_frames_double(st, &x[pos * 6], kChunk);
    pos = (pos + kChunk) % frames;
    if (query) {
      ebur128_loudness_momentary(st, &v);
      ebur128_loudness_shortterm(st, &v);
      ebur128_loudness_global(st, &v);
      ebur128_loudness_range(st, &v);
      for (unsigned c = 0; c < 6; ++c) ebur128_prev_true_peak(st, c, &v);
      benchmark::DoNotOptimize(v);
    }
  }
  SetFramesProcessed(state);
  ebur128_destroy(&st);
}

void BM_libebur128_51(benchmark::State& state) { RunReference(state, false); }
BENCHMARK(BM_libebur128_51);

void BM_libebur128_51_QueryEvery100ms(benchmark::State& state) { RunReference(state, true); }
BENCHMARK(BM_libebur128_51_QueryEvery100ms);
}  // namespace

BENCHMARK_MAIN();
