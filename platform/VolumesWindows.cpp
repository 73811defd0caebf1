#include "platform/Volumes.h"

#include <windows.h>

#include <filesystem>

#include "platform/SimulatedVolumes.h"
#include "platform/VolumePaths.h"
#include "platform/WideText.h"

namespace fs = std::filesystem;

namespace platform {
namespace {

// The drive letters in use, as roots such as "C:\".
std::vector<Volume> ListDrives() {
    std::vector<Volume> volumes;
    wchar_t buffer[512] = {};
    const DWORD length = GetLogicalDriveStringsW(static_cast<DWORD>(std::size(buffer) - 1), buffer);
    if (length == 0 || length >= std::size(buffer)) return volumes;
    for (const wchar_t* root = buffer; *root; root += wcslen(root) + 1) {
        Volume volume;
        volume.root = Narrow(root);
        volume.device = volume.root.substr(0, 2);
        const UINT type = GetDriveTypeW(root);
        // The system's drive types carry the program's numbers; a RAM disk counts as fixed.
        volume.type = type <= DRIVE_CDROM ? static_cast<DriveType>(type) : DriveType::Fixed;
        wchar_t label[MAX_PATH + 1] = {}, fileSystem[MAX_PATH + 1] = {};
        // Fails for a drive without a medium: label and file system stay empty.
        if (GetVolumeInformationW(root, label, MAX_PATH + 1, nullptr, nullptr, nullptr, fileSystem, MAX_PATH + 1)) {
            volume.label = Narrow(label);
            volume.fileSystem = Narrow(fileSystem);
        }
        volumes.push_back(std::move(volume));
    }
    return volumes;
}

}  // namespace

// Windows paths ignore case and take either separator: the comparable form has
// backslashes and lower case, and keeps the separator after a drive ("c:\").
std::string ComparablePath(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(fs::path(Widen(path)), ec);
    if (ec) return {};
    fs::path resolved = fs::weakly_canonical(absolute, ec);
    std::wstring text = (ec ? absolute.lexically_normal() : resolved.lexically_normal()).wstring();
    for (wchar_t& c : text) {
        if (c == L'/') c = L'\\';
        if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
    }
    while (text.size() > 3 && text.back() == L'\\') text.pop_back();
    return Narrow(text);
}

std::string ComparableRoot(const Volume& volume) { return ComparablePath(volume.root); }

bool Contains(const std::string& root, const std::string& path) {
    if (path.compare(0, root.size(), root) != 0) return false;
    return path.size() == root.size() || root.back() == '\\' || path[root.size()] == '\\';
}

std::optional<FsStatistics> StatFileSystem(const std::string& folder) {
    ULARGE_INTEGER available{}, total{};
    if (!GetDiskFreeSpaceExW(Widen(folder).c_str(), &available, &total, nullptr)) return std::nullopt;
    FsStatistics statistics;
    statistics.blockSize = 1;
    statistics.blocks = total.QuadPart;
    statistics.availableBlocks = available.QuadPart;
    return statistics;
}

std::vector<Volume> ListVolumes() {
    const std::string simulated = SimulatedVolumesFile();
    if (!simulated.empty()) return ReadSimulatedVolumes(simulated);
    return ListDrives();
}

bool HasMedium(const Volume& volume) {
    std::error_code ec;
    return fs::is_directory(fs::path(Widen(volume.root)), ec);
}

}  // namespace platform
