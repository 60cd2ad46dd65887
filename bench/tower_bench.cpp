// build_a_tower on lists where every pass stops one short of its limit:
// about n/2 passes, the worst case for a scan that walks every index.
#include <benchmark/benchmark.h>

#include "stacker.h"
#include "tower_literal.h"

static void tower(benchmark::State& state)
{
    const auto vman = many_pass_list(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(build_a_tower(vman));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(tower)->RangeMultiplier(10)->Range(1000, 1000000)->Complexity();

static void tower_literal(benchmark::State& state)
{
    const auto vman = many_pass_list(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(build_a_tower_literal(vman));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(tower_literal)->RangeMultiplier(10)->Range(1000, 100000)->Complexity();

BENCHMARK_MAIN();
