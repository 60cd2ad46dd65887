#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include "capture.h"
#include "failing_source.h"
#include "int_scan.h"
#include "reference.h"

using namespace smalltools;

namespace {

// One token of text against the reference: the status, the value, and
// (unless it is not a number, where scanf's position is not defined) the
// bytes consumed; a failed scan leaves the value as it was.  Each token
// is scanned twice: at the start of an empty block, which only the slow
// path answers, and after a number in the same block, where the inlined
// path answers what it can.
template <typename T>
void expect_as_reference(const std::string& token)
{
    for (const std::string prefix : {"", "7 "}) {
        const std::string text = prefix + token;
        static int_source source;
        source_from_memory(source, text.data(), text.size());
        T value = 11;
        if (!prefix.empty()) {
            ASSERT_EQ(scan_int(source, value), scan_status::ok);
            ASSERT_EQ(value, 7);
            value = 11;
        }
        const scan_status status = scan_int(source, value);
        const reference_token expected = reference_scan<T>(text, prefix.size());
        ASSERT_TRUE(agrees(status, expected))
            << '"' << text << "\" as " << 8 * sizeof(T) << "-bit: status " << int(status);
        if (status == scan_status::ok)
            EXPECT_EQ(value, expected.value) << '"' << text << '"';
        else
            EXPECT_EQ(value, 11) << "value changed on failure: \"" << text << '"';
        if (status != scan_status::not_number) {
            EXPECT_EQ(consumed(source) - prefix.size(), expected.used) << '"' << text << '"';
        }
    }
}

// Every sign and leading zero, every length from none to 20 digits (past
// the 15 the inlined path takes, past 16 at once, past both types'
// ranges), and every kind of byte that can end a number.  The digit runs
// include each type's limits, so each length meets its edge of the range.
TEST(scan, generated_table_matches_reference)
{
    const std::vector<std::string> prefixes = {"", "-", "+", "0", "-0", "+0"};
    const std::vector<std::string> suffixes = {"", " ", "/", ":", "x", "\x01", "\x80", "\xff"};
    const std::vector<std::string> digit_sources = {
        "99999999999999999999", "10000000000000000000", "12345678901234567890",
        "21474836470000000000", "21474836480000000000", "92233720368547758070",
        "92233720368547758080"};
    for (const std::string& prefix : prefixes)
        for (std::size_t length = 0; length <= 20; ++length)
            for (const std::string& digits : digit_sources)
                for (const std::string& suffix : suffixes) {
                    const std::string text = prefix + digits.substr(0, length) + suffix;
                    expect_as_reference<std::int32_t>(text);
                    expect_as_reference<std::int64_t>(text);
                }
}

// The exact edges of both ranges, each side, and the digit runs that end
// exactly there.
TEST(scan, range_edges_match_reference)
{
    for (const char* text :
         {"2147483647", "2147483648", "-2147483648", "-2147483649", "9223372036854775807",
          "9223372036854775808", "-9223372036854775808", "-9223372036854775809",
          "4294967296", "18446744073709551616", "00000000000000000000000042",
          "-0000000000000000000002147483648"}) {
        expect_as_reference<std::int32_t>(text);
        expect_as_reference<std::int64_t>(text);
    }
}

// White space is exactly the C locale's six bytes: any other byte before
// a number makes it not a number.
TEST(scan, only_c_white_space_is_skipped)
{
    for (int byte = 0; byte < 256; ++byte) {
        const std::string text = std::string(1, static_cast<char>(byte)) + "7";
        expect_as_reference<std::int32_t>(text);
    }
}

// Many numbers read at once from text, against the reference read one
// by one: the values, how many, and the status after the last.  A first
// number is read alone, so that the block is full when the many are
// read, and the window of short numbers is tried at once.
void expect_many_as_reference(const scan_form& form, const std::string& numbers)
{
    const std::string text = "0 " + numbers;
    std::vector<std::int32_t> expected;
    reference_token last{};
    for (std::size_t from = 1;;) {
        last = reference_scan<std::int32_t>(text, from);
        if (last.kind != reference_token::ok)
            break;
        expected.push_back(static_cast<std::int32_t>(last.value));
        from += last.used;
    }
    static int_source source;
    source_from_memory(source, text.data(), text.size());
    std::int32_t first = 11;
    ASSERT_EQ(scan_int(source, first), scan_status::ok);
    std::vector<std::int32_t> got(expected.size() + 8);
    std::size_t read = 0;
    many_state many;
    const scan_status status = form.scan_many(source, got.data(), got.size(), read, many);
    got.resize(read);
    EXPECT_EQ(got, expected) << '"' << text << '"';
    EXPECT_TRUE(agrees(status, last)) << '"' << text << "\": status " << int(status);
}

// The tests of the many-number scans run once for each form of the
// scanner that this processor runs (the portable one on every machine),
// each form held to scan_int one number at a time.
class scan_form_test : public testing::TestWithParam<const scan_form*> {
protected:
    const scan_form& form() const { return *GetParam(); }
};

std::vector<const scan_form*> forms_that_run_here()
{
    std::vector<const scan_form*> forms;
    for (const scan_form* form : built_forms())
        if (form->runs_here())
            forms.push_back(form);
    return forms;
}

INSTANTIATE_TEST_SUITE_P(forms, scan_form_test, testing::ValuesIn(forms_that_run_here()),
                         [](const testing::TestParamInfo<const scan_form*>& info) {
                             return std::string(info.param->name);
                         });

// What the processor has, asked here apart from the forms' own tests, so
// that a build which left a form out (or a form that failed to see its
// instructions) cannot pass the form tests on the narrower forms alone;
// and the program runs the widest of them.
TEST(scan, holds_and_chooses_every_form_this_processor_has)
{
#if defined(SMALLTOOLS_PORTABLE)
    GTEST_SKIP() << "a portable build holds the portable form alone, by choice";
#endif
    std::vector<std::string> wanted = {"portable"};
#if defined(__SSE2__)
    wanted.push_back("sse2");
#endif
#if defined(__x86_64__)
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("bmi") &&
                      __builtin_cpu_supports("bmi2") && __builtin_cpu_supports("popcnt");
    if (avx2)
        wanted.push_back("avx2");
    if (avx2 && __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
        __builtin_cpu_supports("avx512vbmi2"))
        wanted.push_back("avx512");
#endif
    std::vector<std::string> running;
    for (const scan_form* form : forms_that_run_here())
        running.push_back(form->name);
    EXPECT_EQ(running, wanted);
    // The widest, or the widest allowed where the build stops the choice.
    const auto allowed = std::find(wanted.begin(), wanted.end(), widest_form_allowed);
    EXPECT_EQ(chosen_form().name, allowed != wanted.end() ? *allowed : wanted.back());
}

// Every byte value right before a number and right after one, on every
// way in: the slow path and the inlined one (expect_as_reference), and a
// window of short numbers with the byte among them (scan_many).  Only
// the six white-space bytes and the ten digits may count as either.
TEST_P(scan_form_test, every_byte_next_to_a_number_on_every_path)
{
    for (int byte = 0; byte < 256; ++byte) {
        const std::string b(1, static_cast<char>(byte));
        for (const std::string& token : {b + "123", "123" + b + "4", "-5" + b, b + "+6"}) {
            expect_as_reference<std::int32_t>(token);
            expect_many_as_reference(form(), "1 2 3 " + token + " 7 8 9 10 11 12");
            expect_many_as_reference(form(), "12345 " + token + " 12345678 9");
        }
        if (HasFailure())
            return;
    }
}

TEST(scan, one_sign_at_most)
{
    for (const char* text : {"+-1", "-+1", "++1", "--1", "+ 1", "- 1", "-", "+"}) {
        std::int32_t value = 11;
        static int_source source;
        source_from_memory(source, text, std::char_traits<char>::length(text));
        EXPECT_EQ(scan_int(source, value), scan_status::not_number) << text;
        EXPECT_EQ(value, 11) << text;
    }
}

// Reading many at once, through the windows of short numbers and one by
// one, gives what scan_int gives one number at a time: the same values,
// the same stopping point, and not one number past the count.  The texts
// reach every way a window ends: a byte that is neither digit nor space,
// a run of 9 or more digits, a number cut by the window's end, spaces to
// its end, and the count reached inside it; and both ways a window is
// read, numbers of up to four digits at once and up to eight one by one.
TEST_P(scan_form_test, many_at_once_as_one_by_one)
{
    std::mt19937 rng(5);
    const std::vector<std::string> tokens = {"0", "7", "42", "007", "999", "1234", "12345",
                                             "12345678", "123456789", "99999999999", "-5",
                                             "+6", "x",
                                             // just outside the digits and the white space
                                             "/", ":", "\x08", "\x0e", "\x1f", "!", "\xfa", "\xff"};
    const std::vector<std::string> gaps = {" ",  "  ", "\n", "\r\n", "\t",
                                           "\v", "\f", "                "};
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const std::size_t length = rng() % 40;
        for (std::size_t t = 0; t < length; ++t) {
            // Mostly short numbers, so that windows are taken.
            const std::size_t pick = rng() % 16 < 15 ? rng() % 8 : rng() % tokens.size();
            text += gaps[rng() % gaps.size()] + tokens[pick];
        }
        const std::size_t count = rng() % (length + 2);
        static int_source one_by_one, many;
        source_from_memory(one_by_one, text.data(), text.size(), 1 + rng() % 40);
        source_from_memory(many, text.data(), text.size(), 1 + rng() % 40);
        std::vector<std::int32_t> expected;
        scan_status expected_status = scan_status::ok;
        while (expected.size() < count) {
            std::int32_t value = 0;
            expected_status = scan_int(one_by_one, value);
            if (expected_status != scan_status::ok)
                break;
            expected.push_back(value);
        }
        std::vector<std::int32_t> got(count);
        std::size_t read = 0;
        many_state state{static_cast<unsigned>(rng() % 3)};
        const scan_status status = form().scan_many(many, got.data(), count, read, state);
        got.resize(read);
        ASSERT_EQ(status, expected_status) << '"' << text << "\" count " << count;
        ASSERT_EQ(got, expected) << '"' << text << "\" count " << count;
        if (status != scan_status::not_number) {
            ASSERT_EQ(consumed(many), consumed(one_by_one)) << '"' << text << '"';
        }
    }
}

