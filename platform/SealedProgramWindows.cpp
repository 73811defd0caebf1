#include "platform/SealedProgram.h"

#include <windows.h>

#include <atomic>
#include <filesystem>

#include "platform/CommandLine.h"
#include "platform/Folders.h"
#include "platform/UniqueHandle.h"
#include "platform/WideText.h"

// On Windows the copy is a file in a folder of its own below the user's data folder (the
// user's profile, closed to other users), held open by this process so that nobody can
// write, rename or delete it until the copy is let go: the mapped bytes that are checked
// are the file that starts.
namespace platform {
namespace {

std::string Reason(const char* what) { return std::string(what) + ": system error " + std::to_string(GetLastError()); }

std::wstring SealedFolders() { return Widen(UserDataFolder()) + L"\\Sealed"; }

// Copies left by earlier runs: the program started from one may have run until then.
void RemoveOldCopies(const std::wstring& base) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(base, ec)) {
        std::error_code ignored;
        std::filesystem::remove_all(entry.path(), ignored);
    }
}

// A new, empty folder for one copy; empty when none can be made.
std::wstring NewCopyFolder() {
    static std::atomic<unsigned> counter{0};
    const std::wstring base = SealedFolders();
    CreateDirectoryW(base.c_str(), nullptr);
    RemoveOldCopies(base);
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::wstring folder = base + L"\\" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++counter);
        if (CreateDirectoryW(folder.c_str(), nullptr)) return folder;
        if (GetLastError() != ERROR_ALREADY_EXISTS) return {};
    }
    return {};
}

// Reads the whole of `source` (not more than `maxBytes`).
bool ReadAll(HANDLE source, std::uint64_t maxBytes, std::string& bytes, std::string& error) {
    char buffer[1 << 16];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(source, buffer, sizeof buffer, &got, nullptr)) return error = Reason("read"), false;
        if (got == 0) return true;
        bytes.append(buffer, got);
        if (bytes.size() > maxBytes) return error = "larger than " + std::to_string(maxBytes) + " bytes", false;
    }
}

bool WriteAll(const std::wstring& path, const std::string& bytes, std::string& error) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return error = Reason("create the copy"), false;
    for (std::size_t done = 0; done < bytes.size();) {
        DWORD wrote = 0;
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1 << 20));
        if (!WriteFile(file.get(), bytes.data() + done, chunk, &wrote, nullptr) || wrote == 0)
            return error = Reason("write the copy"), false;
        done += wrote;
    }
    return true;
}

std::string ReadSource(const std::string& path, std::uint64_t maxBytes, std::string& error) {
    // A link is opened as itself, so that it is refused below and never followed; a folder
    // opens too, to be refused by name.
    UniqueHandle source(CreateFileW(Widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!source.valid()) return error = Reason("open"), std::string();
    BY_HANDLE_FILE_INFORMATION info{};
    if (!GetFileInformationByHandle(source.get(), &info)) return error = Reason("stat"), std::string();
    if (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DEVICE))
        return error = "not a regular file", std::string();
    const std::uint64_t size = (std::uint64_t(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > maxBytes) return error = "larger than " + std::to_string(maxBytes) + " bytes", std::string();
    std::string bytes;
    if (!ReadAll(source.get(), maxBytes, bytes, error)) return std::string();
    return bytes;
}

}  // namespace

// The open copy (no write or delete sharing), its folder (held against a rename), and
// the read-only view of its bytes.
struct SealedProgram::Hold {
    std::wstring folder;
    std::wstring file;
    UniqueHandle folderHandle;
    UniqueHandle fileHandle;
    UniqueHandle mapping;
    bool executable = false;
};

SealedProgram::SealedProgram(std::unique_ptr<Hold> hold, const unsigned char* data, std::size_t size)
    : hold_(std::move(hold)), data_(data), size_(size) {}

bool ReplaceWithPrivateFile(const std::string& path) {
    const std::wstring wide = Widen(path);
    // A link is removed as itself; CREATE_NEW then fails for anything still there.
    if (!DeleteFileW(wide.c_str()) && GetLastError() != ERROR_FILE_NOT_FOUND) return false;
    UniqueHandle file(CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    return file.valid();
}

std::unique_ptr<SealedProgram> SealedProgram::Copy(const std::string& path, std::uint64_t maxBytes, std::string& error) {
    error.clear();
    const std::string bytes = ReadSource(path, maxBytes, error);
    if (!error.empty()) return nullptr;
    auto hold = std::make_unique<Hold>();
    hold->folder = NewCopyFolder();
    if (hold->folder.empty()) return error = Reason("make the copy's folder"), nullptr;
    hold->folderHandle = UniqueHandle(CreateFileW(hold->folder.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    hold->file = hold->folder + L"\\" + std::filesystem::path(Widen(path)).filename().wstring();
    if (!WriteAll(hold->file, bytes, error)) return nullptr;
    // Opened again for reading only, sharing nothing but reading: the loader can start
    // it, nobody can change it. The folder is new and the user's own, so nothing else
    // can slip in between.
    hold->fileHandle = UniqueHandle(
        CreateFileW(hold->file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!hold->fileHandle.valid()) return error = Reason("open the copy"), nullptr;
    const unsigned char* data = nullptr;
    if (!bytes.empty()) {
        hold->mapping = UniqueHandle(CreateFileMappingW(hold->fileHandle.get(), nullptr, PAGE_READONLY, 0, 0, nullptr));
        void* view = hold->mapping.valid() ? MapViewOfFile(hold->mapping.get(), FILE_MAP_READ, 0, 0, 0) : nullptr;
        if (!view) return error = Reason("map the copy"), nullptr;
        data = static_cast<const unsigned char*>(view);
    }
    return std::unique_ptr<SealedProgram>(new SealedProgram(std::move(hold), data, bytes.size()));
}

SealedProgram::~SealedProgram() {
    if (data_) UnmapViewOfFile(data_);
    hold_->mapping.reset();
    hold_->fileHandle.reset();
    hold_->folderHandle.reset();
    // A program still running from the copy keeps it; the next copy removes it.
    DeleteFileW(hold_->file.c_str());
    RemoveDirectoryW(hold_->folder.c_str());
}

// Windows starts any program file; the flag keeps the rule that only a checked copy starts.
bool SealedProgram::MakeExecutable() { return hold_->executable = true; }

pid_t SealedProgram::Start(const std::vector<std::string>& args, std::string& error) const {
    if (!hold_->executable) return error = "Permission denied: the copy was not made executable", -1;
    std::wstring line = JoinCommandLine(args);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(hold_->file.c_str(), line.data(), nullptr, nullptr, FALSE, CREATE_NEW_PROCESS_GROUP, nullptr,
                        nullptr, &startup, &process))
        return error = Reason("CreateProcessW"), -1;
    UniqueHandle processHandle(process.hProcess);
    UniqueHandle thread(process.hThread);
    return static_cast<pid_t>(process.dwProcessId);
}

}  // namespace platform
