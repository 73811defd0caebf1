#pragma once
#include <cstddef>
#include <cstdint>

#include "uikit/XIMAGE.h"

class XDC;
class XBMP;
struct XRECT;

// How the current image of a bitmap was obtained.
enum : std::int32_t {
    XBMP_STATE_NONE = 0,
    XBMP_STATE_PACKAGE = 1,  // a skin package image, through the package hooks
    XBMP_STATE_PNG = 3,      // a PNG decoded from memory
    XBMP_STATE_JPEG = 7,     // a JPEG decoded from memory
};

// Where a bitmap's picture comes from.
enum : std::int32_t { XBMP_SOURCE_PACKAGE = -1, XBMP_SOURCE_MEMORY = 0 };

// Drawing modes: plain copy, or leave out the pixels of the colour key.
enum : int { XBMP_MODE_COPY = 0, XBMP_MODE_KEY = 1 };

// Types of LoadFromMemory (not the package's type codes).
enum : int { XBMP_MEMORY_PNG = 2, XBMP_MEMORY_JPEG = 3 };

// The two process-wide hooks through which bitmaps reach the skin package: acquire
// copies the package image `id` into the bitmap's m_image; release gives it back.
using XbmpAcquireHook = bool (*)(int id, XBMP* bitmap);
using XbmpReleaseHook = void (*)(int id, XBMP* bitmap);
void SetPackageHooks(XbmpAcquireHook acquire, XbmpReleaseHook release);

// A bitmap: names where its picture comes from, decodes it on first use and draws
// it, whole or one cell of a strip of equal cells, straight into the surface rows.
class XBMP {
public:
    XBMP() = default;
    virtual ~XBMP();
    XBMP(const XBMP&) = delete;
    XBMP& operator=(const XBMP&) = delete;

    // Selects skin package image `id` (ignored while loaded). A cell size of 0 or less
    // means the image's own size; the key is a COLORREF (red in the low byte).
    void SetSource(int id, int cellWidth, int cellHeight, std::uint32_t colorKey);
    // Decodes a PNG (type 2) or JPEG (type 3) held by the caller; the cell is the
    // whole picture. Succeeds at once when already loaded.
    bool LoadFromMemory(const unsigned char* data, std::size_t size, int type);
    bool Load();
    void Unload();
    // Resets the bitmap to not loaded without giving anything back (the package that
    // owned the image has freed it).
    void Forget();

    // One cell (column, row) at (x, y); destination size 0 means the cell's size.
    void Draw(XDC* dc, int x, int y, int column, int row, int mode, int destWidth = 0, int destHeight = 0,
              int sourceX = 0, int sourceY = 0);
    // A rectangle of the image; width or height 0 means the image's.
    void DrawPart(XDC* dc, int x, int y, int width, int height, int mode, int sourceX, int sourceY);
    // Cells 0, 1, 2 of row 0 side by side across the rectangle; the middle one is cut,
    // not stretched, to fill the width between the outer two.
    virtual void DrawThreePart(XDC* dc, const XRECT* rect, int mode);

    bool IsLoaded() const { return m_state != XBMP_STATE_NONE; }
    int Width() const { return m_image.width; }
    int Height() const { return m_image.height; }

    XIMAGE m_image{};
    std::int32_t m_source = XBMP_SOURCE_MEMORY;
    std::int32_t m_nId = 0;
    std::int32_t m_cellWidth = 0;
    std::int32_t m_cellHeight = 0;
    std::int32_t m_state = XBMP_STATE_NONE;
    std::uint32_t m_colorKey = 0;

private:
    bool CompleteCellSize();
    void Blit(XDC* dc, int x, int y, int width, int height, int sourceX, int sourceY, int mode);
};
