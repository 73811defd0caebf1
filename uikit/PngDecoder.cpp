// PNG decoding with libpng, from memory and from a file.
#include <png.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "platform/Files.h"
#include "platform/MemoryStatus.h"
#include "uikit/ImageDecoders.h"
#include "uikit/ImageLog.h"

namespace {

struct MemoryInput {
    const unsigned char* data;
    std::size_t size;
    std::size_t position;
};

// Copies what was asked for; a request beyond the end copies what is left and fails.
void ReadFromMemory(png_structp png, png_bytep target, png_size_t length) {
    auto* input = static_cast<MemoryInput*>(png_get_io_ptr(png));
    const std::size_t take = std::min<std::size_t>(length, input->size - input->position);
    std::memcpy(target, input->data + input->position, take);
    input->position += take;
    if (take < length) png_error(png, "Read Error");
}

int ClampToInt(std::uint64_t value) { return value > INT_MAX ? INT_MAX : static_cast<int>(value); }

png_voidp AllocateForLibrary(png_structp, png_alloc_size_t size) {
    void* block = std::malloc(size);
    if (!block) {
        const platform::MemoryStatus status = platform::CurrentMemoryStatus();
        ImageLog("png [%d] mem : %d/%d", 511, ClampToInt(status.availableVirtual),
                 ClampToInt(status.availablePhysical));
        ImageLog("png alloc error : %d", ClampToInt(size));
    }
    return block;
}

void FreeForLibrary(png_structp, png_voidp block) { std::free(block); }

// Library errors jump back into the decoder; nothing is printed.
[[noreturn]] void OnLibraryError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnLibraryWarning(png_structp, png_const_charp) {}

// A chunk may claim up to 2 GB, which libpng reserves (and zeroes) for a text or palette
// chunk before finding that the data is not there. No chunk of a skin or vehicle picture
// but its pixel data (read piece by piece) comes near 1 MiB, and none has more than a few
// dozen text or other kept chunks.
constexpr png_alloc_size_t kLargestChunk = 1 << 20;
constexpr png_uint_32 kMostKeptChunks = 64;

std::uint32_t ReadBe32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

// Walks the chunk headers behind the signature: false when one other than pixel data
// declares more than kLargestChunk bytes.
bool ChunkSizesAcceptable(const unsigned char* data, std::size_t size) {
    std::size_t at = 8;
    while (at + 8 <= size) {
        const std::uint32_t length = ReadBe32(data + at);
        if (length > kLargestChunk && std::memcmp(data + at + 4, "IDAT", 4) != 0) return false;
        at += std::size_t{12} + length;  // length, type, data, checksum
    }
    return true;
}

void LimitWhatTheLibraryKeeps(png_structp png) {
    png_set_user_limits(png, kMaxImageSide, kMaxImageSide);
    png_set_chunk_malloc_max(png, kLargestChunk);
    png_set_chunk_cache_max(png, kMostKeptChunks);
}

// Fills `out`; everything here is plain data because library errors leave by longjmp.
bool DecodeWithLibrary(png_structp png, png_infop info, MemoryInput* input, XIMAGE* out) {
    unsigned char* volatile block = nullptr;
    if (setjmp(png_jmpbuf(png))) {
        FreePixelBlock(block);
        return false;
    }
    png_set_read_fn(png, input, ReadFromMemory);
    LimitWhatTheLibraryKeeps(png);
    png_read_info(png, info);
    const png_uint_32 width = png_get_image_width(png, info);
    const png_uint_32 height = png_get_image_height(png, info);
    if (!ImageSizeAcceptable(width, height)) return false;

    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);

    const int colorType = png_get_color_type(png, info);
    const int bits = colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 32 : 24;
    if (colorType != PNG_COLOR_TYPE_RGB && colorType != PNG_COLOR_TYPE_RGB_ALPHA) return false;
    const std::size_t stride = DibStride(width, bits);
    if (png_get_rowbytes(png, info) > stride) return false;

    const std::size_t table = height * sizeof(unsigned char*);
    block = AllocPixelBlock(table + height * stride);
    if (!block) return false;
    auto** rows = reinterpret_cast<unsigned char**>(block);
    for (png_uint_32 k = 0; k < height; ++k) rows[k] = block + table + k * stride;
    png_read_image(png, rows);

    *out = XIMAGE{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), bits,
                  bits == 32 ? XBMP_FORMAT_RGBA32 : XBMP_FORMAT_RGB24, 0, block};
    return true;
}

}  // namespace

bool DecodePng(const unsigned char* data, std::size_t size, XIMAGE& out) {
    out = XIMAGE{};
    if (!data || size < 8 || png_sig_cmp(data, 0, 8) != 0 || !ChunkSizesAcceptable(data, size)) return false;
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, nullptr, OnLibraryError, OnLibraryWarning,
                                               nullptr, AllocateForLibrary, FreeForLibrary);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    bool ok = false;
    if (info) {
        MemoryInput input{data, size, 0};
        ok = DecodeWithLibrary(png, info, &input, &out);
    }
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    if (!ok) out = XIMAGE{};
    return ok;
}

bool DecodePngFile(const char* path, XIMAGE& out) {
    out = XIMAGE{};
    if (!path) return false;
    const auto content = platform::ReadWholeFile(path);
    if (!content) return false;
    return DecodePng(reinterpret_cast<const unsigned char*>(content->data()), content->size(), out);
}