// Counting without the values against scan_int one number at a time, on
// the same text in the same pieces: how many, why the count stopped, the
// bytes consumed, and what the failing scan saw of its token.
void expect_count_as_one_by_one(const scan_form& form, const std::string& text,
                                std::size_t piece, unsigned pause)
{
    static int_source one_by_one, counting;
    source_from_memory(one_by_one, text.data(), text.size(), piece);
    source_from_memory(counting, text.data(), text.size(), piece);
    std::uint64_t expected = 0;
    scan_status expected_status;
    for (std::int32_t value; (expected_status = scan_int(one_by_one, value)) == scan_status::ok;)
        ++expected;
    // The block is filled first: the first window of an empty block
    // settles nothing, and the window_pause numbers read one by one after
    // it would take the whole of a short text.
    refill(counting);
    std::uint64_t counted = 0;
    many_state state{pause};
    const scan_status status = form.count_many(counting, counted, state);
    const std::string where = '"' + text + "\" in pieces of " + std::to_string(piece);
    ASSERT_EQ(status, expected_status) << where;
    ASSERT_EQ(counted, expected) << where;
    ASSERT_EQ(consumed(counting), consumed(one_by_one)) << where;
    if (status != scan_status::end) {
        const token_seen &got = counting.token, &want = one_by_one.token;
        ASSERT_EQ(got.at, want.at) << where;
        ASSERT_EQ(std::string(got.text, got.length), std::string(want.text, want.length))
            << where;
        ASSERT_EQ(got.longer, want.longer) << where;
    }
}

