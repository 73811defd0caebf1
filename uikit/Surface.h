#pragma once
#include <atomic>

#include "uikit/SurfacePresenter.h"
#include "uikit/XRECT.h"

class XDC;

// The one screen surface of the process: 24-bit B, G, R rows, 4-byte aligned, kept
// bottom-up in memory with a row table whose entry 0 is the top row. Everything is
// painted here and then handed to the presenter by rectangle. UI thread only.

void SetSurfaceWindow(SurfacePresenter* presenter);
SurfacePresenter* GetSurfaceWindow();
// The program's exit flag: once set, invalidations are dropped.
void SetSurfaceQuitFlag(const std::atomic<bool>* quitting);

bool CreateSurface(int width, int height);
void DestroySurface();
// Binds the surface context to the rows for one paint.
bool BeginDraw();
void EndDraw();
// Presents the rectangle (right and bottom inclusive), clamped to the surface.
void PresentRect(const XRECT& rect);
void PresentAll();
void InvalidateSurface(const XRECT* rect);
void UpdateSurfaceWindow();

XDC* GetSurfaceXDC();
int GetSurfaceWidth();
int GetSurfaceHeight();
// The rows as they are now (null before CreateSurface).
SurfacePixels GetSurfacePixels();
