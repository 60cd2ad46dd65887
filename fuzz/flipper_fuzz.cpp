// flipper whole, in-process: the output is the reversal of the numbers
// scanf would have read, or nothing with status 1 and the very message
// the oracle works out, "read M" and the reason included.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "flipper.h"
#include "fuzz_input.h"
#include "fuzz_report.h"
#include "reference.h"
#include "run_capture.h"

using namespace smalltools;
using namespace flipper;

namespace {

// Exactly one failure: status 1, nothing written, and the one line the
// oracle expects.
void expect_failure(const std::string& input, const captured& got, const std::string& message)
{
    const captured expected{1, "", "flipper: " + message + "\n"};
    if (got.status != expected.status || got.out != expected.out || got.err != expected.err)
        mismatch(quoted_bytes(input), described(expected), described(got));
}

// Where the token at from begins: past the C locale's white space.
std::size_t token_start(const std::string& input, std::size_t from)
{
    while (from < input.size() && std::isspace(static_cast<unsigned char>(input[from])))
        ++from;
    return from;
}

// The bytes [begin, end) of input as a message shows them: at most 20,
// then "...", each byte outside printable ASCII (and a quote or a
// backslash) escaped, in quotes if asked.
std::string shown(const std::string& input, std::size_t begin, std::size_t end, bool quoted)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string text = quoted ? "\"" : "";
    for (std::size_t i = begin; i < end && i < begin + 20; ++i) {
        const auto byte = static_cast<unsigned char>(input[i]);
        if (byte == '"' || byte == '\\')
            text += std::string("\\") + static_cast<char>(byte);
        else if (std::isprint(byte))
            text += static_cast<char>(byte);
        else
            text += std::string("\\x") + hex[byte >> 4] + hex[byte & 15];
    }
    if (end > begin + 20)
        text += "...";
    return quoted ? text + '"' : text;
}

// What a failed scan of the token at from says of it: a sign and the
// byte that is no digit, or a sign and its digits.
std::string what_is_wrong(const std::string& input, std::size_t from, const reference_token& token)
{
    const std::size_t t = token_start(input, from);
    const std::string at = " at byte " + std::to_string(t);
    if (token.kind == reference_token::not_number) {
        const std::size_t sign = input[t] == '+' || input[t] == '-';
        return shown(input, t, std::min(t + sign + 1, input.size()), true) + at +
               " is not a number";
    }
    return shown(input, t, from + token.used, false) + at + " is outside the 32-bit range";
}

std::string count_failure(const std::string& input, const reference_token& count)
{
    const std::size_t t = token_start(input, 0);
    const std::string at = " at byte " + std::to_string(t);
    switch (count.kind) {
    case reference_token::end:
        return "found the end of the input";
    case reference_token::not_number: {
        const std::size_t sign = input[t] == '+' || input[t] == '-';
        return "found " + shown(input, t, std::min(t + sign + 1, input.size()), true) + at;
    }
    case reference_token::too_large:
        return "found " + shown(input, t, count.used, false) + at + ", above 9223372036854775807";
    case reference_token::too_small:
        return "found the negative number " + shown(input, t, count.used, false) + at;
    default:  // in range, and negative
        return "found the negative number " + std::to_string(count.value) + at;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto [piece, input] = decode_input(data, size);
    const captured got = run_captured(
        [](int_source& in, const output& out, std::FILE* err) { return stream_path_run(in, out, err); },
        input, piece);

    const reference_token count = reference_scan<std::int64_t>(input, 0);
    if (count.kind != reference_token::ok || count.value < 0) {
        expect_failure(input, got, "expected a count of numbers, " + count_failure(input, count));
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
        expect_failure(input, got, "expected " + std::to_string(count.value) +
                                (count.value == 1 ? " number, read " : " numbers, read ") +
                                std::to_string(numbers.size()) + ": " +
                                (number.kind == reference_token::end
                                     ? std::string("the input ended")
                                     : what_is_wrong(input, from, number)));
        return 0;
    }
    std::string expected;
    for (auto n = numbers.rbegin(); n != numbers.rend(); ++n)
        expected += std::to_string(*n) + ' ';
    if (got.status != 0 || !got.err.empty() || got.out != expected)
        mismatch(quoted_bytes(input), described({0, expected, ""}), described(got));
    return 0;
}
