// libFuzzer target: JPEG decoding from memory, then the decoded picture drawn.
#include <cstddef>
#include <cstdint>

#include "tests/uikit/fuzz/FuzzSupport.h"
#include "uikit/ImageDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    XIMAGE image{};
    const bool decoded = DecodeJpeg(data, size, image);
    return fuzz::CheckDecoded(decoded, image, 0);
}
