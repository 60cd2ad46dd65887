// build_a_tower on lists where every pass stops one short of its limit:
// about n/2 passes, the worst case for a scan that walks every index.
#include <vector>

#include <benchmark/benchmark.h>

#include "stacker.h"
#include "tower_literal.h"

using namespace smalltools;
using namespace stacker;

std::size_t fast_height(const std::vector<man>& vman) { return build_a_tower(vman); }

template <std::size_t (*height)(const std::vector<man>&)>
void many_passes(benchmark::State& state)
{
    const auto vman = many_pass_list(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(height(vman));
    state.SetComplexityN(state.range(0));
}
BENCHMARK(many_passes<fast_height>)
    ->Name("tower")->RangeMultiplier(10)->Range(1000, 1000000)->Complexity();
// Quadratic: 10^6 men would take minutes.
BENCHMARK(many_passes<build_a_tower_literal>)
    ->Name("tower_literal")->RangeMultiplier(10)->Range(1000, 100000)->Complexity();

BENCHMARK_MAIN();
