// stacker whole, in-process: the listing must be exactly the pairs that
// scanf would have stored, sorted by weight with ties in input order, and
// the height that of the pass loop that scans every index.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "fuzz_report.h"
#include "reference.h"
#include "run_capture.h"
#include "stacker.h"
#include "tower_literal.h"

using namespace smalltools;
using namespace stacker;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const auto [piece, input] = decode_input(data, size);

    std::vector<man> men;
    for (std::size_t from = 0;;) {
        const reference_token weight = reference_scan<std::int32_t>(input, from);
        if (weight.kind != reference_token::ok)
            break;
        const reference_token strength =
            reference_scan<std::int32_t>(input, from + weight.used);
        if (strength.kind != reference_token::ok || strength.value == 0)
            break;
        men.push_back({static_cast<std::int32_t>(weight.value),
                       static_cast<std::int32_t>(strength.value)});
        from += weight.used + strength.used;
    }
    // The oracle's own order, not the program's comparator: by weight
    // alone, ties in input order.
    std::stable_sort(men.begin(), men.end(),
                     [](const man& a, const man& b) { return a.weight < b.weight; });
    std::string expected;
    for (const man& m : men)
        expected += std::to_string(m.weight) + '-' + std::to_string(m.strength) + '\n';
    expected += std::to_string(build_a_tower_literal(men));

    const captured got = run_captured(
        [](int_source& in, const output& out, std::FILE* err) { return stacker_run_input(in, out, err); },
        input, piece);
    if (got.status != 0 || !got.err.empty() || got.out != expected)
        mismatch(quoted_bytes(input), described({0, expected, ""}), described(got));
    return 0;
}
