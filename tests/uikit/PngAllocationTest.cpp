// The PNG decoder's allocation hook: when the system refuses libpng a block, its two
// lines reach the program's log hook. The refusal is real: a child process limits its
// own address space and then decodes a PNG whose text chunk header asks for a block of
// 7.9 MB (libpng reads such chunks whole; the data itself is never there).
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/uikit/ImageFixtures.h"
#include "uikit/ImageDecoders.h"
#include "uikit/ImageLog.h"

namespace {

constexpr std::size_t kTextSize = 7'900'000;  // libpng reads chunks of up to 8,000,000 bytes whole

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
            if (!LimitAddressSpace(2 << 20)) std::_Exit(3);
            XIMAGE image{};
            const bool decoded = DecodePng(reinterpret_cast<const unsigned char*>(png.data()), png.size(), image);
            std::_Exit(decoded || image.pixels ? 4 : 0);
        },
        ::testing::ExitedWithCode(0),
        "log: png \\[511\\] mem : [0-9]+/[0-9]+\nlog: png alloc error : " + std::to_string(kTextSize + 1) + "\n");
}

}  // namespace
