// The scanner against scanf and strtoll, token by token, as 32-bit and
// as 64-bit numbers, with the input delivered in pieces of a size the
// first byte chooses; and many numbers at once, the count without
// values, and the numbers taken as their text in reverse order, in every
// form of the scanner this processor runs, against the scanner one
// number at a time.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "fuzz_report.h"
#include "int_scan.h"
#include "reference.h"

using namespace smalltools;

namespace {

int_source source;

template <typename T>
void check(const std::string& text, std::size_t piece)
{
    source_from_memory(source, text.data(), text.size(), piece);
    std::size_t from = 0;
    for (;;) {
        T value = 0;
        const scan_status status = scan_int(source, value);
        const reference_token expected = reference_scan<T>(text, from);
        const auto fail = [&](const std::string& what, const std::string& want,
                              const std::string& got) {
            mismatch(quoted_bytes(text) + " in pieces of " + std::to_string(piece) + ", as " +
                         std::to_string(8 * sizeof(T)) + "-bit numbers, the token at byte " +
                         std::to_string(from),
                     what + ' ' + want, what + ' ' + got);
        };
        if (!agrees(status, expected))
            fail("status", "kind " + std::to_string(static_cast<int>(expected.kind)),
                 "status " + std::to_string(static_cast<int>(status)));
        if (status == scan_status::not_number)
            return;  // where scanf leaves a failed token is not compared
        if (consumed(source) != from + expected.used)
            fail("bytes consumed", std::to_string(from + expected.used),
                 std::to_string(consumed(source)));
        if (status != scan_status::ok)
            return;
        if (value != expected.value)
            fail("value", std::to_string(expected.value), std::to_string(value));
        from += expected.used;
    }
}

// The values, how many, the status and the bytes consumed: scan_many,
// asked for one number more than the input holds, as scan_int one by one.
void check_many(const scan_form& form, const std::string& text, std::size_t piece)
{
    static int_source one_by_one;
    source_from_memory(one_by_one, text.data(), text.size(), piece);
    std::vector<std::int32_t> expected;
    scan_status expected_status;
    for (std::int32_t value; (expected_status = scan_int(one_by_one, value)) == scan_status::ok;)
        expected.push_back(value);
    source_from_memory(source, text.data(), text.size(), piece);
    refill(source);  // as in check_count
    std::vector<std::int32_t> got(expected.size() + 1);
    std::size_t read = 0;
    many_state state;
    const scan_status status = form.scan_many(source, got.data(), got.size(), read, state);
    got.resize(read);
    const auto described = [](scan_status s, const std::vector<std::int32_t>& values,
                              std::size_t used) {
        std::string numbers;
        for (std::int32_t v : values)
            numbers += ' ' + std::to_string(v);
        return "status " + std::to_string(static_cast<int>(s)) + ", " + std::to_string(used) +
               " bytes," + numbers;
    };
    if (status != expected_status || got != expected ||
        (status != scan_status::not_number && consumed(source) != consumed(one_by_one)))
        mismatch(quoted_bytes(text) + " read many at once in pieces of " +
                     std::to_string(piece) + " by the " + form.name + " form",
                 described(expected_status, expected, consumed(one_by_one)),
                 described(status, got, consumed(source)));
}

// How many numbers, why the count stopped, the bytes consumed and the
// failing token: count_many as scan_int one by one.
void check_count(const scan_form& form, const std::string& text, std::size_t piece)
{
    static int_source one_by_one;
    source_from_memory(one_by_one, text.data(), text.size(), piece);
    source_from_memory(source, text.data(), text.size(), piece);
    std::uint64_t expected = 0;
    scan_status expected_status;
    for (std::int32_t value; (expected_status = scan_int(one_by_one, value)) == scan_status::ok;)
        ++expected;
    // The block is filled first: the first window of an empty block
    // settles nothing, and the window_pause numbers read one by one after
    // it would take the whole of most inputs.
    refill(source);
    std::uint64_t counted = 0;
    many_state state;
    const scan_status status = form.count_many(source, counted, state);
    const token_seen &got = source.token, &want = one_by_one.token;
    const auto described = [](scan_status s, std::uint64_t n, std::uint64_t used,
                              const token_seen& t) {
        return "status " + std::to_string(static_cast<int>(s)) + ", " + std::to_string(n) +
               " numbers, " + std::to_string(used) + " bytes, token at " + std::to_string(t.at) +
               ' ' + quoted_bytes(std::string(t.text, t.length)) + (t.longer ? "..." : "");
    };
    if (status != expected_status || counted != expected ||
        consumed(source) != consumed(one_by_one) ||
        (status != scan_status::end &&
         (got.at != want.at || std::string(got.text, got.length) !=
                                   std::string(want.text, want.length) ||
          got.longer != want.longer)))
        mismatch(quoted_bytes(text) + " counted in pieces of " + std::to_string(piece) +
                     " by the " + form.name + " form",
                 described(expected_status, expected, consumed(one_by_one), want),
                 described(status, counted, consumed(source), got));
}

// The text take_reversed makes of as many numbers as the input holds
// but one, against scan_int and put_number: the same text, count, status
// and bytes consumed.
void check_reversed(const scan_form& form, const std::string& text, std::size_t piece)
{
    static int_source one_by_one;
    source_from_memory(one_by_one, text.data(), text.size(), piece);
    std::vector<std::int32_t> values;
    for (std::int32_t value; scan_int(one_by_one, value) == scan_status::ok;)
        values.push_back(value);
    const std::size_t count = values.size() > 1 ? values.size() - 1 : values.size() + 1;
    values.resize(std::min(values.size(), count));
    std::string expected;
    for (auto v = values.rbegin(); v != values.rend(); ++v)
        expected += std::to_string(*v) + ' ';
    source_from_memory(one_by_one, text.data(), text.size(), piece);
    scan_status expected_status = scan_status::ok;
    for (std::size_t i = 0; i < count; ++i) {
        std::int32_t value;
        if ((expected_status = scan_int(one_by_one, value)) != scan_status::ok)
            break;
    }
    std::vector<char> room(reversed_room(count));
    char* const end = room.data() + room.size();
    char* out = end;
    std::size_t read = 0;
    many_state state;
    source_from_memory(source, text.data(), text.size(), piece);
    refill(source);  // as in check_count
    const scan_status status = form.take_reversed(source, count, out, read, state);
    const std::string got(out, end);
    if (status != expected_status || read != values.size() || got != expected ||
        (status != scan_status::not_number && consumed(source) != consumed(one_by_one)))
        mismatch(quoted_bytes(text) + " taken as text, " + std::to_string(count) +
                     " numbers in pieces of " + std::to_string(piece) + " by the " + form.name +
                     " form",
                 "status " + std::to_string(static_cast<int>(expected_status)) + ", " +
                     std::to_string(consumed(one_by_one)) + " bytes, " + quoted_bytes(expected),
                 "status " + std::to_string(static_cast<int>(status)) + ", " +
                     std::to_string(consumed(source)) + " bytes, " + quoted_bytes(got));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto [piece, text] = decode_input(data, size);
    check<std::int32_t>(text, piece);
    check<std::int64_t>(text, piece);
    for (const scan_form* form : built_forms())
        if (form->runs_here()) {
            check_many(*form, text, piece);
            check_count(*form, text, piece);
            check_reversed(*form, text, piece);
        }
    return 0;
}