// Tokens at each edge the count settles without scan_int: the 32-bit
// limits and one past each, ten digits (the most a number in range has
// but for leading zeros) and eleven, ten digits on each side of 2.1 and
// 2.2 billion and at 3 billion (where a scan could settle a number by
// its first digit or two), leading zeros, both signs, a sign alone or
// doubled, and bytes that end a number without white space.
const std::vector<std::string> edge_tokens = {
    "2147483647", "2147483648", "-2147483648", "-2147483649", "+2147483647", "+2147483648",
    "1999999999", "2000000000", "2147483646", "9999999999", "-9999999999", "0999999999",
    "2099999999", "2100000000", "2199999999", "-2199999999", "2200000000", "3000000000",
    "10000000000", "02147483647", "-02147483648", "00000000000000000007", "0", "-0", "+0",
    "00", "-007", "+007", "-0000000001", "7", "-1", "+1", "123456789", "-", "+", "+-1", "--1",
    "1-2", "3+4", "5x", "x", "/", ":", "\x80"};

// Up to count numbers taken as their values (scan_many) and as their
// text in reverse order (take_reversed) against scan_int one number at a
// time and put_number: the same values and text, how many were read, why
// it stopped, and the bytes consumed; and not a byte written outside the
// room the text was given.
void expect_taken_as_one_by_one(const scan_form& form, const std::string& text,
                                std::size_t piece, std::size_t count, unsigned pause)
{
    static int_source one_by_one, reversing, scanning;
    source_from_memory(one_by_one, text.data(), text.size(), piece);
    source_from_memory(reversing, text.data(), text.size(), piece);
    source_from_memory(scanning, text.data(), text.size(), piece);
    std::vector<std::int32_t> values;
    scan_status expected_status = scan_status::ok;
    for (std::int32_t value; values.size() < count;) {
        if ((expected_status = scan_int(one_by_one, value)) != scan_status::ok)
            break;
        values.push_back(value);
    }
    std::string expected;
    for (auto v = values.rbegin(); v != values.rend(); ++v)
        expected += std::to_string(*v) + ' ';
    const char guard = '#';
    std::vector<char> room(reversed_room(count) + 2 * widest_load, guard);
    char* const end = room.data() + widest_load + reversed_room(count);
    char* out = end;
    refill(reversing);  // as in expect_count_as_one_by_one
    std::size_t read = 0;
    many_state state{pause};
    const scan_status status = form.take_reversed(reversing, count, out, read, state);
    const std::string where = '"' + text + "\" in pieces of " + std::to_string(piece) +
                              ", count " + std::to_string(count);
    ASSERT_EQ(status, expected_status) << where;
    ASSERT_EQ(read, values.size()) << where;
    ASSERT_EQ(std::string(out, end), expected) << where;
    if (status != scan_status::not_number) {
        ASSERT_EQ(consumed(reversing), consumed(one_by_one)) << where;
    }
    ASSERT_TRUE(std::all_of(room.begin(), room.begin() + widest_load,
                            [](char c) { return c == guard; }) &&
                std::all_of(end, room.data() + room.size(), [](char c) { return c == guard; }))
        << where << ": a byte written outside the room";

    refill(scanning);
    std::vector<std::int32_t> got(count);
    many_state scan_state{pause};
    ASSERT_EQ(form.scan_many(scanning, got.data(), count, read, scan_state), expected_status)
        << where;
    got.resize(read);
    ASSERT_EQ(got, values) << where;
    if (expected_status != scan_status::not_number) {
        ASSERT_EQ(consumed(scanning), consumed(one_by_one)) << where;
    }
}

