/*
 * Converts text between code pages with iconv on POSIX systems, passing the output through a fixed
 * 4 KiB buffer until all the input is used, then flushing the converter's shift state. IconvHandle
 * closes the converter on every return.
 */
#include "platform/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <vector>

namespace platform {
namespace {

class IconvHandle {
public:
    IconvHandle(const char* to, const char* from) : handle_(iconv_open(to, from)) {}
    ~IconvHandle() {
        if (valid()) iconv_close(handle_);
    }
    IconvHandle(const IconvHandle&) = delete;
    IconvHandle& operator=(const IconvHandle&) = delete;
    // iconv_open reports failure as (iconv_t)-1, not as null.
    bool valid() const { return handle_ != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return handle_; }

private:
    iconv_t handle_;
};

}  // namespace

std::optional<std::string> ConvertCodePage(std::string_view text, const char* from, const char* to) {
    IconvHandle cd(to, from);
    if (!cd.valid()) return std::nullopt;
    std::string out;
    std::vector<char> chunk(4096);
    // iconv takes a non-const input pointer but only reads through it.
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    while (true) {
        char* outPtr = chunk.data();
        size_t outLeft = chunk.size();
        // When no input is left, the null input asks only for a flush; otherwise the call converts
        // as much as fits.
        size_t rc = iconv(cd.get(), inLeft ? &in : nullptr, &inLeft, &outPtr, &outLeft);
        // What was converted before the call stopped is kept, even when the buffer filled.
        out.append(chunk.data(), chunk.size() - outLeft);
        if (rc != static_cast<size_t>(-1)) {
            if (inLeft == 0) {
                // flush any shift state
                outPtr = chunk.data();
                outLeft = chunk.size();
                iconv(cd.get(), nullptr, nullptr, &outPtr, &outLeft);
                out.append(chunk.data(), chunk.size() - outLeft);
                return out;
            }
            continue;
        }
        // E2BIG means the buffer filled, so the loop empties it and goes on; any other error means
        // the text is not valid in from.
        if (errno != E2BIG) return std::nullopt;  // invalid or incomplete sequence
    }
}

}  // namespace platform
