#pragma once

// The screens the selection screens lead to that live elsewhere.

// The update screen; until it exists, the placeholder screen stands in for it.
void ShowUpdateScreen();
// Where the home button leads: the drive choice with several removable drives,
// otherwise the model list screen.
void ShowStartScreen();
