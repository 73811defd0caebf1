/*
 * Gives each bitmap its pixels on first use and draws them into a device context's surface rows. A
 * package bitmap gets its image through the acquire hook set by SetPackageHooks, and a memory
 * bitmap gets it from the PNG or JPEG decoders. m_state records which path filled m_image, and
 * Unload uses it to choose between the release hook and freeing the decoded block. Every draw call
 * runs Load first, turns cells or parts into a source rectangle, and hands it to Blit. Blit clips
 * against both the surface and the image before the format's pixel loop runs.
 */
#include "uikit/XBMP.h"

#include <algorithm>

#include "uikit/ImageDecoders.h"
#include "uikit/PixelLoops.h"
#include "uikit/XDC.h"
#include "uikit/XRECT.h"

namespace {
// Shared by every bitmap. Until an acquire hook is set, Load leaves package bitmaps unloaded, so
// their draws do nothing.
XbmpAcquireHook g_acquireHook = nullptr;
XbmpReleaseHook g_releaseHook = nullptr;

// Moves a negative `start` to 0, shifting the matching `other` start (surface or image)
// along and shortening `length` by as much.
void ClipStart(int& start, int& other, int& length) {
    // Example: start -3, other 10, length 20 gives start 0, other 13, length 17.
    if (start >= 0) return;
    other -= start;
    length += start;
    start = 0;
}

}  // namespace

void SetPackageHooks(XbmpAcquireHook acquire, XbmpReleaseHook release) {
    g_acquireHook = acquire;
    g_releaseHook = release;
}

XBMP::~XBMP() { Unload(); }

void XBMP::SetSource(int id, int cellWidth, int cellHeight, std::uint32_t colorKey) {
    // To select another image, Unload first.
    if (m_state != XBMP_STATE_NONE) return;
    m_source = XBMP_SOURCE_PACKAGE;
    m_nId = id;
    m_cellWidth = cellWidth;
    m_cellHeight = cellHeight;
    m_colorKey = colorKey;
}

bool XBMP::LoadFromMemory(const unsigned char* data, std::size_t size, int type) {
    // An unknown type decodes nothing and leaves the state NONE, so the call returns false.
    if (m_state != XBMP_STATE_NONE) return true;
    if (!data) return false;
    m_source = XBMP_SOURCE_MEMORY;
    m_cellWidth = m_cellHeight = 0;
    m_colorKey = 0;
    bool decoded = false;
    if (type == XBMP_MEMORY_PNG) {
        decoded = DecodePng(data, size, m_image);
        if (decoded) m_state = XBMP_STATE_PNG;
    } else if (type == XBMP_MEMORY_JPEG) {
        decoded = DecodeJpeg(data, size, m_image);
        if (decoded) m_state = XBMP_STATE_JPEG;
    }
    return decoded && CompleteCellSize();
}

bool XBMP::Load() {
    if (m_state != XBMP_STATE_NONE) return true;
    // When the hook fails, the state stays NONE, so each later draw asks the hook again.
    if (m_source == XBMP_SOURCE_PACKAGE && g_acquireHook && g_acquireHook(m_nId, this)) m_state = XBMP_STATE_PACKAGE;
    return CompleteCellSize();
}

bool XBMP::CompleteCellSize() {
    if (!m_image.pixels) return false;
    // The whole image becomes one cell, which makes Draw reset column and row to 0.
    if (m_cellWidth <= 0) m_cellWidth = m_image.width;
    if (m_cellHeight <= 0) m_cellHeight = m_image.height;
    return true;
}

void XBMP::Unload() {
    switch (m_state) {
        case XBMP_STATE_PACKAGE:
            if (g_releaseHook) g_releaseHook(m_nId, this);
            break;
        case XBMP_STATE_PNG:
        // Decoded pixels belong to the bitmap. Package pixels go back through the release hook
        // instead.
        case XBMP_STATE_JPEG: FreePixelBlock(m_image.pixels); break;
        default: break;
    }
    Forget();
}

void XBMP::Forget() {
    m_image = XIMAGE{};
    m_state = XBMP_STATE_NONE;
}

void XBMP::Draw(XDC* dc, int x, int y, int column, int row, int mode, int destWidth, int destHeight, int sourceX,
                int sourceY) {
    if (!Load()) return;
    const int w = destWidth ? destWidth : m_cellWidth;
    const int h = destHeight ? destHeight : m_cellHeight;
    // Example: an image 30 wide with cells 10 wide draws column 2 from sourceX 20. A single
    // full-width cell always draws from column 0.
    if (m_cellWidth == m_image.width) column = 0;
    if (m_cellHeight == m_image.height) row = 0;
    Blit(dc, x, y, w, h, m_cellWidth * column + sourceX, m_cellHeight * row + sourceY, mode);
}

void XBMP::DrawPart(XDC* dc, int x, int y, int width, int height, int mode, int sourceX, int sourceY) {
    if (!Load()) return;
    Blit(dc, x, y, width ? width : m_image.width, height ? height : m_image.height, sourceX, sourceY, mode);
}

void XBMP::DrawThreePart(XDC* dc, const XRECT* rect, int mode) {
    if (!rect || !Load()) return;
    // Example: a rectangle 100 wide with 10-wide cells has a middle of 80, with the right cell at
    // 90. A rectangle narrower than two cells places the right cell right after the left one.
    const int height = std::min(rect->bottom - rect->top, m_cellHeight);
    const int middle = rect->right - rect->left - 2 * m_cellWidth;
    Draw(dc, rect->left, rect->top, 0, 0, mode, m_cellWidth, height);
    if (middle > 0) Draw(dc, rect->left + m_cellWidth, rect->top, 1, 0, mode, middle, height);
    Draw(dc, rect->left + m_cellWidth + std::max(middle, 0), rect->top, 2, 0, mode, m_cellWidth, height);
}

// Clips against the surface and the image, then runs the pixel loop of the format.
void XBMP::Blit(XDC* dc, int x, int y, int width, int height, int sourceX, int sourceY, int mode) {
    if (!dc || !dc->SurfaceRows() || width <= 0 || height <= 0) return;
    CheckRowTable(m_image);
    // Negative destination starts are clipped first, then negative source starts. Each clip shifts
    // the other start and shortens the span.
    ClipStart(x, sourceX, width);
    ClipStart(y, sourceY, height);
    ClipStart(sourceX, x, width);
    ClipStart(sourceY, y, height);
    const int surfaceWidth = dc->SurfaceWidth(), surfaceHeight = dc->SurfaceHeight();
    if (x >= surfaceWidth || y >= surfaceHeight) return;
    // Example: a surface 100 wide, x 90, width 30 and an image 50 wide at sourceX 35 draws 10
    // columns.
    width = std::min({width, surfaceWidth - x, m_image.width - sourceX});
    height = std::min({height, surfaceHeight - y, m_image.height - sourceY});
    if (width <= 0 || height <= 0) return;
    BlitImage(m_image, dc->SurfaceRows(), x, y, width, height, sourceX, sourceY, mode, m_colorKey);
}
