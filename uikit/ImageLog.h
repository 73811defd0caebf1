#pragma once

// Diagnostics of the image decoders reach the program's log through one hook that
// the application installs; without it they are dropped.
using ImageLogHook = void (*)(const char* line);
void SetImageLogHook(ImageLogHook hook);
void ImageLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
