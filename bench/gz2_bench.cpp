// The ".gz2" steps on uniformly random ternary data, the counting of the values included;
// the drawing of the plot is not (click_bench times the whole click with it).
#include <benchmark/benchmark.h>

#include "shared/steps.h"
#include "ternary_data.h"
#include "support/memory_steps.h"

using namespace Module1;

namespace {

Bytes ternary(std::size_t n)
{
    std::mt19937_64 rng(2);
    return randomTernary(n, rng);
}

const Plot noPlot = [](const Counts&) {};

std::uint64_t run(Step step, const Bytes& input)
{
    MemorySource in(input);
    std::uint64_t bytes = 0;
    CountingSink out(bytes);
    step(in, out, noPlot);
    return bytes;
}

void BM_gzip2Step(benchmark::State& state)
{
    const Bytes input = ternary(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(run(gzip2Step, input));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

void BM_ungzip2Step(benchmark::State& state)
{
    const Bytes packed = *runOnBytes(gzip2Step, ternary(static_cast<std::size_t>(state.range(0))), noPlot);
    for (auto _ : state) benchmark::DoNotOptimize(run(ungzip2Step, packed));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * state.range(0)));
}

}  // namespace

BENCHMARK(BM_gzip2Step)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ungzip2Step)->Arg(1 << 20)->Arg(16 << 20)->Unit(benchmark::kMillisecond);
