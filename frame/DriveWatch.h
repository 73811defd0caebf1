#pragma once
#include <memory>
#include <string>

namespace platform {
class MountTableWatch;
}

// Tells a screen when the removable drives need a new scan: at its first look, then
// only when the platform's volume watch sees the mount table change (a card inserted
// or pulled), so an idle screen does not list the volumes at every frame tick.
class DriveWatch {
public:
    DriveWatch();
    ~DriveWatch();
    DriveWatch(const DriveWatch&) = delete;
    DriveWatch& operator=(const DriveWatch&) = delete;

    // True at the first call and once after each change since the last call.
    bool Changed();

private:
    std::unique_ptr<platform::MountTableWatch> watch_;
    // The simulated volumes file the watch follows (empty: the mount table); another
    // file means another watch.
    std::string file_;
};
