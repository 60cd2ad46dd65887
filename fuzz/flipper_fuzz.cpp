// flipper whole, in-process: the output is the reversal of the numbers
// scanf would have read, or nothing with status 1 and one message line.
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

void expect_failure(const captured& got)
{
    if (got.status != 1 || !got.out.empty() || got.err.rfind("flipper: expected ", 0) != 0 ||
        got.err.find('\n') != got.err.size() - 1)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto [piece, input] = decode_input(data, size);
    const captured got = run_captured(flipper_run, input, piece);

    const reference_token count = reference_scan<std::int64_t>(input, 0);
    if (count.kind != reference_token::ok || count.value < 0) {
        expect_failure(got);
        return 0;
    }
    std::vector<long long> numbers;
    std::size_t from = count.used;
    while (numbers.size() < static_cast<unsigned long long>(count.value)) {
        const reference_token number = reference_scan<std::int32_t>(input, from);
        if (number.kind != reference_token::ok)
            break;
        numbers.push_back(number.value);
        from += number.used;
    }
    if (numbers.size() < static_cast<unsigned long long>(count.value)) {
        expect_failure(got);
        return 0;
    }
    std::string expected;
    for (auto n = numbers.rbegin(); n != numbers.rend(); ++n)
        expected += std::to_string(*n) + ' ';
    if (got.status != 0 || !got.err.empty() || got.out != expected)
        std::abort();
    return 0;
}
