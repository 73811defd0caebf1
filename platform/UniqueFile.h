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

inline UniqueFile OpenFile(const char* path, const char* mode) { return UniqueFile(std::fopen(path, mode)); }

}  // namespace platform
