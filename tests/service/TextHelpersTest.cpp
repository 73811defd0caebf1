/*
 * Checks the text and URL helpers with fixed inputs and exact expected results: conversion between
 * UTF-8 and a named code page, percent-escaping, splitting a URL into host and path, trimming,
 * repeated replacement, time strings and random ids. Each test calls the helpers directly and
 * holds no shared state.
 */
#include <gtest/gtest.h>

#include <regex>

#include "service/TextHelpers.h"
#include "service/UrlHelpers.h"

namespace {

const std::string kHangulUtf8 = "\xED\x95\x9C\xEA\xB8\x80";  // "한글"
// The same two characters in CP949, two bytes each.
const std::string kHangulCp949 = "\xC7\xD1\xB1\xDB";

TEST(CodePage, ConvertsBetweenCp949AndUtf8) {
    EXPECT_EQ(AnsiToUtf8(kHangulCp949, "CP949"), kHangulUtf8);
    EXPECT_EQ(Utf8ToAnsi(kHangulUtf8, "CP949"), kHangulCp949);
    EXPECT_EQ(AnsiToUtf8("plain text", "CP949"), "plain text");
    // The program's own code page is UTF-8: nothing changes.
    EXPECT_EQ(AnsiToUtf8(kHangulUtf8), kHangulUtf8);
    EXPECT_EQ(Utf8ToAnsi(kHangulUtf8), kHangulUtf8);
}

TEST(CodePage, ReplacesWhatCannotBeConverted) {
    // A byte that is not valid in the source encoding becomes one '?', and the bytes around it are
    // kept.
    EXPECT_EQ(Utf8ToAnsi("a\xFF" "b"), "a?b");
    EXPECT_EQ(AnsiToUtf8("x\x80y", "CP949"), "x?y");
}

TEST(CodePage, Utf8ToAnsiKeepsAtMost1499BytesOfWholeCharacters) {
    std::string ascii(2000, 'a');
    // 2000 single-byte characters are cut to 1499 bytes.
    EXPECT_EQ(Utf8ToAnsi(ascii).size(), 1499u);
    std::string hangul;
    for (int i = 0; i < 600; ++i) hangul += kHangulUtf8;  // 3 bytes a character in UTF-8, 2 in CP949
    std::string utf8 = Utf8ToAnsi(hangul);
    // The 600 copies make 1200 characters, 3600 bytes; 499 whole characters take 1497 bytes, and a
    // 500th would reach 1500.
    EXPECT_EQ(utf8.size(), 1497u);  // 499 characters of 3 bytes
    std::string cp949 = Utf8ToAnsi(hangul, "CP949");
    // In CP949 the same 1200 characters take 2400 bytes; 749 whole characters fit in 1498, and a
    // 750th would reach 1500.
    EXPECT_EQ(cp949.size(), 1498u);  // 749 characters of 2 bytes
}

TEST(UrlEncode, EscapesEverythingOutsideTheSafeSet) {
    EXPECT_EQ(UrlEncode("http://h:8080/a-b.c_d/Z9"), "http://h:8080/a-b.c_d/Z9");
    // '?', '=', '&', space, '#' and '%' become '%' and two uppercase hex digits, while letters,
    // digits, ':', '/', '-', '.' and '_' pass unchanged.
    EXPECT_EQ(UrlEncode("/p?q=1&r=a b#f%"), "/p%3Fq%3D1%26r%3Da%20b%23f%25");
    EXPECT_EQ(UrlEncode(kHangulUtf8), "%ED%95%9C%EA%B8%80");
    // The string gets an explicit length of 2 so the NUL byte is kept and encoded as %00.
    EXPECT_EQ(UrlEncode(std::string("\0+", 2)), "%00%2B");
}

TEST(SplitUrl, TakesHostAndPath) {
    struct Case {
        const char* url;
        const char* host;
        const char* path;
    } cases[] = {
        {"  https://update.example.com:8443/down/patch.exe?v=1#top \r\n", "update.example.com", "down/patch.exe"},
        {"http://host/a/b", "host", "a/b"},
        {"host.example/dir/file", "host.example", "dir/file"},
        {"/leading", "/leading", ""},
        {"https://host.only", "host.only", ""},
        {"http://h:81", "h", ""},
        {"HTTP://upper/x", "HTTP", "/upper/x"},  // the scheme test is case-sensitive
    };
    // The cases cover surrounding whitespace, a dropped port, query and fragment, text without a
    // scheme and URLs with no path; text starting with '/' comes back whole as the host.
    for (const Case& c : cases) {
        HostAndPath split = SplitUrl(c.url);
        EXPECT_EQ(split.host, c.host) << c.url;
        EXPECT_EQ(split.path, c.path) << c.url;
    }
}

TEST(TextHelpers, TrimSpacesAndReplaceAll) {
    EXPECT_EQ(TrimSpaces(" \t\r\n a b \n"), "a b");
    EXPECT_EQ(TrimSpaces(" \r\n\t "), "");
    std::string text = "a\\b\\c";
    ReplaceAll(text, "\\", "/");
    EXPECT_EQ(text, "a/b/c");
    text = "abcc";
    ReplaceAll(text, "bc", "b");  // searched again where the match began
    EXPECT_EQ(text, "ab");
    text = "x.y.z";
    ReplaceAll(text, ".", "..");  // a replacement that holds the search text ends
    EXPECT_EQ(text, "x..y..z");
}

TEST(TextHelpers, TimeStringsAndRandomIds) {
    EXPECT_TRUE(std::regex_match(GetTimeString(false), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d)")));
    EXPECT_TRUE(std::regex_match(GetTimeString(true), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d{3})")));
    std::smatch m;
    std::string id = MakeRandomId();
    ASSERT_TRUE(std::regex_match(id, m, std::regex(R"((\d+)-(\d+)-(\d+)-(\d+))")));
    // Each of the four numbers must be at most 32767.
    for (int i = 1; i <= 4; ++i) EXPECT_LE(std::stoi(m[i]), 32767);
}

}  // namespace
