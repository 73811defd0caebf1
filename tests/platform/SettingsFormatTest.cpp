/*
 * Tests the text form of the settings document: a document formatted and parsed again must be
 * equal, key and value names match without regard to case, comments, blank lines and CRLF endings
 * are skipped, and damaged text is refused with a message.
 */
#include <gtest/gtest.h>

#include "platform/SettingsFormat.h"

using platform::ParseSettings;
using platform::SettingValue;

TEST(SettingsFormat, RoundTripKeepsTypesAndAwkwardTexts) {
    platform::SettingsDocument doc;
    // The separators at both ends are dropped, since the key is later found by its path without
    // them.
    auto& key = doc.CreateKey("\\Software\\Norvale\\Updater\\reserved\\");
    key["UPDATE_SERVER_URL"] = SettingValue::String("127.0.0.1:8443");
    // Quotes, backslashes, a tab and a newline must all survive being written out and parsed back.
    key["DOWNLOAD_PATH"] = SettingValue::String("C:\\Down \"load\"\\\tx\ny");
    key["EMPTY"] = SettingValue::String("");
    key["IS_DW_MAP"] = SettingValue::Dword(0xFFFFFFFFu);
    key["SSL"] = SettingValue::Dword(0);
    key["MODE"] = SettingValue::String("스테이징");

    std::string text = platform::FormatSettings(doc);
    auto back = ParseSettings(text);
    ASSERT_TRUE(back);
    const auto* read = back->FindKey("Software\\Norvale\\Updater\\reserved");
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(*read, key);
    // readable by a person: one value per line, the number in hex
    EXPECT_NE(text.find("\"UPDATE_SERVER_URL\"=\"127.0.0.1:8443\"\n"), std::string::npos);
    // The largest 32-bit number is written as eight lowercase hex digits.
    EXPECT_NE(text.find("\"IS_DW_MAP\"=dword:ffffffff\n"), std::string::npos);
}

TEST(SettingsFormat, NamesCompareWithoutCase) {
    auto doc = ParseSettings("[software\\NORVALE]\n\"mode\"=\"x\"\n");
    ASSERT_TRUE(doc);
    const auto* key = doc->FindKey("Software\\Norvale\\");
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->at("MODE").text, "x");
}

TEST(SettingsFormat, AcceptsCommentsBlankLinesAndCrLf) {
    // Spaces around the name, the equals sign and the value are ignored, and dword:0000000a reads
    // as 10.
    auto doc = ParseSettings("; comment\r\n# other\r\n\r\n[K]\r\n  \"A\" = dword:0000000a  \r\n\"B\"=\"b\"\r\n");
    ASSERT_TRUE(doc);
    EXPECT_EQ(doc->FindKey("K")->at("A"), SettingValue::Dword(10));
    EXPECT_EQ(doc->FindKey("K")->at("B"), SettingValue::String("b"));
}

TEST(SettingsFormat, RejectsDamagedText) {
    // The dword cases cover nine digits, which overflow 32 bits, a non-hex digit, and no digits at
    // all.
    const char* damaged[] = {
        "\"A\"=\"outside a key\"\n",
        "[K]\n\"A\"=\"unterminated\n",
        "[K]\n\"A\"=dword:123456789\n",
        "[K]\n\"A\"=dword:12x4\n",
        "[K]\n\"A\"=dword:\n",
        "[K]\n\"A\"\"b\"\n",
        "[K]\n\"A\"=\"bad escape \\q\"\n",
        "[K]\n\"A\"=\"x\" trailing\n",
        "[K]\nA=\"unquoted name\"\n",
        "[K\n",
        "[\n",
        "[]\n\"A\"=\"x\"\n",
        // a key of separators only names no key: written back it would read as "[]"
        "[\\]\n\"A\"=\"x\"\n",
        "[\\\\]\n",
        "\x01\x02 binary",
    };
    for (const char* text : damaged) {
        std::string error;
        EXPECT_FALSE(ParseSettings(text, &error)) << text;
        EXPECT_FALSE(error.empty()) << text;
    }
}

TEST(SettingsFormat, EmptyTextIsAnEmptyDocument) {
    auto doc = ParseSettings("");
    ASSERT_TRUE(doc);
    EXPECT_TRUE(doc->keys.empty());
}
