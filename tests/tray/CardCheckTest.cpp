/*
 * These tests cover tray::IsSupportedCard, which takes a card root and gives its verdict from the
 * first line of swversion/swversion.info below it. A parameterised table writes each case's bytes
 * as the whole file and checks the verdict for the root both as given and with a trailing slash.
 * Separate tests cover a missing file, a missing or empty root, a folder at the file's path, and a
 * FIFO with no writer on non-Windows systems. A last test covers a file of many megabytes whose
 * first line is a supported one.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <string>

#include "tests/TestSupport.h"
#include "tray/CardCheck.h"

namespace {

// One table row: what labels a failing case, firstBytes is the entire content of the version file,
// and starts is the verdict expected from IsSupportedCard.
struct CardCase {
    const char* what;
    std::string firstBytes;
    bool starts;
};

class CardCheckTable : public ::testing::TestWithParam<CardCase> {};

std::string Repeat(char c, std::size_t n) { return std::string(n, c); }

}  // namespace

// Each row is checked twice, the second time with "/" appended to the root, so both spellings of
// the root must give the same answer.
TEST_P(CardCheckTable, DecidesFromTheVersionFileOnTheCard) {
    test::TempDir card;
    test::WriteFile(card / "swversion/swversion.info", GetParam().firstBytes);
    EXPECT_EQ(tray::IsSupportedCard(card.path()), GetParam().starts) << GetParam().what;
    EXPECT_EQ(tray::IsSupportedCard(card.path() + "/"), GetParam().starts) << GetParam().what << " (root with /)";
}

// Codes are compared whole and case-sensitively as the text before the first dot: "TB" and "TB24V"
// pass, but "TB2.24.01" and "TFX.24.01" fail, and so do "tf" and a leading space.
INSTANTIATE_TEST_SUITE_P(
    Lines, CardCheckTable,
    ::testing::Values(
        CardCase{"TF", "TF.24.01.15.1.STD", true}, CardCase{"RW", "RW.24.01.15.1.STD_M", true},
        CardCase{"TD", "TD.23.11.02.1.X", true}, CardCase{"MLRB", "MLRB.1.2.3", true},
        CardCase{"MLTN", "MLTN.1", true}, CardCase{"TB", "TB.24.01.15.1.STD", true},
        CardCase{"TB24V", "TB24V.24.01.15.1.STD", true},
        CardCase{"line end and a second line", "TF.24.01.15\r\nRWKE.1\n", true},
        CardCase{"lower case", "tf.24.01.15.1.STD", false}, CardCase{"mixed case", "Tb24v.24.01", false},
        CardCase{"code with a longer prefix", "TB2.24.01", false}, CardCase{"unknown code", "RWKE.24.01.15.1.STD_H", false},
        CardCase{"code inside a longer word", "TFX.24.01", false}, CardCase{"leading space", " TF.24.01", false},
        CardCase{"empty file", "", false}, CardCase{"empty first line", "\nTF.24.01", false},
        // without a dot the whole line is the model code, as Norvale reads field 0
        CardCase{"no dot, a code", "TB24V", true}, CardCase{"no dot, a code and a line end", "TD\r\n", true},
        CardCase{"no dot, no code", "TB24V_24_01", false},
        // only the first 511 bytes of the first line are read
        CardCase{"600-byte first line after a code", "TB24V." + Repeat('7', 594), true},
        CardCase{"600-byte first line without a dot", Repeat('T', 600), false},
        CardCase{"first dot past 511 bytes", "TF" + Repeat('x', 520) + ".1", false},
        CardCase{"binary after the code", std::string("TF.\0\x01\x02\xff", 7), false},
        CardCase{"binary file", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), false},
        CardCase{"UTF-8 text after the code", "MLTN.24.01.15.1.\xEB\x85\xB8\xEB\xA5\xB4", true},
        // a Windows editor's byte-order mark in front is skipped once
        CardCase{"byte-order mark", "\xEF\xBB\xBFTF.24.01.15.1.STD", true},
        CardCase{"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBFTF.24.01.15.1.STD", false}));

// A missing swversion folder, a root that does not exist, an empty root, and a folder standing
// where swversion.info should be all give false rather than an error.
TEST(CardCheck, NoVersionFileOrNoFileAtThePathStartsNothing) {
    test::TempDir card;
    EXPECT_FALSE(tray::IsSupportedCard(card.path())) << "no swversion folder";
    EXPECT_FALSE(tray::IsSupportedCard(card / "gone")) << "no root";
    EXPECT_FALSE(tray::IsSupportedCard("")) << "empty root";
    std::filesystem::create_directories(card / "swversion/swversion.info");
    EXPECT_FALSE(tray::IsSupportedCard(card.path())) << "a folder at the file's path";
}

#ifndef _WIN32
// A FIFO with no writer would block a plain open for reading, so this test only returns if
// IsSupportedCard refuses such a file without waiting for a writer.
TEST(CardCheck, FifoAtThePathIsRefusedWithoutWaitingForAWriter) {
    test::TempDir card;
    std::filesystem::create_directories(card / "swversion");
    ASSERT_EQ(mkfifo((card / "swversion/swversion.info").c_str(), 0600), 0);
    EXPECT_FALSE(tray::IsSupportedCard(card.path()));
}
#endif

// 64 << 20 is 64 MiB of 'x' after a supported first line, and the verdict still rests on that
// first line alone.
TEST(CardCheck, HugeFileIsReadOnlyAtItsStart) {
    test::TempDir card;
    test::WriteFile(card / "swversion/swversion.info", "TF.24.01.15.1.STD\n" + Repeat('x', 64 << 20));
    EXPECT_TRUE(tray::IsSupportedCard(card.path()));
}
