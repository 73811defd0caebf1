#include "service/NotFoundPage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

// Binary data that holds none of the page texts.
std::string Noise(size_t size, std::uint64_t seed) {
    std::string data(size, '\0');
    for (char& c : data) {
        seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17;
        c = static_cast<char>(seed);
    }
    return data;
}

std::string With(std::string data, size_t at, const std::string& text) {
    return data.replace(at, text.size(), text);
}

struct MarkerCase {
    const char* text;
    bool found;
};

// Every place matters to the 16-byte steps: the start, inside a step, across a step,
// the last position of the stepped part and the tail that follows it.
TEST(NotFoundPage, FindsEachPageTextAtEveryKindOfPlace) {
    const MarkerCase cases[] = {
        {"<h1>404 Not Found</h1>", true},
        {"404 - Not Found", true},
        {"HTTP Status 404 &ndash; Not Found", true},
        {"HTTP 상태 404 - 찾을 수 없음", true},
        {"페이지를 찾을 수 없습니다.", true},
        {"HTTP Status 404", false},  // needs "Not Found" too
        {"Not Found", false},
        {"404 Not Foun", false},
        {"찾을 수 없", false},
        {"페이지를 찾을 수 없습니다", false},
    };
    const size_t size = 20480;
    for (const MarkerCase& c : cases) {
        std::string text = c.text;
        for (size_t at : {size_t{0}, size_t{5}, size_t{16} - 3, size_t{4096}, size - 64, size - 40, size - text.size()}) {
            SCOPED_TRACE(std::string(c.text) + " at " + std::to_string(at));
            EXPECT_EQ(HasNotFoundMarker(With(Noise(size, at + 1), at, text)), c.found);
        }
        EXPECT_EQ(HasNotFoundMarker(text), c.found) << c.text << " alone";
    }
}

TEST(NotFoundPage, FileDataAndShortBlocksHoldNoPage) {
    for (std::uint64_t seed = 1; seed <= 64; ++seed) EXPECT_FALSE(HasNotFoundMarker(Noise(20480, seed)));
    EXPECT_FALSE(HasNotFoundMarker(""));
    EXPECT_FALSE(HasNotFoundMarker("Not"));
    EXPECT_FALSE(HasNotFoundMarker(std::string(20480, 'N')));
}

// The stepped search agrees with a plain search for every place of either text in
// data of every length around the step size.
TEST(NotFoundPage, ContainsEitherAgreesWithAPlainSearch) {
    const std::string first = "Not Found", second = "찾을 수 없";
    for (size_t size = 0; size <= 80; ++size) {
        std::string data(size, 'x');
        EXPECT_FALSE(ContainsEither(data, first, second)) << size;
        for (const std::string& text : {first, second}) {
            for (size_t at = 0; at + text.size() <= size; ++at) {
                EXPECT_TRUE(ContainsEither(With(data, at, text), first, second)) << text << " at " << at << " of " << size;
                std::string cut = With(data, at, text);
                cut[at + text.size() - 1] = 'x';  // last byte differs: no match
                EXPECT_FALSE(ContainsEither(cut, first, second)) << text << " cut at " << at << " of " << size;
            }
        }
    }
}

}  // namespace
