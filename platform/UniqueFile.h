#pragma once
#include <cstdio>
#include <memory>

namespace platform {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// A stdio file closed when it goes out of scope. A caller that must know whether the
// close succeeded (buffered data reached the file) calls std::fclose(file.release()).
using UniqueFile = std::unique_ptr<std::FILE, FileCloser>;

// std::fopen with a UTF-8 path; errno tells why it failed. Inline on Linux, so that
// programs without the platform library (the server) use it too; on Windows the path and
// mode go to the C runtime as UTF-16, so a name outside the ANSI code page opens the
// right file.
#ifdef _WIN32
UniqueFile OpenFile(const char* path, const char* mode);
#else
inline UniqueFile OpenFile(const char* path, const char* mode) { return UniqueFile(std::fopen(path, mode)); }
#endif

}  // namespace platform
