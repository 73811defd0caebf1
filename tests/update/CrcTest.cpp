#include <gtest/gtest.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/FileScan.h"
#include "tests/TestSupport.h"
#include "update/CCRCChecker.h"
#include "update/Crc32.h"
#include "update/FileCrc.h"
#include "update/StreamCrc.h"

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

// A file's CRC taken from its blocks as they are kept: from the start, resumed after the
// bytes on disk (read once), started again after a cut; never a CRC that does not cover
// exactly the file.
TEST(StreamCrc, CoversTheFileFromItsBlocksAndTheBytesBeforeAResume) {
    test::TempDir dir;
    const std::string path = dir / "file.bin";
    const auto bytes = RandomBytes(300000, 7);
    const std::uint32_t whole = ZlibCrc(bytes);
    const char* data = reinterpret_cast<const char*>(bytes.data());
    auto onDisk = [&](std::size_t size) { test::WriteFile(path, std::string(data, size)); };
    struct Case {
        const char* what;
        std::size_t onDisk, dataStarts;  // the file's bytes when the data begins, and where
        std::size_t fileSize;            // the size asked about
        bool covered;
    };
    for (const Case c : {Case{"from the start", 0, 0, bytes.size(), true},
                         Case{"resumed", 100000, 100000, bytes.size(), true},
                         Case{"another size", 0, 0, bytes.size() - 1, false},
                         Case{"file shorter than the resume", 5000, 100000, bytes.size(), false},
                         Case{"file missing at the resume", 0, 100000, bytes.size(), false}}) {
        std::filesystem::remove(path);
        if (c.onDisk > 0) onDisk(c.onDisk);
        StreamCrc crc;
        crc.Reset(path);
        crc.DataStarts(c.dataStarts);
        for (std::size_t at = c.dataStarts; at < bytes.size(); at += 20480)
            crc.BlockKept(data + at, std::min<std::size_t>(20480, bytes.size() - at));
        const std::optional<std::uint32_t> got = crc.Of(c.fileSize);
        EXPECT_EQ(got.has_value(), c.covered) << c.what;
        if (got && c.covered) {
            EXPECT_EQ(*got, whole) << c.what;
        }
    }
    // A second answer starts the data again at the cut: only what follows it counts.
    onDisk(40960);
    StreamCrc crc;
    crc.Reset(path);
    crc.DataStarts(0);
    crc.BlockKept(data, 20480);
    crc.BlockKept("garbage", 7);
    crc.DataStarts(40960);
    crc.BlockKept(data + 40960, bytes.size() - 40960);
    EXPECT_EQ(crc.Of(bytes.size()), whole);
    EXPECT_FALSE(StreamCrc().Of(0).has_value()) << "nothing covered before a file starts";
}

// A file cut short while its CRC is taken: between two reads, and by another thread at
// any moment. The answer is an error or the CRC of a state the file really had (whole or
// already cut), never a CRC of the bytes that were read and then went missing.
TEST(FileCrc, AFileThatShrinksWhileReadGivesAnErrorNotAPartialCrc) {
    test::TempDir dir("norvale-crc-shrink");
    const std::string path = dir / "shrinking.bin";
    const auto bytes = RandomBytes((4u << 20) + 777, 11);
    const std::string content(bytes.begin(), bytes.end());
    constexpr std::size_t kCut = (1u << 20) + 5;

    // Between reads: cut after the first block was handed over.
    test::WriteFile(path, content);
    std::size_t seen = 0;
    const int error = platform::ScanFileBlocks(path, 1u << 20, [&](const unsigned char*, std::size_t size) {
        if (seen == 0) std::filesystem::resize_file(path, kCut);
        seen += size;
    });
    EXPECT_EQ(error, ENODATA);
    EXPECT_EQ(seen, kCut);

    // By another thread while the checker reads.
    const std::uint32_t whole = ZlibCrc(bytes);
    const std::uint32_t cut = ZlibCrc({bytes.begin(), bytes.begin() + kCut});
    for (int round = 0; round < 12; ++round) {
        test::WriteFile(path, content);
        std::thread cutter([&] {
            std::this_thread::sleep_for(std::chrono::microseconds(150 * round));
            std::filesystem::resize_file(path, kCut);
        });
        CCRCChecker checker;
        std::uint32_t crc = 1;
        const bool ok = checker.GetFileCrc(path, crc);
        cutter.join();
        if (ok) {
            EXPECT_TRUE(crc == whole || crc == cut) << "round " << round << ": crc " << crc;
        } else {
            EXPECT_EQ(crc, 0u) << "round " << round;
        }
    }
}

}  // namespace
