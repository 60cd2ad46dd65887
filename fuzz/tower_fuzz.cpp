// build_a_tower against the pass loop that scans every index, on lists
// decoded from the bytes: small values (ties, long scans, many passes) when
// the first byte is even, any 32-bit values when it is odd.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_report.h"
#include "stacker.h"
#include "tower_literal.h"

using namespace smalltools;
using namespace stacker;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool wide = data[0] & 1;
    ++data;
    --size;
    std::vector<man> vman;
    if (wide) {
        for (; size >= 8; data += 8, size -= 8) {
            man m;
            std::memcpy(&m.weight, data, 4);
            std::memcpy(&m.strength, data + 4, 4);
            vman.push_back(m);
        }
    } else {
        for (; size >= 2; data += 2, size -= 2)
            vman.push_back({static_cast<std::int8_t>(data[0]), static_cast<std::int8_t>(data[1])});
    }
    std::stable_sort(vman.begin(), vman.end(), special_sort_function);
    const std::size_t expected = build_a_tower_literal(vman), found = build_a_tower(vman);
    if (found != expected) {
        std::string men;
        for (const man& m : vman)
            men += '(' + std::to_string(m.weight) + ", " + std::to_string(m.strength) + ") ";
        mismatch(men, "height " + std::to_string(expected), "height " + std::to_string(found));
    }
    return 0;
}