// Each edge token at every place in the 64 bytes the count takes at
// once, and past their end, between numbers that the count takes there;
// counted, and taken as values and as text, all of them and all but the
// last.
TEST_P(scan_form_test, counts_and_takes_the_tokens_at_the_edges_at_every_place)
{
    for (const std::string& token : edge_tokens)
        for (std::size_t before = 0; before < 70; ++before)
            for (const char* gap : {" ", "\n", "\t"}) {
                std::string text(before, ' ');
                for (std::size_t i = 0; i + 2 < before; i += 3)
                    text[i] = static_cast<char>('1' + i % 9);
                text += gap + token + gap + "12 -345 6789 ";
                for (const std::string& tail : {std::string(), std::string(60, '9')}) {
                    expect_count_as_one_by_one(form(), text + tail, SIZE_MAX, 0);
                    for (std::size_t count : {std::size_t{1}, before / 3 + 1, before / 3 + 2,
                                              std::size_t{100}})
                        expect_taken_as_one_by_one(form(), text + tail, SIZE_MAX, count, 0);
                }
                if (HasFailure())
                    return;
            }
}

// Texts of many blocks, mostly numbers a window settles, counted against
// scan_int one by one, whole and in pieces that end anywhere: numbers of
// every length and sign cross the ends of windows and of blocks, and now
// and then a token the count must read closely (ten digits at the limit
// and past it, leading zeros, a lone sign, a word), the last of them the
// one where the count stops.
// A text of about bytes bytes of numbers of every length and sign, with
// white space of many kinds between them, and now and then (one number
// in 200, where rare is not empty) a token of rare.  Numbers of ten
// digits are all past the limit but for those that begin with a 1, or
// with 20 where in_range.
std::string long_text(std::mt19937& rng, std::size_t bytes, const std::vector<std::string>& rare,
                      bool in_range = false)
{
    const std::vector<std::string> gaps = {" ", " ", " ", "\n", "\r\n", "\t", "  "};
    std::string text;
    while (text.size() < bytes) {
        text += gaps[rng() % gaps.size()];
        if (rng() % 200 == 0 && !rare.empty()) {
            text += rare[rng() % rare.size()];
            continue;
        }
        const unsigned digits = 1 + rng() % 10;
        if (rng() % 4 == 0)
            text += '-';
        if (in_range && digits == 10) {
            const std::string head = rng() % 2 != 0 ? "1" : "20";
            text += head;
            for (std::size_t d = head.size(); d < digits; ++d)
                text += static_cast<char>('0' + rng() % 10);
            continue;
        }
        text += static_cast<char>('1' + rng() % 9);
        for (unsigned d = 1; d < digits; ++d)
            text += static_cast<char>('0' + rng() % (digits == 10 ? 2 : 10));
    }
    return text;
}

