// Long numbers: one multiplication and one division over a number of n! bytes, and the
// whole factorial.
#include <benchmark/benchmark.h>

#include "longnum/factorial.h"
#include "longnum/sl.h"

using namespace Module1;

namespace {

SL factorialSL(int n)
{
    SL f{1};
    for (int m = 2; m <= n; ++m) mulSL(f, m, 0);
    return f;
}

void BM_mulSL(benchmark::State& state)
{
    const SL start = factorialSL(static_cast<int>(state.range(0)));
    SL num = start;
    for (auto _ : state) {
        mulSL(num, 8388607, 12345);
        benchmark::DoNotOptimize(num.data());
        state.PauseTiming();
        num = start;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * start.size()));
}

void BM_divSL(benchmark::State& state)
{
    const SL start = factorialSL(static_cast<int>(state.range(0)));
    SL num = start;
    for (auto _ : state) {
        benchmark::DoNotOptimize(divSL(num, 1000000));
        state.PauseTiming();
        num = start;
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * start.size()));
}

void BM_factorialText(benchmark::State& state)
{
    for (auto _ : state) benchmark::DoNotOptimize(factorialText(static_cast<std::int32_t>(state.range(0))));
}

}  // namespace

BENCHMARK(BM_mulSL)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_divSL)->Arg(1000)->Arg(10000)->Arg(100000);
BENCHMARK(BM_factorialText)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
