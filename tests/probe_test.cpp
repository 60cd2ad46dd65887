#include <cstdio>
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

#include "capture.h"
#include "probe.h"

namespace {

captured run(void* (*allocate)(std::size_t))
{
    return capture_stream(
        [&](std::FILE* out, std::FILE* err) { return probe_run(out, err, allocate); });
}

void* no_memory(std::size_t) { return nullptr; }

TEST(probe, no_block_means_nothing_written)
{
    captured c = run(no_memory);
    EXPECT_EQ(c.status, 1);
    EXPECT_EQ(c.out, "");
    EXPECT_EQ(c.err, "probe: out of memory\n");
}

// The address line is the block's own address, cut to 32 signed bits.
char block[5];
void* known_block(std::size_t size)
{
    EXPECT_EQ(size, 5u);
    return block;
}

TEST(probe, address_line_is_low_bits_of_the_block)
{
    captured c = run(known_block);
    const auto bits = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(block));
    const auto expected = static_cast<std::int32_t>(bits);
    EXPECT_EQ(c.status, 0);
    EXPECT_EQ(c.out, "5\n8\n1\n8\n" + std::to_string(expected) + "\n4\nEND");
    EXPECT_EQ(result, block);
    EXPECT_EQ(block[4], 'f');
}

}  // namespace
