// Windows BMP decoding: the package's BMP entries and BMP files of folder mode.
#include <cstdio>
#include <cstring>
#include <memory>

#include "uikit/BmpFormat.h"
#include "uikit/ImageDecoders.h"

namespace {

// Lets a Block hand its memory back through FreePixelBlock, the release that pairs with
// AllocPixelBlock.
struct BlockFree {
    void operator()(unsigned char* block) const { FreePixelBlock(block); }
};
using Block = std::unique_ptr<unsigned char, BlockFree>;

// Offsets here are counted from the start of the info header, where the decoder's body buffer
// begins, not from the start of the file.
struct BmpLayout {
    BmpInfo info;
    std::size_t fileSize;
    std::size_t rowsAt;       // first row, counted from the info header, as stored in the file
    std::size_t rowsPacked;   // where the rows go: right behind the header and the palette
    std::size_t stride;
    // Palette size as BmpPaletteEntries reports it; 0 above 8 bits.
    std::uint32_t paletteEntries;
};

// Checks every header field the drawing depends on, against the bytes the file has.
bool ReadLayout(const unsigned char* probe, std::uint64_t restAvailable, BmpLayout& layout) {
    // Every BMP file begins with the two bytes "BM".
    if (probe[0] != 'B' || probe[1] != 'M') return false;
    layout.fileSize = ReadLe32(probe + 2);
    layout.info = ReadBmpInfo(probe + kBmpFileHeaderSize);
    const BmpInfo& info = layout.info;
    // The file must at least hold the probe, and the reader must be able to supply the remainder;
    // a 1078-byte file needs 1020 bytes after the probe.
    if (layout.fileSize < kBmpProbeSize || layout.fileSize - kBmpProbeSize > restAvailable) return false;
    // Everything after the 14-byte file header; every later offset check measures against this
    // size.
    const std::size_t bodySize = layout.fileSize - kBmpFileHeaderSize;
    // An info header shorter than 40 bytes lacks fields that ReadBmpInfo reads; one longer than
    // the body would leave no room for the rows.
    if (info.headerSize < kBmpInfoHeaderSize || info.headerSize > bodySize) return false;
    if (info.compression != 0 || !ImageSizeAcceptable(info.width, info.height)) return false;
    switch (info.bitCount) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: return false;
    }
    layout.paletteEntries = BmpPaletteEntries(info);
    // An indexed picture cannot use more entries than its bits can address, for example at most 16
    // for 4 bits.
    if (info.bitCount <= 8 && layout.paletteEntries > (1u << info.bitCount)) return false;
    layout.stride = DibStride(info.width, info.bitCount);
    // For a 40-byte header with 256 palette entries, the rows go at 40 + 1024 = 1064.
    layout.rowsPacked = info.headerSize + std::size_t{layout.paletteEntries} * 4;
    const std::uint32_t offBits = ReadLe32(probe + 10);
    // offBits is counted from the start of the file and is unsigned, so it is checked before the
    // 14 is subtracted.
    if (offBits < kBmpFileHeaderSize) return false;
    layout.rowsAt = offBits - kBmpFileHeaderSize;
    // Rows that start inside the header or the palette are rejected, which also keeps the memmove
    // in LoadBmp moving data towards the front only.
    if (layout.rowsAt < layout.rowsPacked) return false;
    // Computed in 64 bits so that stride times height cannot wrap before it is compared with the
    // body size.
    const std::uint64_t rowBytes = std::uint64_t{layout.stride} * static_cast<std::uint32_t>(info.height);
    return layout.rowsAt + rowBytes <= bodySize;
}

// The block starts with `height` row pointers; row k is placed rowsFromBlock + k * stride bytes
// from the block's start.
void FillRowTable(unsigned char* block, std::size_t height, std::size_t rowsFromBlock, std::size_t stride) {
    auto** rows = reinterpret_cast<unsigned char**>(block);
    for (std::size_t k = 0; k < height; ++k) rows[k] = block + rowsFromBlock + k * stride;
}

