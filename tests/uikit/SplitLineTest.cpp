/*
 * Tests SplitLine, which splits a writable line in place at a separator. It stores a pointer to
 * each field in the caller's array and returns how many fields it made. The line ends at the first
 * CR or LF, and when maxFields is reached the last field keeps the rest of the line, separators
 * included. The cases run as a parameterized table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "uikit/SplitLine.h"

struct SplitCase {
    const char* line;
    char separator;
    int maxFields;
    std::vector<std::string> fields;
};

// gtest uses this to name a failing case by its line and limit.
void PrintTo(const SplitCase& c, std::ostream* os) { *os << '"' << c.line << "\" max " << c.maxFields; }

class SplitLineCases : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitLineCases, SplitsInPlace) {
    const SplitCase& c = GetParam();
    std::string buffer = c.line;
    // Eight slots cover the largest maxFields in the table.
    std::vector<char*> fields(8, nullptr);
    int n = SplitLine(buffer.data(), c.separator, fields.data(), c.maxFields);
    ASSERT_EQ(n, static_cast<int>(c.fields.size()));
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(fields[i], c.fields[i]) << "field " << i;
        EXPECT_GE(fields[i], buffer.data());  // fields point into the buffer itself
        // The bound includes the terminator's position, because a trailing empty field such as the
        // third one in ",," points there.
        EXPECT_LT(fields[i], buffer.data() + buffer.size() + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SplitLineCases,
    ::testing::Values(SplitCase{"a,b,c", ',', 8, {"a", "b", "c"}},
                      SplitCase{"a,b,c", ',', 2, {"a", "b,c"}},  // the rest keeps its separators
                      SplitCase{"a,b\r\n", ',', 8, {"a", "b"}},  // the line ends at CR
                      SplitCase{"a,b\nc,d", ',', 8, {"a", "b"}},
                      SplitCase{"", ',', 8, {""}},  // an empty buffer is one field
                      SplitCase{",,", ',', 8, {"", "", ""}},
                      SplitCase{"x|y,z", '|', 8, {"x", "y,z"}},
                      SplitCase{"a,b", ',', 1, {"a,b"}},
                      SplitCase{"\r\nrest", ',', 8, {""}}));

TEST(SplitLine, RejectsNoRoom) {
    char buffer[] = "a,b";
    char* fields[1];
    // With no room for a field, SplitLine returns 0 and leaves the buffer unchanged.
    EXPECT_EQ(SplitLine(buffer, ',', fields, 0), 0);
    EXPECT_STREQ(buffer, "a,b");
}
