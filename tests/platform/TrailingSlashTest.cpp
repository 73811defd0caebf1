/*
 * Checks that WithTrailingSlash appends exactly one slash to a non-empty path lacking one, and
 * leaves empty and slash-ended paths unchanged.
 */
#include <gtest/gtest.h>

#include "platform/TrailingSlash.h"

TEST(TrailingSlash, AddsOneSlashOnlyWhereItIsMissing) {
    struct Case {
        const char* path;
        const char* expected;
    };
    const Case cases[] = {{"", ""}, {"/", "/"}, {"/a", "/a/"}, {"/a/", "/a/"}, {"/media/card", "/media/card/"}};
    for (const Case& c : cases) EXPECT_EQ(platform::WithTrailingSlash(c.path), c.expected) << '"' << c.path << '"';
}
