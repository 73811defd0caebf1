#pragma once
#include <functional>
#include <optional>
#include <string>

#include "uikit/XIMAGE.h"

// Encoders for package entries, from a decoded picture of format 0 (RGB) or 1 (RGBA).
// Alpha is dropped where the target has none: the picture is laid over black.

// PNG with alpha (RGBA) or without (RGB).
std::optional<std::string> EncodePng(const XIMAGE& image, bool withAlpha);
std::optional<std::string> EncodeJpeg(const XIMAGE& image, int quality);
// A JPEG of 1 (grey), 3 (R, G, B) or 4 (C, M, Y, K) components whose rows `fillRow` writes.
std::string EncodeJpegRows(int width, int height, int components, int quality,
                           const std::function<void(int y, unsigned char* row)>& fillRow);
// A bottom-up Windows BMP of 24 bits, 16 bits (5-5-5) or 8 bits (a palette of the
// picture's own colours, or a fixed 6-7-6 colour cube when it has more than 256).
std::optional<std::string> EncodeBmp(const XIMAGE& image, int bits);