TEST_P(scan_form_test, counts_long_texts_as_one_by_one)
{
    std::mt19937 rng(34);
    const std::vector<std::string> rare = {"2147483647", "-2147483648", "2147483648", "-2147483649",
                                           "0000000000042", "-", "x", "1999999999", "+7", "9999999999"};
    for (int round = 0; round < 12; ++round) {
        const std::string text =
            long_text(rng, std::size_t{3} << 16, round % 3 != 0 ? rare : std::vector<std::string>{});
        for (std::size_t piece : {SIZE_MAX, std::size_t{65535}, std::size_t{4093}, std::size_t{977}})
            for (unsigned pause : {0u, 5u})
                expect_count_as_one_by_one(form(), text, piece, pause);
        if (HasFailure())
            return;
    }
}

// The same texts taken as values and as reversed text, all of them or
// the first few thousand, so that the scans take blocks of hundreds of
// windows at once: with the rare tokens those blocks stop at a number
// past the limit, at one written otherwise than put_number writes it
// ('+', leading zeros, "-0") and at one that cannot be read at all.
TEST_P(scan_form_test, takes_long_texts_as_one_by_one)
{
    std::mt19937 rng(35);
    const std::vector<std::string> rare = {"2147483647", "-2147483648", "2147483648", "+12",
                                           "007", "-0", "-0000000001", "1999999999", "+2147483647"};
    const std::vector<std::string> ending = {"x", "-", "00000000000042"};
    for (int round = 0; round < 6; ++round) {
        std::string text = long_text(rng, std::size_t{3} << 16,
                                     round % 2 != 0 ? rare : std::vector<std::string>{}, true);
        if (round >= 4)
            text += ' ' + ending[round % ending.size()] + " 1 2 3";
        for (std::size_t piece : {SIZE_MAX, std::size_t{65535}, std::size_t{4093}})
            for (std::size_t count : {std::size_t{3000}, text.size()})
                expect_taken_as_one_by_one(form(), text, piece, count, 0);
        if (HasFailure())
            return;
    }
}

// Each edge token after most numbers of the first two blocks of
// 32 windows a scan places at once, in a text of some six hundred
// numbers of every length, taken whole as values and as reversed text:
// the token ends a block at every window and at most bytes of one, or
// comes after a number it must not be placed with.
TEST_P(scan_form_test, takes_the_tokens_at_the_edges_in_long_texts)
{
    std::mt19937 rng(36);
    const std::string text = long_text(rng, 4000, {}, true);
    for (const std::string& token : edge_tokens)
        for (std::size_t place = 1; place < 3600; place += 1 + place % 5) {
            const std::size_t gap = text.find_first_of(" \t\n", place);
            const std::string with = text.substr(0, gap) + ' ' + token + text.substr(gap);
            expect_taken_as_one_by_one(form(), with, SIZE_MAX, with.size(), 0);
            if (HasFailure())
                return;
        }
}

