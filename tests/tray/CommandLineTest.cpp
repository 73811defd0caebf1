#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tray/CommandLine.h"

namespace {

struct CommandLineCase {
    std::vector<std::string> arguments;
    bool closes;
};

class CommandLineTable : public ::testing::TestWithParam<CommandLineCase> {};

std::string Show(const std::vector<std::string>& arguments) {
    std::string text;
    for (const std::string& argument : arguments) text += "[" + argument + "]";
    return text;
}

}  // namespace

TEST_P(CommandLineTable, LastWordContainingCloseEndsTheRunningLauncher) {
    EXPECT_EQ(tray::AsksToClose(GetParam().arguments), GetParam().closes) << Show(GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Words, CommandLineTable,
    ::testing::Values(CommandLineCase{{}, false}, CommandLineCase{{"close"}, true}, CommandLineCase{{"--close"}, true},
                      CommandLineCase{{"closed"}, true},
                      // a path ending in "close" does it as well: the word rule is the interface
                      CommandLineCase{{"/home/alice/close"}, true}, CommandLineCase{{"-v", "close"}, true},
                      CommandLineCase{{"close", "now"}, false}, CommandLineCase{{"CLOSE"}, false},
                      CommandLineCase{{"clo", "se"}, false},
                      // words are split at spaces across arguments, as on a command line
                      CommandLineCase{{"now close"}, true}, CommandLineCase{{"close now"}, false},
                      CommandLineCase{{"close", ""}, false}));
