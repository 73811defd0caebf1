// JPEG decoding with libjpeg from memory. The library's errors come back here by
// longjmp instead of ending the process.
#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>
#include <jerror.h>

#include "uikit/ImageDecoders.h"

namespace {

// `base` must stay the first member: libjpeg's err pointer points at it, and OnError casts that
// pointer back to the whole struct.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
};

// Jumps back to the setjmp in DecodeWithLibrary instead of returning to libjpeg.
[[noreturn]] void OnError(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }
// Warnings and trace messages are dropped.
void OnMessage(j_common_ptr) {}

// The whole buffer is offered at once; asking for more means the picture is cut short.
void InitSource(j_decompress_ptr) {}
// Called only when the buffer is used up; ERREXIT goes to OnError and never returns, so the FALSE
// is never reached.
boolean FillInput(j_decompress_ptr info) {
    ERREXIT(info, JERR_INPUT_EOF);
    return FALSE;
}
void SkipInput(j_decompress_ptr info, long count) {
    jpeg_source_mgr* source = info->src;
    if (count <= 0) return;
    // A skip past the end empties the buffer, so the next read calls FillInput and fails.
    if (static_cast<unsigned long>(count) > source->bytes_in_buffer) {
        source->next_input_byte += source->bytes_in_buffer;
        source->bytes_in_buffer = 0;
        return;
    }
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<std::size_t>(count);
}
void TermSource(j_decompress_ptr) {}

bool DecodeWithLibrary(jpeg_decompress_struct* info, jpeg_source_mgr* source, ErrorManager* errors, XIMAGE* out) {
    // Volatile, so the value set after setjmp is still correct after a longjmp back.
    unsigned char* volatile block = nullptr;
    // A nonzero setjmp result means a library error; `block` is null if it came before the
    // allocation.
    if (setjmp(errors->jump)) {
        FreePixelBlock(block);
        return false;
    }
    jpeg_create_decompress(info);
    info->src = source;
    jpeg_read_header(info, TRUE);
    // Early returns leave the decompressor created; DecodeJpeg destroys it on every path.
    if (!ImageSizeAcceptable(info->image_width, info->image_height)) return false;
    // Grey and colour pictures both come out as R, G, B.
    if (info->num_components != 1 && info->num_components != 3) return false;
    // RGB output makes libjpeg expand a grey picture to three channels.
    info->out_color_space = JCS_RGB;
    jpeg_start_decompress(info);
    if (info->output_components != 3) return false;

    const std::size_t width = info->output_width, height = info->output_height;
    const std::size_t stride = DibStride(static_cast<std::int64_t>(width), 24);
    const std::size_t table = height * sizeof(unsigned char*);
    block = AllocPixelBlock(table + height * stride);
    if (!block) return false;
    auto** rows = reinterpret_cast<unsigned char**>(block);
    // Row pointers at the front of the block, as in the other decoders.
    for (std::size_t k = 0; k < height; ++k) rows[k] = block + table + k * stride;
    while (info->output_scanline < info->output_height) jpeg_read_scanlines(info, rows + info->output_scanline, 1);

    *out = XIMAGE{static_cast<std::int32_t>(width), static_cast<std::int32_t>(height), 24, XBMP_FORMAT_RGB24, 0,
                  block};
    return true;
}

}  // namespace

// Sets up the memory source and error handling, then leaves the decoding to DecodeWithLibrary.
bool DecodeJpeg(const unsigned char* data, std::size_t size, XIMAGE& out) {
    out = XIMAGE{};
    if (!data || size == 0) return false;
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = OnError;
    errors.base.output_message = OnMessage;
    jpeg_source_mgr source{};
    source.next_input_byte = data;
    source.bytes_in_buffer = size;
    source.init_source = InitSource;
    source.fill_input_buffer = FillInput;
    source.skip_input_data = SkipInput;
    source.resync_to_restart = jpeg_resync_to_restart;
    source.term_source = TermSource;
    const bool ok = DecodeWithLibrary(&info, &source, &errors, &out);
    // Destroyed after success, an early return or a longjmp alike.
    jpeg_destroy_decompress(&info);
    // Clears anything a failed decode wrote into `out`.
    if (!ok) out = XIMAGE{};
    return ok;
}
