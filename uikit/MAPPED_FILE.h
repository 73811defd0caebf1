#pragma once
#include <cstddef>
#include <string>

#include "platform/MappedRegion.h"

// A whole existing file mapped into memory for reading ("r") or writing (any other
// mode). The file never grows: it must already have its final size. Problems are
// reported through the error hook and the file closes itself.
class MAPPED_FILE {
public:
    using ErrorHook = void (*)(const char* report);
    // The default hook does nothing.
    static void SetErrorHook(ErrorHook hook);

    MAPPED_FILE() = default;
    ~MAPPED_FILE() { Close(); }
    MAPPED_FILE(const MAPPED_FILE&) = delete;
    MAPPED_FILE& operator=(const MAPPED_FILE&) = delete;

    int Open(const char* path, const char* mode);
    // Bytes written; 0 after an overflow (the file is then closed); -1 for bad arguments.
    // A negative offset writes at the end of what was written so far.
    long long Write(const void* data, std::size_t elementSize, std::size_t count, long long offset = -1);
    void Close();

    bool IsOpen() const { return region_.IsOpen(); }
    const unsigned char* Data() const { return region_.Data(); }
    std::size_t Size() const { return region_.Size(); }
    std::size_t Written() const { return written_; }
    const std::string& Path() const { return path_; }

private:
    static void Report(const char* text);

    platform::MappedRegion region_;
    bool writable_ = false;
    std::size_t written_ = 0;
    std::string path_;
};
