#pragma once
#include <string>

#include "uikit/SurfacePresenter.h"

// Writes B, G, R rows (rows[0] the top row) as an 8-bit RGB PNG file.
bool WriteSurfacePng(const SurfacePixels& pixels, const std::string& path);
