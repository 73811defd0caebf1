#include "platform/DownloadFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>

#include "platform/LastError.h"
#include "platform/UniqueHandle.h"
#include "platform/WideText.h"

namespace platform {
namespace {

HANDLE HandleOf(std::FILE* file) { return reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file))); }

// The same refusals as on Linux: a link (a symbolic link or a junction) at the last
// component is ELOOP, a folder EISDIR, a device or a pipe EINVAL.
bool IsPlainFile(HANDLE file) {
    if (GetFileType(file) != FILE_TYPE_DISK) {
        errno = EINVAL;
        return false;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(file, &info)) return FailWithLastError();
    if (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) {
        errno = ELOOP;
        return false;
    }
    if (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        errno = EISDIR;
        return false;
    }
    return true;
}

}  // namespace

UniqueFile OpenDownloadTarget(const std::string& path) {
    // The link itself is opened, never followed, so it can be told apart and refused.
    // Others may read, rename or delete the file while it is written, as on Linux.
    UniqueHandle handle(CreateFileW(Widen(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!handle.valid()) {
        // A folder at the path cannot be opened as a file: say so as Linux does.
        const DWORD attributes = GetFileAttributesW(Widen(path).c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            errno = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) ? ELOOP : EISDIR;
            return nullptr;
        }
        FailWithLastError();
        return nullptr;
    }
    if (!IsPlainFile(handle.get())) return nullptr;
    const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(handle.get()), _O_RDWR | _O_BINARY);
    if (fd < 0) return nullptr;
    handle.release();  // the descriptor owns it now
    std::FILE* file = ::_fdopen(fd, "r+b");
    if (!file) {
        ::_close(fd);
        return nullptr;
    }
    return UniqueFile(file);
}

std::optional<std::uint64_t> FileLength(std::FILE* file) {
    LARGE_INTEGER size{};
    if (std::fflush(file) != 0 || !GetFileSizeEx(HandleOf(file), &size)) return std::nullopt;
    return static_cast<std::uint64_t>(size.QuadPart);
}

// ReserveFileSpace reserves nothing on Windows (NTFS and FAT allocate as they are
// written), so there is nothing past the end to give back; only the buffer is written.
void ReleaseReservedSpace(std::FILE* file) { std::fflush(file); }

}  // namespace platform
