// flipper whole, in-process: the output is the reversal of the numbers
// scanf would have read, or nothing with status 1 and the very message
// the oracle works out, "read M" and the reason included.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "flipper.h"
#include "fuzz_input.h"
#include "reference.h"
#include "run_capture.h"

namespace {

// Exactly one failure: status 1, nothing written, and the one line the
// oracle expects.
void expect_failure(const captured& got, const std::string& message)
{
    if (got.status != 1 || !got.out.empty() || got.err != "flipper: " + message + "\n")
        std::abort();
}

const char* why_short(const reference_token& token)
{
    switch (token.kind) {
    case reference_token::end: return "the input ended";
    case reference_token::not_number: return "a token is not a number";
    default: return "a number is outside the 32-bit range";
    }
}

std::string count_failure(const reference_token& count)
{
    switch (count.kind) {
    case reference_token::end: return "found the end of the input";
    case reference_token::not_number: return "found something else";
    case reference_token::too_large: return "found a number above 9223372036854775807";
    default: return "found a negative number";  // below the range, or negative
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto [piece, input] = decode_input(data, size);
    const captured got = run_captured(
        [](int_source& in, const output& out, std::FILE* err) { return flipper_run(in, out, err); },
        input, piece);

    const reference_token count = reference_scan<std::int64_t>(input, 0);
    if (count.kind != reference_token::ok || count.value < 0) {
        expect_failure(got, "expected a count of numbers, " + count_failure(count));
        return 0;
    }
    std::vector<long long> numbers;
    std::size_t from = count.used;
    reference_token number{};
    while (numbers.size() < static_cast<unsigned long long>(count.value)) {
        number = reference_scan<std::int32_t>(input, from);
        if (number.kind != reference_token::ok)
            break;
        numbers.push_back(number.value);
        from += number.used;
    }
    if (numbers.size() < static_cast<unsigned long long>(count.value)) {
        expect_failure(got, "expected " + std::to_string(count.value) + " numbers, read " +
                                std::to_string(numbers.size()) + ": " + why_short(number));
        return 0;
    }
    std::string expected;
    for (auto n = numbers.rbegin(); n != numbers.rend(); ++n)
        expected += std::to_string(*n) + ' ';
    if (got.status != 0 || !got.err.empty() || got.out != expected)
        std::abort();
    return 0;
}