// A token the count cannot settle at every place of the first few
// hundred bytes, after numbers of one length that fill them, so that the
// token meets windows that begin inside a number, and each window's end
// and each block of windows' end: where the window that meets the token
// has no separator before it, the count stops in the window before.
TEST_P(scan_form_test, counts_up_to_a_token_after_numbers_of_every_length)
{
    for (const char* token : {"x", "10000000000", "2147483648", "-2147483649", "-"})
        for (std::size_t length = 1; length <= 10; ++length)
            for (std::size_t place = 40; place < 1000; place += place < 200 ? 1 : 53) {
                std::string text;
                for (std::size_t digit = 0; text.size() + length < place; ++digit) {
                    text += std::string(length, static_cast<char>('1' + digit % 9));
                    text += ' ';
                }
                text.resize(place, ' ');
                text += std::string(token) + " 12 -345 ";
                expect_count_as_one_by_one(form(), text, SIZE_MAX, 0);
                expect_taken_as_one_by_one(form(), text, SIZE_MAX, 1000, 0);
                if (HasFailure())
                    return;
            }
}

// Every byte value before a number, inside one and after one, at every
// place in the 64 bytes the count takes at once: only the six white-space
// bytes, the two signs and the ten digits may be taken for what they are.
TEST_P(scan_form_test, counts_and_takes_every_byte_next_to_a_number_at_every_place)
{
    for (int byte = 0; byte < 256; ++byte) {
        const std::string b(1, static_cast<char>(byte));
        for (const std::string& token : {b + "123", "123" + b + "4", "-5" + b, b + "+6", "0" + b})
            for (std::size_t before = 0; before < 66; ++before) {
                const std::string text = std::string(before, ' ') + token + " 7 -8 9 ";
                expect_count_as_one_by_one(form(), text, SIZE_MAX, 0);
                expect_taken_as_one_by_one(form(), text, SIZE_MAX, 100, 0);
            }
        if (HasFailure())
            return;
    }
}

// Random mixes of those tokens, of short and long numbers, and of every
// white-space byte, in pieces of every size, so that windows meet the
// block's end and numbers cross it; from every point of the pause after
// a window that settles nothing; and, taken as values and as text, up to
// counts that end inside a window.
TEST_P(scan_form_test, counts_and_takes_as_one_by_one)
{
    std::mt19937 rng(6);
    const std::vector<std::string> gaps = {" ", "  ", "\n", "\r\n", "\t", "\v", "\f", ""};
    for (int round = 0; round < 4000; ++round) {
        std::string text;
        const std::size_t length = rng() % 60;
        for (std::size_t t = 0; t < length; ++t) {
            const unsigned kind = rng() % 16;
            std::string token =
                kind < 8    ? std::to_string(static_cast<std::int32_t>(rng()))
                : kind < 14 ? std::to_string(rng() % 1000)
                            : edge_tokens[rng() % edge_tokens.size()];
            // Glued to the last only by a sign, as scan_int reads it.
            const std::string gap = gaps[rng() % gaps.size()];
            text += (gap.empty() && token[0] != '-' ? " " : gap) + token;
        }
        const std::size_t piece = rng() % 2 != 0 ? SIZE_MAX : 1 + rng() % 100;
        const auto pause = static_cast<unsigned>(rng() % 3);
        expect_count_as_one_by_one(form(), text, piece, pause);
        expect_taken_as_one_by_one(form(), text, piece, 1 + rng() % (length + 2), pause);
        if (HasFailure())
            return;
    }
}

// A number split across two reads of the descriptor is still one number.
TEST(scan, tokens_across_block_boundaries)
{
    static int_source source;
    const std::size_t block = int_source::block_size;
    for (std::size_t cut : {1u, 2u, 5u}) {
        std::string text(block - cut, ' ');
        text += "-1234567 89";
        int fd = memfd_create("scan_test", 0);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text.data(), text.size()),
                  static_cast<ssize_t>(text.size()));
        ASSERT_EQ(lseek(fd, 0, SEEK_SET), 0);
        source_from_fd(source, fd);
        std::int32_t value = 0;
        EXPECT_EQ(scan_int(source, value), scan_status::ok);
        EXPECT_EQ(value, -1234567) << "cut " << cut;
        EXPECT_EQ(scan_int(source, value), scan_status::ok);
        EXPECT_EQ(value, 89);
        EXPECT_EQ(scan_int(source, value), scan_status::end);
        close(fd);
    }
}

