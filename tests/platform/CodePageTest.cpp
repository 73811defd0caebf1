/*
 * Converts text between code page 949 and UTF-8 through ConvertCodePage, whose result compares
 * equal to the converted text and tests false when the input or a code page name is invalid.
 */
#include <gtest/gtest.h>

#include "platform/CodePage.h"

using platform::ConvertCodePage;

// "노르베일" in UTF-8 and in code page 949
static const std::string kUtf8 = "\xEB\x85\xB8\xEB\xA5\xB4\xEB\xB2\xA0\xEC\x9D\xBC";
static const std::string kCp949 = "\xB3\xEB\xB8\xA3\xBA\xA3\xC0\xCF";

TEST(CodePage, ConvertsBetweenCp949AndUtf8BothWays) {
    EXPECT_EQ(ConvertCodePage(kCp949, "CP949", "UTF-8"), kUtf8);
    EXPECT_EQ(ConvertCodePage(kUtf8, "UTF-8", "CP949"), kCp949);
    EXPECT_EQ(ConvertCodePage("ascii only", "CP949", "UTF-8"), "ascii only");
    // Empty input gives empty output, not a failure.
    EXPECT_EQ(ConvertCodePage("", "UTF-8", "CP949"), "");
}

TEST(CodePage, LongTextCrossesTheInternalChunks) {
    std::string in, expected;
    // 5000 copies of the 8-byte text make 40000 bytes of input and 60000 bytes of expected output.
    for (int i = 0; i < 5000; ++i) {
        in += kCp949;
        expected += kUtf8;
    }
    EXPECT_EQ(ConvertCodePage(in, "CP949", "UTF-8"), expected);
}

TEST(CodePage, FailsOnInvalidInputOrUnknownCodePage) {
    EXPECT_FALSE(ConvertCodePage("\xB3", "CP949", "UTF-8"));           // cut in the middle of a character
    EXPECT_FALSE(ConvertCodePage("\xFF\xFE\xFD", "UTF-8", "CP949"));  // not UTF-8
    EXPECT_FALSE(ConvertCodePage("x", "NO-SUCH-CODEPAGE", "UTF-8"));
    EXPECT_FALSE(ConvertCodePage("\xF0\x9F\x98\x80", "UTF-8", "CP949"));  // no such character in 949
}
