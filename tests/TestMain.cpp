#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/TestSupport.h"

// Every test program runs with its own data and config folders, so nothing touches
// the real user's settings, logs or downloads.
int main(int argc, char** argv) {
    static test::TempDir home("norvale-test-home");
    setenv("XDG_DATA_HOME", (home.path() + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home.path() + "/config").c_str(), 1);
    unsetenv("NORVALE_SETTINGS_FILE");
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
