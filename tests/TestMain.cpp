#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/TestSupport.h"

// Every test program runs with its own data and config folders, so nothing touches
// the real user's settings, logs or downloads.
int main(int argc, char** argv) {
    static test::TempDir home("norvale-test-home");
    test::SetEnv("XDG_DATA_HOME", (home.path() + "/data").c_str());
    test::SetEnv("XDG_CONFIG_HOME", (home.path() + "/config").c_str());
    test::SetEnv("NORVALE_SETTINGS_FILE", nullptr);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
