// libFuzzer target: the skin package reader. The input is the package file; every
// entry (at most 24) gets two bitmaps through the program's hooks, entry 0 gets twelve
// (beyond the ten user slots), each is drawn, some are given back, and the package is
// closed while the rest still hold their images.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "tests/uikit/fuzz/FuzzSupport.h"
#include "uikit/UIB_READER.h"

namespace {

UIB_READER g_reader;

bool AcquireImage(int id, XBMP* bitmap) {
    XIMAGE* image = g_reader.Acquire(id - 1, bitmap);
    if (!image) return false;
    bitmap->m_image = *image;
    return true;
}
void ReleaseImage(int id, XBMP* bitmap) { g_reader.Release(id - 1, bitmap); }

// The package lives in a memory file, opened by its /proc path like any file.
int PackageFile() {
    static const int fd = memfd_create("norvale-fuzz-uib", 0);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    SetPackageHooks(AcquireImage, ReleaseImage);
    return PackageFile() < 0 ? 1 : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const int fd = PackageFile();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    if (!g_reader.Open(path)) return 0;

    const int entries = std::min(g_reader.EntryCount(), 24);
    std::vector<std::unique_ptr<XBMP>> bitmaps;
    for (int i = 0; i < entries; ++i) {
        (void)g_reader.GetEntryType(i);
        const int users = i == 0 ? 12 : 2;
        for (int u = 0; u < users; ++u) {
            auto bitmap = std::make_unique<XBMP>();
            bitmap->SetSource(i + 1, u == 1 ? 7 : 0, u == 1 ? 5 : 0, 0x00FF00FF);
            if (bitmap->Load()) {
                volatile unsigned sink = fuzz::TouchRows(bitmap->m_image);
                (void)sink;
                fuzz::DrawEveryWay(*bitmap);
            }
            bitmaps.push_back(std::move(bitmap));
        }
    }
    // Every third bitmap gives its image back; Close resets the others.
    for (std::size_t k = 0; k < bitmaps.size(); k += 3) bitmaps[k]->Unload();
    g_reader.Close();
    for (const auto& bitmap : bitmaps)
        if (bitmap->IsLoaded()) __builtin_trap();  // Close left a bitmap on freed pixels
    return 0;
}
