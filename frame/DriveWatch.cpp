#include "frame/DriveWatch.h"

#include "platform/MountTableWatch.h"
#include "platform/Volumes.h"

DriveWatch::DriveWatch() = default;
DriveWatch::~DriveWatch() = default;

bool DriveWatch::Changed() {
    std::string file = platform::SimulatedVolumesFile();
    if (watch_ && file == file_) return watch_->Changed();
    // Made before the caller's scan, so no change falls between the two.
    watch_ = std::make_unique<platform::MountTableWatch>();
    file_ = std::move(file);
    return true;
}