// Pictures of 1 and 4 bits become 8-bit palette pictures, so the one palette loop
// draws them: a new block with the same header (bit count 8) and palette.
Block WidenPalette(const unsigned char* body, const BmpLayout& layout, std::size_t& stride) {
    const std::size_t height = static_cast<std::size_t>(layout.info.height);
    const std::size_t width = static_cast<std::size_t>(layout.info.width);
    // The widened rows get the stride of an 8-bit row of the same width.
    stride = DibStride(layout.info.width, 8);
    const std::size_t table = height * sizeof(unsigned char*);
    // Same shape as the block in LoadBmp: row table, then header and palette, then the widened
    // rows, with no gap before them.
    Block wide(AllocPixelBlock(table + layout.rowsPacked + height * stride));
    if (!wide) return wide;
    unsigned char* header = wide.get() + table;
    std::memcpy(header, body, layout.rowsPacked);
    // Bytes 14 and 32 of the info header are the bit count and the colours-used field that
    // ReadBmpInfo reads.
    WriteLe16(header + 14, 8);
    // Writes the palette count explicitly; with a bit count of 8 and colours-used left at 0,
    // BmpPaletteEntries would report 256 entries instead of 2 or 16.
    WriteLe32(header + 32, layout.paletteEntries);
    const unsigned bits = layout.info.bitCount;
    // For 4 bits this gives two pixels per byte and mask 15; for 1 bit, eight pixels and mask 1.
    const unsigned perByte = 8 / bits, mask = (1u << bits) - 1;
    for (std::size_t y = 0; y < height; ++y) {
        const unsigned char* source = body + layout.rowsAt + y * layout.stride;
        unsigned char* target = header + layout.rowsPacked + y * stride;
        for (std::size_t x = 0; x < width; ++x) {
            // The leftmost pixel sits in the high bits: at 4 bits, x = 0 shifts by 4 and x = 1 by
            // 0; at 1 bit, shifts run from 7 down to 0.
            const unsigned shift = 8 - bits * (1 + static_cast<unsigned>(x % perByte));
            target[x] = static_cast<unsigned char>((source[x / perByte] >> shift) & mask);
        }
    }
    return wide;
}

}  // namespace

bool LoadBmp(const unsigned char* probe, std::uint64_t restAvailable, const ReadExact& readRest, XIMAGE& out) {
    // Zeroed first, so every failure below leaves `out` empty.
    out = XIMAGE{};
    BmpLayout layout{};
    if (!probe || !ReadLayout(probe, restAvailable, layout)) return false;
    const std::size_t height = static_cast<std::size_t>(layout.info.height);
    const std::size_t table = height * sizeof(unsigned char*);
    // Holds the row table plus the whole file minus its 14-byte file header, since the rows are
    // addressed from the info header on.
    Block block(AllocPixelBlock(table + layout.fileSize - kBmpFileHeaderSize));
    if (!block) return false;
    unsigned char* body = block.get() + table;
    // The 44 probe bytes past the file header are the start of the body.
    std::memcpy(body, probe + kBmpFileHeaderSize, kBmpProbeSize - kBmpFileHeaderSize);
    // A file exactly as long as the probe needs no further read.
    if (layout.fileSize > kBmpProbeSize &&
        !readRest(body + (kBmpProbeSize - kBmpFileHeaderSize), layout.fileSize - kBmpProbeSize))
        return false;

    std::size_t stride = layout.stride;
    int bits = layout.info.bitCount;
    if (bits < 8) {
        // WidenPalette reads the old block through `body` before the assignment frees that block.
        block = WidenPalette(body, layout, stride);
        if (!block) return false;
        bits = 8;
    } else if (layout.rowsAt != layout.rowsPacked) {
        // A gap between the palette and the rows: move the rows up behind the palette.
        std::memmove(body + layout.rowsPacked, body + layout.rowsAt, height * stride);
    }
    // Whichever path was taken, the rows now begin at rowsPacked, right behind the palette.
    FillRowTable(block.get(), height, table + layout.rowsPacked, stride);
    const std::int32_t format = bits <= 8 ? XBMP_FORMAT_PAL8 : bits == 16 ? XBMP_FORMAT_RGB555 : XBMP_FORMAT_BGR;
    // Ownership of the block passes to `out`; the Block no longer frees it.
    out = XIMAGE{layout.info.width, layout.info.height, bits, format, 1, block.release()};
    return true;
}

// Reads the file's first 58 bytes into the probe, then lets LoadBmp pull the rest on demand.
bool DecodeBmpFile(const char* path, XIMAGE& out) {
    out = XIMAGE{};
    if (!path) return false;
    // The file is closed on every return path.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path, "rb"), std::fclose);
    if (!file) return false;
    unsigned char probe[kBmpProbeSize];
    // A file shorter than the probe is rejected here.
    if (std::fread(probe, 1, sizeof probe, file.get()) != sizeof probe) return false;
    // The rest of the file is what the decoder may read.
    const long here = std::ftell(file.get());
    if (std::fseek(file.get(), 0, SEEK_END) != 0) return false;
    const long end = std::ftell(file.get());
    // Returns to the end of the probe, so readRest continues from there.
    if (here < 0 || end < here || std::fseek(file.get(), here, SEEK_SET) != 0) return false;
    std::FILE* stream = file.get();
    // A short read makes readRest false, and LoadBmp then fails.
    return LoadBmp(probe, static_cast<std::uint64_t>(end - here), [stream](unsigned char* target, std::size_t size) {
        return std::fread(target, 1, size, stream) == size;
    }, out);
}
