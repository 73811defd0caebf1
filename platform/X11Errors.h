#pragma once

namespace platform {

// SDL wakes a thread waiting for events by sending an X event to one of the program's
// windows over a second connection. When that window is destroyed on the UI thread at
// the same moment, the X server answers BadWindow, and Xlib's default handler ends the
// process. Installed before SDL starts, this handler drops exactly that error and
// leaves every other one to the handler that was there before.
void IgnoreStaleWakeupErrors();

}  // namespace platform
