#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <random>
#include <string>
#include <vector>

#include "tests/TestSupport.h"
#include "update/Crc32.h"
#include "update/FileCrc.h"

namespace {

std::vector<unsigned char> RandomBytes(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<unsigned char> bytes(size);
    for (auto& b : bytes) b = static_cast<unsigned char>(random());
    return bytes;
}

std::uint32_t ZlibCrc(const std::vector<unsigned char>& bytes) {
    return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

TEST(Crc32, FoldingAndByteWiseAgreeWithZlib) {
    EXPECT_EQ(Crc32Update(0, "", 0), 0u);
    EXPECT_EQ(Crc32Update(0, "123456789", 9), 0xCBF43926u);  // the check value of CRC-32
    EXPECT_EQ(Crc32Bytewise(0, "123456789", 9), 0xCBF43926u);
    // Sizes around the folding widths, odd tails and unaligned starts.
    for (std::size_t size : {1u, 3u, 15u, 16u, 17u, 63u, 64u, 65u, 255u, 256u, 1000u, 4096u, 65537u, 1048579u}) {
        const auto bytes = RandomBytes(size + 1, static_cast<unsigned>(size));
        const std::vector<unsigned char> unaligned(bytes.begin() + 1, bytes.end());
        const std::uint32_t expected = ZlibCrc(unaligned);
        EXPECT_EQ(Crc32Update(0, unaligned.data(), size), expected) << size;
        EXPECT_EQ(Crc32Bytewise(0, unaligned.data(), size), expected) << size;
        // Continued in two pieces, as the file readers feed it.
        const std::size_t half = size / 3;
        EXPECT_EQ(Crc32Update(Crc32Update(0, unaligned.data(), half), unaligned.data() + half, size - half), expected) << size;
    }
}

TEST(FileCrc, ReadersGiveTheFileCrcAndTheirErrorCodes) {
    test::TempDir dir("norvale-crc");
    const auto big = RandomBytes((9u << 20) + 12345, 7);  // several read blocks and a tail
    test::WriteFile(dir / "big.bin", std::string(big.begin(), big.end()));
    test::WriteFile(dir / "empty.bin", "");
    mkdir((dir / "folder").c_str(), 0755);
    struct Case {
        std::string path;
        bool ok;
        std::uint32_t crc;
    } cases[] = {
        {dir / "big.bin", true, ZlibCrc(big)},
        {dir / "empty.bin", true, 0},
        {dir / "missing.bin", false, 0},
    };
    for (const Case& c : cases) {
        for (auto reader : {ReadFileCrc, ReadFileCrcBlocks}) {
            std::uint32_t crc = 12345;
            const int error = reader(c.path, crc);
            EXPECT_EQ(error == 0, c.ok) << c.path;
            EXPECT_EQ(crc, c.crc) << c.path;
        }
    }
    std::uint32_t crc = 1;
    EXPECT_EQ(ReadFileCrc(dir / "missing.bin", crc), ENOENT);
    EXPECT_EQ(ReadFileCrc(dir / "folder", crc), 24);  // a folder has no file size: 24, "bad length"
    EXPECT_EQ(crc, 0u);
}

}  // namespace
