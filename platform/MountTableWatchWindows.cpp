#include "platform/MountTableWatch.h"

#include <windows.h>

#include "platform/Files.h"
#include "platform/Volumes.h"

// Windows has no mount table to watch: the drive letters in use and the serial number of
// the volume in each drive stand for it. The callers ask at their own tick, so a look at
// each call is enough; the window host still gets WM_DEVICECHANGE for an early repaint.
namespace platform {
namespace {

// One drive's part of the table: its letter and the serial of the medium in it ("-" for
// an empty drive). A remote drive is not asked for its serial: a share that went away
// would hold the caller for seconds, and its letter already tells that it came or went.
std::string DriveEntry(wchar_t letter) {
    const wchar_t root[] = {letter, L':', L'\\', L'\0'};
    std::string entry{static_cast<char>(letter), '='};
    if (GetDriveTypeW(root) == DRIVE_REMOTE) return entry.append("remote;");
    DWORD serial = 0;
    // An empty drive must not make the system ask the user to insert a disk.
    DWORD previous = 0;
    SetThreadErrorMode(SEM_FAILCRITICALERRORS, &previous);
    const BOOL known = GetVolumeInformationW(root, nullptr, 0, &serial, nullptr, nullptr, nullptr, 0);
    SetThreadErrorMode(previous, nullptr);
    return entry.append(known ? std::to_string(serial) : "-").append(";");
}

std::string DriveTable() {
    const DWORD letters = GetLogicalDrives();
    std::string table;
    for (int i = 0; i < 26; ++i)
        if (letters & (1u << i)) table += DriveEntry(static_cast<wchar_t>(L'A' + i));
    return table;
}

// What is compared between two looks: the drives when no file is named, else the file.
std::string Snapshot(const std::string& file) {
    return file.empty() ? DriveTable() : ReadWholeFile(file).value_or(std::string());
}

}  // namespace

MountTableWatch::MountTableWatch() : MountTableWatch(SimulatedVolumesFile()) {}

// An empty file name watches the drives; any other file is watched by its content.
MountTableWatch::MountTableWatch(std::string file) : file_(std::move(file)), snapshot_(Snapshot(file_)) {}

MountTableWatch::~MountTableWatch() = default;

bool MountTableWatch::Changed() { return ContentChanged(); }

int MountTableWatch::WakeDescriptor() const { return -1; }

short MountTableWatch::WakeEvents() const { return 0; }

bool MountTableWatch::ContentChanged() {
    std::string now = Snapshot(file_);
    if (now == snapshot_) return false;
    snapshot_ = std::move(now);
    return true;
}

}  // namespace platform
