#pragma once

namespace tray {

// Starts Norvale from the launcher's own folder, without a shell. A Norvale that
// already runs brings its window forward and the new one ends. False when it could
// not be started (nothing is shown for that).
bool StartNorvale();

}  // namespace tray
