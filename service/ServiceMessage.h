#pragma once
#include <functional>

// The message boxes the service shows (the downloader's network and full-disk
// messages), from any thread. The executable installs the skinned message box as the
// hook (app/Wiring.cpp); without a hook the text is written to both logs and the answer
// is 1, as if OK was pressed. `type` takes the message-box style values; the answer is
// the button identifier.
using ServiceMessageHook = std::function<int(const char* text, const char* caption, unsigned type)>;
// Installed once at start-up, before any worker runs.
void SetServiceMessageHook(ServiceMessageHook hook);

int ServiceMessageBox(const char* text, const char* caption, unsigned type);
