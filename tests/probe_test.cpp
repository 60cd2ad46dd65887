#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <string>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "capture.h"
#include "probe.h"

using namespace smalltools;
using namespace probe;

namespace {

captured run(void* (*allocate)(std::size_t))
{
    return capture([&](const output& out, std::FILE* err) { return probe_run(out, err, allocate); });
}

void* no_memory(std::size_t) { return nullptr; }

TEST(probe, no_block_means_nothing_written)
{
    captured c = run(no_memory);
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err, "probe: out of memory\n");
}

// A block at a chosen address: a page mapped there, the block 16 bytes
// into it.  The line must be the address's low 32 bits as a signed
// number, worked out here by arithmetic rather than by the program's
// casts, with bit 31 clear and set (and on 64-bit machines with higher
// bits that must be dropped).
char* chosen_block = nullptr;
void* at_chosen_block(std::size_t size)
{
    EXPECT_EQ(size, 5u);
    return chosen_block;
}

TEST(probe, address_line_is_the_low_32_bits_signed)
{
    const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
    std::vector<std::uint64_t> wanted = {0x10000000, 0x70000000, 0x80000000, 0xB0000000};
    // High ones too where addresses are 64-bit: the sanitizers keep most
    // of the low ones for themselves.
    if (sizeof(void*) == 8)
        wanted.insert(wanted.end(), {0x170000000, 0x3FB0000000, 0x5A0010000000, 0x5A0090000000});
    bool bit_31[2] = {false, false};
    for (const std::uint64_t address : wanted) {
        void* const where = reinterpret_cast<void*>(static_cast<std::uintptr_t>(address));
        void* const got = mmap(where, page, PROT_READ | PROT_WRITE,
                               MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
        if (got == MAP_FAILED || got != where) {  // taken, or an old kernel's hint
            if (got != MAP_FAILED)
                munmap(got, page);
            continue;
        }
        chosen_block = static_cast<char*>(got) + 16;
        const std::uint64_t low = (address + 16) % 4294967296;
        const long long expected = low >= 2147483648 ? static_cast<long long>(low) - 4294967296
                                                     : static_cast<long long>(low);
        const captured c = run(at_chosen_block);
        EXPECT_EQ(c.status, 0);
        EXPECT_EQ(c.out, "5\n8\n1\n8\n" + std::to_string(expected) + "\n4\nEND") << std::hex
                                                                                << address;
        EXPECT_EQ(result, chosen_block);
        EXPECT_EQ(chosen_block[4], 'f');
        munmap(got, page);
        bit_31[low >= 2147483648] = true;
    }
    EXPECT_TRUE(bit_31[0] && bit_31[1]) << "no block could be placed with bit 31 both clear and set";
}

}  // namespace
