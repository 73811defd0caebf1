#pragma once
#include <cstddef>
#include <cstdint>

// Little-endian fields of Windows BMP files.
inline std::uint16_t ReadLe16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
inline std::uint32_t ReadLe32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
inline void WriteLe16(unsigned char* p, std::uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
inline void WriteLe32(unsigned char* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

inline constexpr std::size_t kBmpFileHeaderSize = 14;
inline constexpr std::size_t kBmpInfoHeaderSize = 40;
// What the package reader and the file decoder read first: file header, info
// header and four more bytes.
inline constexpr std::size_t kBmpProbeSize = 58;

// The fields of a BMP info header that the decoder uses.
struct BmpInfo {
    std::uint32_t headerSize;
    std::int32_t width;
    std::int32_t height;
    std::uint16_t bitCount;
    std::uint32_t compression;
    std::uint32_t colorsUsed;
};

inline BmpInfo ReadBmpInfo(const unsigned char* header) {
    return BmpInfo{ReadLe32(header), static_cast<std::int32_t>(ReadLe32(header + 4)),
                   static_cast<std::int32_t>(ReadLe32(header + 8)), ReadLe16(header + 14), ReadLe32(header + 16),
                   ReadLe32(header + 32)};
}

// Palette entries in front of the rows: the colours-used value, or 2 to the power of
// the bit count when it is 0; none above 8 bits.
inline std::uint32_t BmpPaletteEntries(const BmpInfo& info) {
    if (info.bitCount > 8) return 0;
    return info.colorsUsed ? info.colorsUsed : (1u << info.bitCount);
}

// Offset of the first row from the start of the info header: the header, then the palette.
inline std::size_t BmpRowsOffset(const unsigned char* header) {
    const BmpInfo info = ReadBmpInfo(header);
    return info.headerSize + static_cast<std::size_t>(BmpPaletteEntries(info)) * 4;
}
