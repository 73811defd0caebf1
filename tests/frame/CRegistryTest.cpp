/*
 * Tests CRegistry, which keeps named values under keys in a text file of sections and quoted
 * name/value lines, through its open, read, write and close calls. Each test starts from the file
 * written in SetUp and opens a key before any value call. The value calls depend on that order:
 * reads need an open key, writes need OpenForWrite, and Close ends both. Every call returns 1 on
 * success and 0 on failure, and the tests check both the codes and what lands in the caller's
 * buffers.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "frame/CRegistry.h"
#include "tests/TestSupport.h"

using np_VX::CRegistry;
using np_VX::HKEY_CURRENT_USER_ROOT;

namespace {

// The trailing backslash is absent from the section header in the file, yet opening with it
// succeeds.
constexpr const char* kKey = "Software\\Norvale\\Updater\\reserved\\";

class CRegistryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Two strings, one of them empty, and one dword with every bit set, so reads can be
        // checked per value type.
        test::WriteFile(file_,
                        "[Software\\Norvale\\Updater\\reserved]\n"
                        "\"TEXT\"=\"hello world\"\n"
                        "\"EMPTY\"=\"\"\n"
                        "\"NUMBER\"=dword:ffffffff\n");
    }
    test::TempDir dir_;
    // Declared after dir_ so the folder exists when this path is built, since members initialise
    // in declaration order.
    std::string file_ = dir_ / "settings.reg";
};

TEST_F(CRegistryTest, OpenForReadNeedsAnExistingKey) {
    CRegistry reg(file_);
    // An unknown key fails and leaves the object closed.
    EXPECT_EQ(reg.OpenForRead(HKEY_CURRENT_USER_ROOT, "Software\\Other\\"), 0);
    EXPECT_FALSE(reg.IsOpen());
    EXPECT_EQ(reg.OpenForRead(HKEY_CURRENT_USER_ROOT, kKey), 1);
    // A missing file makes a read-open fail instead of creating anything.
    CRegistry missing(dir_ / "none.reg");
    EXPECT_EQ(missing.OpenForRead(HKEY_CURRENT_USER_ROOT, kKey), 0);
}

TEST_F(CRegistryTest, ReadStringCopiesTextsAndRendersNumbers) {
    CRegistry reg(file_);
    ASSERT_EQ(reg.OpenForRead(HKEY_CURRENT_USER_ROOT, kKey), 1);
    char buffer[64];
    // Filled with 'z' so a missing terminator would show up in the comparisons below.
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(reg.ReadString("TEXT", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "hello world");
    EXPECT_EQ(reg.ReadString("NUMBER", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "4294967295");  // unsigned
    EXPECT_EQ(reg.ReadString("EMPTY", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "");
    // Six bytes hold five characters plus the terminator, so "hello world" becomes "hello".
    char small[6];
    EXPECT_EQ(reg.ReadString("TEXT", small, sizeof small), 1);
    EXPECT_STREQ(small, "hello");  // bounded copy
    std::strcpy(buffer, "untouched");
    // A failed read must leave the caller's buffer as it was.
    EXPECT_EQ(reg.ReadString("MISSING", buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "untouched");
}

TEST_F(CRegistryTest, ReadDwordClearsItsOutputFirst) {
    CRegistry reg(file_);
    ASSERT_EQ(reg.OpenForRead(HKEY_CURRENT_USER_ROOT, kKey), 1);
    std::uint32_t value = 7;
    EXPECT_EQ(reg.ReadDword("NUMBER", &value), 1);
    EXPECT_EQ(value, 0xFFFFFFFFu);
    value = 7;
    // Both failure paths still zero the output, unlike ReadString.
    EXPECT_EQ(reg.ReadDword("TEXT", &value), 0);  // another type
    EXPECT_EQ(value, 0u);
    value = 7;
    EXPECT_EQ(reg.ReadDword("MISSING", &value), 0);
    EXPECT_EQ(value, 0u);
}

TEST_F(CRegistryTest, WriteNeedsAKeyOpenedForWriting) {
    CRegistry reg(file_);
    ASSERT_EQ(reg.OpenForRead(HKEY_CURRENT_USER_ROOT, kKey), 1);
    // A key opened for reading refuses writes.
    EXPECT_EQ(reg.WriteString("MODE", "staging"), 0);
    reg.Close();
    EXPECT_EQ(reg.WriteString("MODE", "staging"), 0);
    char buffer[16];
    EXPECT_EQ(reg.ReadString("TEXT", buffer, sizeof buffer), 0);  // closed

    ASSERT_EQ(reg.OpenForWrite(HKEY_CURRENT_USER_ROOT, kKey), 1);
    EXPECT_EQ(reg.WriteString("MODE", "staging"), 1);
    EXPECT_EQ(reg.ReadString("MODE", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "staging");

    // A second object reads the file again, so the write reached the file while reg stayed open
    // and kept the other values.
    CRegistry other(file_);
    ASSERT_EQ(other.OpenForRead(HKEY_CURRENT_USER_ROOT, kKey), 1);
    EXPECT_EQ(other.ReadString("MODE", buffer, sizeof buffer), 1);
    EXPECT_STREQ(buffer, "staging");
    EXPECT_EQ(other.ReadString("TEXT", buffer, sizeof buffer), 1);  // earlier values stay
}

TEST_F(CRegistryTest, OpenForWriteCreatesTheKeyAndItsFile) {
    // The "new" folder does not exist yet, so OpenForWrite has to create it along with the file.
    const std::string fresh = dir_ / "new/settings.reg";
    CRegistry reg(fresh);
    EXPECT_EQ(reg.OpenForRead(HKEY_CURRENT_USER_ROOT, kKey), 0);
    ASSERT_EQ(reg.OpenForWrite(HKEY_CURRENT_USER_ROOT, kKey), 1);
    EXPECT_EQ(reg.WriteString("UUID", "1-2-3-4"), 1);
    reg.Close();
    CRegistry again(fresh);
    EXPECT_EQ(again.OpenForRead(HKEY_CURRENT_USER_ROOT, kKey), 1);
}

TEST_F(CRegistryTest, DamagedFileCannotBeOpenedEitherWay) {
    // Replaces the SetUp file with text that has no section; neither open mode may rewrite it.
    test::WriteFile(file_, "garbage without a key\n");
    CRegistry reg(file_);
    EXPECT_EQ(reg.OpenForRead(HKEY_CURRENT_USER_ROOT, kKey), 0);
    EXPECT_EQ(reg.OpenForWrite(HKEY_CURRENT_USER_ROOT, kKey), 0);
    EXPECT_EQ(test::ReadFile(file_), "garbage without a key\n");
}

}  // namespace
