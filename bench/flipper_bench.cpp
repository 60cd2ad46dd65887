// flipper's work in-process, without the descriptors, for scanning (as
// flipper scans: windows of short numbers, one by one otherwise) and for
// formatting, on long numbers (random 32-bit) and short ones (0 to 99),
// and a whole run with its output thrown away.  The scans run in every
// form of the scanner this processor has, named after the row (scan/avx2),
// beside the one the program chooses, on each shape of input (shape: 0
// random numbers, 1 short ones, 2 CRLF lines, 3 long white space, 4 signs
// and leading zeros).  Each reports the time a number (ns_a_number) and
// the text's bytes a second, the figures the docs quote.
#include <cstdint>
#include <functional>
#include <utility>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include "flipper.h"

using namespace smalltools;
using namespace flipper;

namespace {

constexpr std::size_t count = 1000000;

// The figures the docs quote, for a run over text of bytes bytes.
void report(benchmark::State& state, std::size_t bytes)
{
    const auto runs = static_cast<double>(state.iterations());
    state.counters["ns_a_number"] =
        benchmark::Counter(runs * count, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) *
                            static_cast<std::int64_t>(bytes));
}

std::vector<std::int32_t> random_values(bool short_numbers)
{
    std::mt19937 rng(2);
    std::vector<std::int32_t> values(count);
    for (auto& v : values)
        v = short_numbers ? static_cast<std::int32_t>(rng() % 100)
                          : static_cast<std::int32_t>(rng());
    return values;
}

std::string text_of(const std::vector<std::int32_t>& values)
{
    std::string text = std::to_string(values.size());
    for (std::int32_t v : values)
        text += ' ' + std::to_string(v);
    return text;
}

// The shapes of input the scans are timed on, each of count numbers after
// the count, the numbers random 32-bit ones but for short_numbers.
enum shape : int { random_numbers, short_numbers, crlf_lines, long_space, signs_and_zeros };

std::string text_of_shape(int shape)
{
    const std::vector<std::int32_t> values = random_values(shape == short_numbers);
    if (shape == random_numbers || shape == short_numbers)
        return text_of(values);
    std::mt19937 rng(3);
    std::string text = std::to_string(values.size());
    for (std::int32_t v : values) {
        if (shape == crlf_lines) {
            text += "\r\n" + std::to_string(v);
        } else if (shape == long_space) {
            // 1 to 40 blanks, a tab or a line's end among them at times.
            text.append(1 + rng() % 40, ' ');
            text += " \t\n"[rng() % 3];
            text += std::to_string(v);
        } else {
            // '+' before half the numbers that have no '-', and one or
            // two leading zeros before a third of all.
            const std::string digits = std::to_string(v < 0 ? -std::int64_t{v} : v);
            text += ' ';
            text += v < 0 ? "-" : rng() % 2 != 0 ? "+" : "";
            text.append(rng() % 3 == 0 ? 1 + rng() % 2 : 0, '0');
            text += digits;
        }
    }
    return text;
}

void scan(benchmark::State& state, const scan_form& form)
{
    std::vector<std::int32_t> values(count);
    const std::string text = text_of_shape(static_cast<int>(state.range(0)));
    static int_source source;
    for (auto _ : state) {
        source_from_memory(source, text.data(), text.size());
        std::int64_t number = 0;
        scan_int(source, number);
        std::size_t read = 0;
        many_state many;
        // A scan that stopped early would report a fast figure.
        if (form.scan_many(source, values.data(), values.size(), read, many) !=
                scan_status::ok ||
            read != count) {
            state.SkipWithError("the scan stopped early");
            return;
        }
        benchmark::DoNotOptimize(values.data());
    }
    report(state, text.size());
}

// Counting without the values, as the first pass over a file does.
void count_only(benchmark::State& state, const scan_form& form)
{
    const std::string text = text_of_shape(static_cast<int>(state.range(0)));
    static int_source source;
    for (auto _ : state) {
        source_from_memory(source, text.data(), text.size());
        std::int64_t number = 0;
        scan_int(source, number);
        std::uint64_t counted = 0;
        many_state many;
        if (form.count_many(source, counted, many) != scan_status::end || counted != count) {
            state.SkipWithError("the count stopped early");
            return;
        }
        benchmark::DoNotOptimize(counted);
    }
    report(state, text.size());
}

// Taking the numbers as their text in reverse order, as the second pass
// over a file does.
void reverse_text(benchmark::State& state, const scan_form& form)
{
    const std::string text = text_of_shape(static_cast<int>(state.range(0)));
    std::vector<char> room(reversed_room(count));
    static int_source source;
    for (auto _ : state) {
        source_from_memory(source, text.data(), text.size());
        std::int64_t number = 0;
        scan_int(source, number);
        char* out = room.data() + room.size();
        std::size_t read = 0;
        many_state many;
        if (form.take_reversed(source, count, out, read, many) != scan_status::ok ||
            read != count) {
            state.SkipWithError("the scan stopped early");
            return;
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    report(state, text.size());
}

void format(benchmark::State& state)
{
    const std::vector<std::int32_t> values = random_values(state.range(0) != 0);
    std::vector<char> text(12 * count + 16);
    std::size_t bytes = 0;
    for (auto _ : state) {
        char* at = text.data();
        for (std::int32_t v : values)
            at = put_number(at, v);
        benchmark::DoNotOptimize(at);
        benchmark::ClobberMemory();
        bytes = static_cast<std::size_t>(at - text.data());
    }
    report(state, bytes);
}
BENCHMARK(format)->ArgName("short")->Arg(0)->Arg(1);

void run(benchmark::State& state)
{
    const std::string text = text_of(random_values(state.range(0) != 0));
    static int_source source;
    const int sink = open("/dev/null", O_WRONLY);
    for (auto _ : state) {
        source_from_memory(source, text.data(), text.size());
        if (stream_path_run(source, output{sink}, stderr) != 0) {
            state.SkipWithError("the run failed");
            break;
        }
    }
    close(sink);
    report(state, text.size());
}
BENCHMARK(run)->ArgName("short")->Arg(0)->Arg(1);

// The three scans in each form that runs here, in the order built_forms
// gives them, then the form the program chooses under its own name.
void register_scans()
{
    using scan_row = void (*)(benchmark::State&, const scan_form&);
    const std::pair<const char*, scan_row> rows[] = {
        {"scan", scan}, {"count_only", count_only}, {"reverse_text", reverse_text}};
    for (const auto& [name, row] : rows) {
        for (const scan_form* form : built_forms())
            if (form->runs_here())
                benchmark::RegisterBenchmark((std::string(name) + "/" + form->name).c_str(), row,
                                             std::cref(*form))
                    ->ArgName("shape")
                    ->DenseRange(random_numbers, signs_and_zeros);
        benchmark::RegisterBenchmark(name, row, std::cref(chosen_form()))
            ->ArgName("shape")
            ->DenseRange(random_numbers, signs_and_zeros);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    register_scans();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
