/*
 * Checks that a 64-bit byte count goes out as 32-bit event values, where each full part is
 * UINT32_MAX and the remainder comes last. It also checks that SizeOf gives zero for anything it
 * cannot read as a regular file.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/TestSupport.h"
#include "update/FileSizeParts.h"

// Zero still sends a single part {0}, so the receiver always gets at least one event. kMax + 1
// becomes {UINT32_MAX, 1}, and 2 * kMax + 5 becomes two full parts and then 5.
TEST(FileSizeParts, BytesAreSentInPartsThatFitAnEventValue) {
    constexpr std::uint64_t kMax = UINT32_MAX;
    struct Case {
        std::uint64_t bytes;
        std::vector<std::uint32_t> parts;
    } cases[] = {{0, {0}},
                 {1, {1}},
                 {kMax, {UINT32_MAX}},
                 {kMax + 1, {UINT32_MAX, 1}},
                 {2 * kMax + 5, {UINT32_MAX, UINT32_MAX, 5}}};
    for (const Case& c : cases) {
        std::vector<std::uint32_t> sent;
        SendInEventParts(c.bytes, [&](std::uint32_t part) { sent.push_back(part); });
        EXPECT_EQ(sent, c.parts) << c.bytes;
    }
    // Low and High cut at 2^32, not at UINT32_MAX as the parts above do. kMax + 7 is 2^32 + 6,
    // which gives a low word of 6 and a high word of 1.
    EXPECT_EQ(Low(kMax + 7), 6u);
    EXPECT_EQ(High(kMax + 7), 1u);
}

TEST(FileSizeParts, SizeOfIsZeroForWhatIsNotAReadableFile) {
    test::TempDir dir;
    test::WriteFile(dir / "five", "12345");
    EXPECT_EQ(SizeOf(dir / "five"), 5u);
    EXPECT_EQ(SizeOf(dir / "missing"), 0u);
    EXPECT_EQ(SizeOf(dir.path()), 0u) << "a folder has no file size";
}
