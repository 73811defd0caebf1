#pragma once
#include <cstdint>

// Flags of the model list and vehicle selection screens that outlive the screen
// objects. UI thread only.

extern int g_serverFailShown;       // the server-failure message was shown
extern int g_cardState;             // -1 not checked yet, 0 no usable card, 1 a removable card is selected
extern int g_noCardNoticePending;   // the no-card notice is still to be shown (set again per model list screen)
extern std::uint64_t g_nextButtonTime;  // when "다 음" appears (ms of the window loop's clock); 0 = not scheduled
extern int g_autoSelectPending;     // the card named a vehicle: the selection screen preselects it
extern int g_autoSelectComplete;    // model and submodel were both recognised when the model list left
extern int g_keepSelection;         // list refills preselect the vehicle already chosen

// Back to the values at start-up (tests start each case from them).
void ResetSelectionFlags();
