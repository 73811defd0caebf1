/*
 * Tests MAPPED_FILE against a 10-byte file of dots made fresh for each test, with the class's
 * error hook collecting every report in g_reports. Writes must fit inside the existing file: one
 * that would run past its end closes the file and writes nothing, and a closed, read-only or badly
 * called file answers -1.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/TestSupport.h"
#include "uikit/MAPPED_FILE.h"

namespace {
std::vector<std::string> g_reports;
void Collect(const char* report) { g_reports.emplace_back(report); }
}  // namespace

class MappedFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_reports.clear();
        MAPPED_FILE::SetErrorHook(Collect);
        path_ = dir_ / "record.bin";
        // Ten dots: the mapped size, which no write may exceed.
        test::WriteFile(path_, std::string(10, '.'));
    }
    // The hook is removed so no later code reports into this vector.
    void TearDown() override { MAPPED_FILE::SetErrorHook(nullptr); }
    test::TempDir dir_;
    std::string path_;
};

TEST_F(MappedFileTest, WritesUpToExactlyTheFileSize) {
    MAPPED_FILE file;
    ASSERT_EQ(file.Open(path_.c_str(), "w"), 1);
    EXPECT_EQ(file.Write("abcd", 1, 4), 4);
    // The result is size * count bytes: 2 * 3 = 6 fills bytes 4 to 9.
    EXPECT_EQ(file.Write("efghij", 2, 3), 6);  // exactly the rest
    file.Close();
    EXPECT_EQ(test::ReadFile(path_), "abcdefghij");
    EXPECT_TRUE(g_reports.empty());
}

TEST_F(MappedFileTest, OneByteTooManyClosesTheFileAndWritesNothing) {
    MAPPED_FILE file;
    ASSERT_EQ(file.Open(path_.c_str(), "w"), 1);
    EXPECT_EQ(file.Write("abcdefgh", 1, 8), 8);
    // 8 + 3 = 11 exceeds 10, so no byte of "xyz" lands and the last two dots remain.
    EXPECT_EQ(file.Write("xyz", 1, 3), 0);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(g_reports, std::vector<std::string>{"overflow write"});
    EXPECT_EQ(test::ReadFile(path_), "abcdefgh..");
    EXPECT_EQ(file.Write("a", 1, 1), -1);  // closed now
}

TEST_F(MappedFileTest, ExplicitOffsetStaysInsideTheFile) {
    MAPPED_FILE file;
    ASSERT_EQ(file.Open(path_.c_str(), "w"), 1);
    EXPECT_EQ(file.Write("XY", 1, 2, 8), 2);
    // Offset 10 plus one byte ends at 11, past the end, giving 0.
    EXPECT_EQ(file.Write("Z", 1, 1, 10), 0);  // would run past the end
    EXPECT_EQ(test::ReadFile(path_), "........XY");
}

TEST_F(MappedFileTest, SecondOpenClosesAndFails) {
    MAPPED_FILE file;
    ASSERT_EQ(file.Open(path_.c_str(), "w"), 1);
    EXPECT_EQ(file.Open(path_.c_str(), "w"), 0);
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(g_reports, std::vector<std::string>{"already open!"});
    // Mode letters are accepted in either case.
    EXPECT_EQ(file.Open(path_.c_str(), "W"), 1);  // usable again
}

TEST_F(MappedFileTest, BadArgumentsAndFailures) {
    MAPPED_FILE file;
    EXPECT_EQ(file.Write("a", 1, 1), -1);  // not open
    EXPECT_EQ(file.Open((dir_ / "missing").c_str(), "w"), 0);  // the file must exist
    // A failed open reports the path it tried.
    EXPECT_EQ(g_reports.back(), dir_ / "missing");
    ASSERT_EQ(file.Open(path_.c_str(), "R"), 1);  // read mode, any case
    EXPECT_EQ(file.Data()[0], '.');
    EXPECT_EQ(file.Size(), 10u);
    EXPECT_EQ(file.Write("a", 1, 1), -1);  // read-only view
    file.Close();
    ASSERT_EQ(file.Open(path_.c_str(), "w"), 1);
    EXPECT_EQ(file.Write(nullptr, 1, 1), -1);
    EXPECT_EQ(file.Write("a", 0, 1), -1);
}
