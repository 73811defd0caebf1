#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform {

// Removes whatever is at `path` (a file or a link; a missing one is fine) and creates an
// empty file there that only the user can read and write. False when the old file stays
// or the new one cannot be made.
bool ReplaceWithPrivateFile(const std::string& path);

// A private copy of a downloaded program, held in memory and sealed against every
// change: the bytes that are checked are the bytes that start. The copy cannot be
// started until `MakeExecutable`; nothing on disk is ever made executable.
class SealedProgram {
public:
    // Copies the regular file at `path` (not a link, owned by the user, at most
    // `maxBytes`). Null with the reason in `error` when it cannot.
    static std::unique_ptr<SealedProgram> Copy(const std::string& path, std::uint64_t maxBytes, std::string& error);
    ~SealedProgram();
    SealedProgram(const SealedProgram&) = delete;
    SealedProgram& operator=(const SealedProgram&) = delete;

    const unsigned char* Data() const { return data_; }
    std::size_t Size() const { return size_; }

    // Gives the copy its executable bit (after it has been checked).
    bool MakeExecutable();
    // Starts the copy as a process of its own (`args[0]` is the name it sees), without a
    // shell and without waiting for it. The process id, or -1 with the reason in `error`.
    pid_t Start(const std::vector<std::string>& args, std::string& error) const;

private:
    struct Hold;  // what keeps the copy sealed: the system's handles on it
    SealedProgram(std::unique_ptr<Hold> hold, const unsigned char* data, std::size_t size);
    std::unique_ptr<Hold> hold_;
    const unsigned char* data_;
    std::size_t size_;
};

}  // namespace platform
