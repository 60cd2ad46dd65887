// flipper's work in-process, without the descriptors: scanning numbers
// from memory, and the whole run with its output thrown away.
#include <cstdio>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "flipper.h"

static std::string random_numbers(std::size_t count)
{
    std::mt19937 rng(2);
    std::string text = std::to_string(count) + '\n';
    for (std::size_t i = 0; i < count; ++i)
        text += std::to_string(static_cast<std::int32_t>(rng())) + '\n';
    return text;
}

static void scan(benchmark::State& state)
{
    const std::string text = random_numbers(1000000);
    static int_source source;
    for (auto _ : state) {
        source_from_memory(source, text.data(), text.size());
        std::int32_t value = 0;
        std::int64_t sum = 0;
        while (scan_int(source, value) == scan_status::ok)
            sum += value;
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(scan);

static void run(benchmark::State& state)
{
    const std::string text = random_numbers(1000000);
    static int_source source;
    const int sink = open("/dev/null", O_WRONLY);
    for (auto _ : state) {
        source_from_memory(source, text.data(), text.size());
        benchmark::DoNotOptimize(flipper_run(source, output{sink}, stderr));
    }
    close(sink);
    state.SetItemsProcessed(state.iterations() * 1000000);
}
BENCHMARK(run);

BENCHMARK_MAIN();
