#pragma once
#include <cstddef>
#include <string>

namespace platform {

// A whole existing file mapped into memory, read-only or shared read-write.
// The file never grows: its size is fixed when it is opened.
class MappedRegion {
public:
    enum class Failure { None, Open, Map };

    MappedRegion() = default;
    ~MappedRegion() { Close(); }
    MappedRegion(const MappedRegion&) = delete;
    MappedRegion& operator=(const MappedRegion&) = delete;

    Failure Open(const std::string& path, bool writable);
    void Close();

    bool IsOpen() const { return base_ != nullptr; }
    unsigned char* Data() const { return base_; }
    std::size_t Size() const { return size_; }

private:
    // An empty file cannot be mapped; it gets a one-byte stand-in so that the view exists.
    inline static unsigned char emptyView_[1] = {};

#ifdef _WIN32
    void* file_ = nullptr;     // the file's handle
    void* mapping_ = nullptr;  // the file mapping's handle
#else
    int fd_ = -1;
#endif
    unsigned char* base_ = nullptr;
    std::size_t size_ = 0;
    bool mappedEmpty_ = false;
};

}  // namespace platform
