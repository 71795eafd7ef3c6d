// The size policy of the scanner's buffer: fourfold where the limit allows,
// else what flex asked, else refused.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "scanner/buffer_growth.h"
#include "scanner/scanner.h"

namespace {

constexpr std::size_t KiB = 1024, MiB = 1024 * KiB;

TEST(BufferGrowth, FourfoldWhereTheLimitAllowsElseWhatWasAskedElseRefused)
{
    const struct {
        std::size_t old_size, asked, limit, grown;
    } table[] = {
        {16 * KiB, 32 * KiB, default_scanner_buffer_limit, 64 * KiB},
        {16 * KiB, 32 * KiB, 64 * KiB, 64 * KiB},          // fourfold exactly at the limit
        {16 * KiB, 32 * KiB, 64 * KiB - 1, 32 * KiB},      // one byte short: doubled
        {16 * KiB, 32 * KiB, 32 * KiB, 32 * KiB},          // doubled exactly at the limit
        {16 * KiB, 32 * KiB, 32 * KiB - 1, 0},             // not even that
        {256 * KiB, 512 * KiB, 512 * KiB, 512 * KiB},
        {256 * KiB, 512 * KiB, 1 * MiB, 1 * MiB},
        {512 * KiB, 1 * MiB, 512 * KiB, 0},
        // Under the default limit (just under 1 GiB) the last fourfold step
        // ends at 512 MiB, a step from 256 MiB doubles, and 512 MiB is the end.
        {128 * MiB, 256 * MiB, default_scanner_buffer_limit, 512 * MiB},
        {256 * MiB, 512 * MiB, default_scanner_buffer_limit, 512 * MiB},
        {512 * MiB, 1024 * MiB, default_scanner_buffer_limit, 0},
        // No overflow near the top of size_t.
        {SIZE_MAX / 2, SIZE_MAX - 1, SIZE_MAX, SIZE_MAX - 1},
        {SIZE_MAX / 4, SIZE_MAX / 2, SIZE_MAX, 4 * (SIZE_MAX / 4)},
        {SIZE_MAX / 2, SIZE_MAX - 1, SIZE_MAX - 2, 0},
    };
    for (const auto &row : table) {
        SCOPED_TRACE(std::to_string(row.old_size) + " asked " + std::to_string(row.asked) + " limit " +
                     std::to_string(row.limit));
        EXPECT_EQ(grown_buffer_size(row.old_size, row.asked, row.limit), row.grown);
    }
}

// Growing from the first buffer as flex asks (doubling the last size), each
// limit is reached as far as a doubling could reach it, in fewer steps.
TEST(BufferGrowth, ReachesWhatDoublingReachesInFewerSteps)
{
    for (std::size_t limit : {32 * KiB - 1, 32 * KiB, 100 * KiB, 512 * KiB, 3 * MiB, default_scanner_buffer_limit}) {
        SCOPED_TRACE(limit);
        std::size_t size = 16 * KiB, doubled = 16 * KiB;
        int steps = 0, doublings = 0;
        while (std::size_t grown = grown_buffer_size(size, 2 * size, limit)) {
            EXPECT_GE(grown, 2 * size);
            EXPECT_LE(grown, limit);
            size = grown;
            ++steps;
        }
        while (2 * doubled <= limit) {
            doubled *= 2;
            ++doublings;
        }
        EXPECT_EQ(size, doubled);
        EXPECT_LE(steps, (doublings + 1) / 2 + 1);
        if (doublings > 2) {
            EXPECT_LT(steps, doublings);
        }
    }
}

}  // namespace
