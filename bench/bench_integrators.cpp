// Per-block cost of the gated integrators with a given number of stored blocks: each
// integrator is made with that capacity and filled until it wraps, so every timed block
// replaces the oldest one and the store stays full, as an hour into a session at 36000.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "LRA.h"
#include "LoudnessMath.h"
#include "RMSInt.h"

namespace {
// Block mean squares of a programme: levels spread around -23 LUFS (kind 0), or a slow
// rise over the whole store (kind 1), which keeps the stored blocks in ascending order.
std::vector<double> Blocks(int count, int kind) {
  std::vector<double> v(count);
  std::mt19937 gen(3);
  std::normal_distribution<double> spread(-23.0, 4.0);
  for (int i = 0; i < count; ++i) {
    const double lufs = kind == 0 ? spread(gen) : -60.0 + 50.0 * i / count;
    v[i] = LoudnessToMeanSquare(lufs);
  }
  return v;
}

const char* KindName(int kind) { return kind == 0 ? "programme" : "rising"; }

template <typename Integrator>
void RunIntegrator(benchmark::State& state) {
  const int stored = static_cast<int>(state.range(0));
  const int kind = static_cast<int>(state.range(1));
  std::unique_ptr<Integrator> integrator(new Integrator());
  integrator->Init(stored);
  // Twice the store: the second half of the blocks is fed while timing, round and round.
  const std::vector<double> blocks = Blocks(2 * stored, kind);
  for (int i = 0; i < stored; ++i) integrator->Process(blocks[i]);
  size_t next = stored;
  for (auto _ : state) {
    integrator->Process(blocks[next]);
    next = next + 1 == blocks.size() ? 0 : next + 1;
  }
  state.SetLabel(KindName(kind));
}

void BM_RMSInt_Process(benchmark::State& state) {
  RunIntegrator<RMSInt>(state);
  benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_RMSInt_Process)->ArgsProduct({{1000, 10000, 36000}, {0, 1}});

void BM_LRA_Process(benchmark::State& state) {
  RunIntegrator<LRA>(state);
  benchmark::DoNotOptimize(state.iterations());
}
BENCHMARK(BM_LRA_Process)->ArgsProduct({{1000, 10000, 36000}, {0, 1}});
}  // namespace

BENCHMARK_MAIN();
