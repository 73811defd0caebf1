#pragma once
#include <functional>
#include <string>

#include "platform/SingleInstance.h"

namespace tray {

// One launcher per user (and settings folder). A new launcher does not give way to a
// running one: it asks it to close, takes its name and runs in its place. Requests come
// over the per-user socket of platform::SingleInstance, so only a launcher of the same
// user can close another.
//
//   running launcher gets   | it
//   ------------------------+------------------------------------------------
//   "close" from its user   | gives the name up, answers, then runs onClose
//   "close" from other user | nothing (the socket refuses the peer)
//   anything else           | nothing
class LauncherInstance {
public:
    // `onClose` runs on the socket's listener thread; hand it on to the UI loop.
    LauncherInstance(std::string name, std::function<void()> onClose);

    // Takes the name, closing the launcher that holds it. False when it cannot be had
    // (another user's process holds it, or the holder does not let go).
    bool TakeOver();

    // Asks the running launcher of this user to close; returns once it has given up its
    // name. False when none was running (or it did not answer).
    static bool CloseRunning(const std::string& name);

    // The launcher's socket name for this user and settings folder.
    static std::string DefaultName();

private:
    std::string name_;
    platform::SingleInstance guard_;
};

}  // namespace tray
