// Long numbers: one multiplication and one division over a number of that many digits,
// and the whole factorial.
#include <benchmark/benchmark.h>

#include <random>

#include "longnum/factorial.h"
#include "longnum/sl.h"

using namespace Module1;

namespace {

// A number of that many random digits, the top one not 0.
SL randomSL(std::int64_t digits)
{
    std::mt19937 rng(5);
    SL num(static_cast<std::size_t>(digits));
    for (auto& d : num) d = static_cast<std::uint8_t>(rng());
    num.back() |= 1;
    return num;
}

void BM_mulSL(benchmark::State& state)
{
    const SL start = randomSL(state.range(0));
    SL num = start;
    for (auto _ : state) {
        mulSL(num, 8388607, 12345);
        benchmark::DoNotOptimize(num.data());
        state.PauseTiming();
        num = start;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(start.size()));
}

void BM_divSL(benchmark::State& state)
{
    const SL start = randomSL(state.range(0));
    SL num = start;
    for (auto _ : state) {
        benchmark::DoNotOptimize(divSL(num, 1000000));
        state.PauseTiming();
        num = start;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(start.size()));
}

void BM_factorialText(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(factorialText(static_cast<std::int32_t>(state.range(0))));
}

}  // namespace

BENCHMARK(BM_mulSL)->Arg(1 << 10)->Arg(1 << 14)->Arg(1 << 20);
BENCHMARK(BM_divSL)->Arg(1 << 10)->Arg(1 << 14)->Arg(1 << 20);
BENCHMARK(BM_factorialText)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
