/*
 * Defines the selection flags with their start-up values.
 */
#include "selection/SelectionFlags.h"

int g_serverFailShown = 0;
int g_cardState = -1;
int g_noCardNoticePending = 1;
std::uint64_t g_nextButtonTime = 0;
int g_autoSelectPending = 0;
int g_autoSelectComplete = 0;
int g_keepSelection = 0;

// Must set exactly the initial values above, or a test case starting after a reset differs from a
// fresh start.
void ResetSelectionFlags() {
    g_serverFailShown = 0;
    g_cardState = -1;
    g_noCardNoticePending = 1;
    g_nextButtonTime = 0;
    g_autoSelectPending = 0;
    g_autoSelectComplete = 0;
    g_keepSelection = 0;
}