// Input that arrives a few bytes at a time, as from a pipe: every number
// is split somewhere, and must come out the same.
TEST(scan, input_in_small_pieces)
{
    const std::string text =
        " 12\t-345\n+6789 0 2147483647 -2147483648 00000000000000000000000042 "
        "-0000000000000000001 2147483648 7";
    const std::vector<std::int32_t> values = {12,         -345, 6789, 0, 2147483647,
                                              INT32_MIN,  42,   -1};
    static int_source source;
    for (std::size_t piece = 1; piece <= 20; ++piece) {
        source_from_memory(source, text.data(), text.size(), piece);
        for (std::int32_t expected : values) {
            std::int32_t value = 0;
            ASSERT_EQ(scan_int(source, value), scan_status::ok) << "piece " << piece;
            EXPECT_EQ(value, expected) << "piece " << piece;
        }
        std::int32_t value = 0;
        EXPECT_EQ(scan_int(source, value), scan_status::too_large) << "piece " << piece;
        EXPECT_EQ(scan_int(source, value), scan_status::ok);
        EXPECT_EQ(value, 7);
        EXPECT_EQ(scan_int(source, value), scan_status::end);
    }
}

// A socket of messages, where an empty message reads as 0 bytes and the
// next message still comes, as Ctrl-D and more typing do at a terminal.
TEST(scan, input_ends_at_the_first_read_of_nothing)
{
    const int fd = messages_source({"12", "", "34 "});
    static int_source source;
    source_from_fd(source, fd);
    std::int32_t value = 0;
    EXPECT_EQ(scan_int(source, value), scan_status::ok);
    EXPECT_EQ(value, 12);
    EXPECT_EQ(scan_int(source, value), scan_status::end);
    EXPECT_EQ(scan_int(source, value), scan_status::end) << "read again after the end";
    close(fd);
}

volatile sig_atomic_t signals_seen = 0;
void on_signal(int) { signals_seen = signals_seen + 1; }

// Whether thread tid of this process is asleep in the kernel: the state
// field of its stat line, after the name in parentheses, is S.
bool asleep(pid_t tid)
{
    std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t name_end = line.rfind(')');
    return name_end != std::string::npos && line.compare(name_end, 3, ") S") == 0;
}

TEST(scan, read_interrupted_by_a_signal_goes_on)
{
    struct sigaction action = {};
    action.sa_handler = on_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    struct sigaction before;
    ASSERT_EQ(sigaction(SIGUSR1, &action, &before), 0);
    int pipe_fds[2];
    ASSERT_EQ(pipe(pipe_fds), 0);
    const pthread_t reader = pthread_self();
    const pid_t reader_tid = gettid();
    signals_seen = 0;
    bool slept_in_read = false;
    // The signal goes only once the reader sleeps, waiting for input that
    // has not been written yet: so it comes during the read.  The input
    // follows once the handler has run.
    std::thread writer([&] {
        using namespace std::chrono_literals;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!(slept_in_read = asleep(reader_tid)) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        pthread_kill(reader, SIGUSR1);
        while (signals_seen == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(1ms);
        ASSERT_EQ(write(pipe_fds[1], "42 ", 3), 3);
        close(pipe_fds[1]);
    });
    static int_source source;
    source_from_fd(source, pipe_fds[0]);
    std::int32_t value = 0;
    EXPECT_EQ(scan_int(source, value), scan_status::ok) << "error " << source.error;
    EXPECT_EQ(value, 42);
    writer.join();
    EXPECT_TRUE(slept_in_read) << "the reader never blocked in its read";
    EXPECT_EQ(signals_seen, 1);
    close(pipe_fds[0]);
    sigaction(SIGUSR1, &before, nullptr);
}

// A descriptor that gives one block and then fails, in the middle of a
// number.
TEST(scan, read_error_inside_a_number)
{
    static int_source source;
    source_failing_after(source, "7 12");
    std::int32_t value = 0;
    EXPECT_EQ(scan_int(source, value), scan_status::ok);
    EXPECT_EQ(value, 7);
    EXPECT_EQ(scan_int(source, value), scan_status::read_error);
    EXPECT_EQ(source.error, EBADF);
}

TEST(scan, read_error_is_not_end_of_input)
{
    static int_source source;
    source_from_fd(source, 1 << 20);  // never a valid descriptor
    std::int32_t value = 0;
    EXPECT_EQ(scan_int(source, value), scan_status::read_error);
    EXPECT_EQ(source.error, EBADF);
}

}  // namespace
