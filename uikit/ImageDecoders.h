#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>

#include "uikit/XIMAGE.h"

// The three decoders of the toolkit. Each fills `out` and returns true, or leaves it
// zeroed and returns false; nothing they allocate outlives a failure.

// PNG from memory: palette, low-bit grey and transparency are expanded, 16-bit
// channels cut to 8, grey turned into RGB; the result is format 0 (RGB) or 1 (RGBA).
bool DecodePng(const unsigned char* data, std::size_t size, XIMAGE& out);
// A whole PNG file, read into memory first.
bool DecodePngFile(const char* path, XIMAGE& out);

// JPEG from memory; grey pictures come out as RGB too (format 0, 24 bits).
bool DecodeJpeg(const unsigned char* data, std::size_t size, XIMAGE& out);

// Reads exactly `size` bytes into `target`; false on a short read.
using ReadExact = std::function<bool(unsigned char* target, std::size_t size)>;

// A BMP whose first 58 bytes (file header, info header, four more) are in `probe`;
// the rest of the file (file size - 58 bytes) comes from `readRest`, which may offer
// at most `restAvailable` bytes. Bottom-up, uncompressed, 1 to 32 bits per pixel;
// pictures of 1 and 4 bits come out as 8-bit palette images.
bool LoadBmp(const unsigned char* probe, std::uint64_t restAvailable, const ReadExact& readRest, XIMAGE& out);
// A BMP file, read the same way.
bool DecodeBmpFile(const char* path, XIMAGE& out);
