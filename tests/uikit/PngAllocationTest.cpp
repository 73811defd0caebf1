// The PNG decoder's allocation hook: when the system refuses libpng a block, its two
// lines reach the program's log hook. The refusal is real: a child process limits its
// own address space and then decodes a PNG whose text chunk header asks for a block of
// 0.9 MB (libpng reads such chunks whole; the data itself is never there).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "tests/uikit/ImageFixtures.h"
#include "uikit/ImageDecoders.h"
#include "uikit/ImageLog.h"

namespace {

constexpr std::size_t kTextSize = 900'000;  // the decoder lets libpng read chunks of up to 1 MiB whole

void PutBe32(std::string& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(v >> shift & 0xFF);
}

// A small PNG with the start of a tEXt chunk of `textSize` bytes behind its header chunk.
std::string PngWithLargeText(std::size_t textSize) {
    const fixture::Picture picture(3, 2, [](int x, int y) {
        return fixture::Rgba{static_cast<unsigned char>(x * 80), static_cast<unsigned char>(y * 80), 7, 255};
    });
    const std::string png = fixture::Png(picture);
    std::string text;
    PutBe32(text, static_cast<std::uint32_t>(textSize));
    text += "tEXt";
    text += std::string("Comment\0", 8);
    constexpr std::size_t kBehindHeader = 8 + 4 + 4 + 13 + 4;  // signature, IHDR
    return png.substr(0, kBehindHeader) + text + png.substr(kBehindHeader);
}

void LineToStderr(const char* line) { std::fprintf(stderr, "log: %s\n", line); }

// Leaves the process `headroom` bytes of address space beyond what it maps now.
bool LimitAddressSpace(std::size_t headroom) {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    if (!(statm >> pages)) return false;
    const rlim_t limit = pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + headroom;
    const rlimit r{limit, limit};
    return setrlimit(RLIMIT_AS, &r) == 0;
}

TEST(PngAllocationTest, RefusedAllocationIsLoggedThroughTheHook) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer reserves the address space this test limits";
#endif
    const std::string png = PngWithLargeText(kTextSize);

    EXPECT_EXIT(
        {
            SetImageLogHook(LineToStderr);
            if (!LimitAddressSpace(256 << 10)) std::_Exit(3);
            XIMAGE image{};
            const bool decoded = DecodePng(reinterpret_cast<const unsigned char*>(png.data()), png.size(), image);
            std::_Exit(decoded || image.pixels ? 4 : 0);
        },
        ::testing::ExitedWithCode(0),
        "log: png \\[511\\] mem : [0-9]+/[0-9]+\nlog: png alloc error : " + std::to_string(kTextSize + 1) + "\n");
}

// A chunk header that claims `length` bytes, then `body` (much less than claimed).
std::string ClaimingChunk(std::uint32_t length, const char* type, const std::string& body) {
    std::string chunk;
    PutBe32(chunk, length);
    return chunk + type + body;
}

// What decoding `png` adds to the peak resident memory of a child process, in KiB; -1
// when the child failed or the picture decoded.
long DecodePeakGrowthKb(const std::string& png) {
    int out[2];
    if (pipe(out) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        rusage before{}, after{};
        getrusage(RUSAGE_SELF, &before);
        XIMAGE image{};
        const bool decoded = DecodePng(reinterpret_cast<const unsigned char*>(png.data()), png.size(), image);
        getrusage(RUSAGE_SELF, &after);
        const long growth = decoded || image.pixels ? -1 : after.ru_maxrss - before.ru_maxrss;
        _exit(write(out[1], &growth, sizeof growth) == sizeof growth ? 0 : 1);
    }
    close(out[1]);
    long growth = -1;
    if (read(out[0], &growth, sizeof growth) != sizeof growth) growth = -1;
    close(out[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return growth;
}

// Pictures of a few dozen bytes whose ancillary or palette chunk claims about 2 GB: each
// is refused before libpng reserves the room it claims.
TEST(PngAllocationTest, ChunksClaimingGigabytesCostNoMemory) {
    const std::string rgb = fixture::RawPng(1, 1, PNG_COLOR_TYPE_RGB, 8, {std::string(3, '\0')});
    const std::string palette = fixture::RawPng(1, 1, PNG_COLOR_TYPE_PALETTE, 8, {std::string(1, '\0')},
                                                {{1, 2, 3}});
    constexpr std::size_t kBehindHeader = 8 + 4 + 4 + 13 + 4;  // signature, IHDR
    constexpr std::uint32_t kClaim = 0x7FFFFFF0;
    struct Case {
        const char* name;
        std::string head;
        const char* type;
    } cases[] = {{"tEXt", rgb, "tEXt"}, {"zTXt", rgb, "zTXt"}, {"iTXt", rgb, "iTXt"}, {"iCCP", rgb, "iCCP"},
                 {"sPLT", rgb, "sPLT"}, {"eXIf", rgb, "eXIf"}, {"unknown", rgb, "vpAg"}, {"PLTE", palette, "PLTE"}};
    for (const Case& c : cases) {
        const std::string png = c.head.substr(0, kBehindHeader) + ClaimingChunk(kClaim, c.type, std::string("Comment\0", 8));
        if (std::strcmp(c.type, "tEXt") == 0) {
            EXPECT_EQ(png.size(), 49u);
        }
        const long growth = DecodePeakGrowthKb(png);
        EXPECT_GE(growth, 0) << c.name;
        EXPECT_LT(growth, 8 * 1024) << c.name;
    }
}

}  // namespace
