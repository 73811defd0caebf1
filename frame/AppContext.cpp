#include "frame/AppContext.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "frame/Log.h"
#include "frame/ModelTable.h"
#include "uikit/Paths.h"

#ifndef NORVALE_BUILD_NUMBER
#error "the build sets NORVALE_BUILD_NUMBER"
#endif
#define NORVALE_STRINGIFY2(x) #x
#define NORVALE_STRINGIFY(x) NORVALE_STRINGIFY2(x)

namespace {

// The build number is compiled in, so reading it does not depend on the user's
// language or on any resource lookup.
std::int32_t ReadProgramVersion() {
    const char* text = NORVALE_STRINGIFY(NORVALE_BUILD_NUMBER);
    TraceLog(" %s : %s", "PrivateBuild", text);
    DebugLog(" %s : %s", "PrivateBuild", text);
    std::int32_t version = std::atoi(text);
    LOG_BOTH("VERSION IS : %d", version);
    return version;
}

}  // namespace

AppContext::AppContext() {
    m_drives.Init(sizeof(DriveInfo), kListGrowth);
    m_models.Init(sizeof(ModelRecord), kListGrowth);
    m_version = ReadProgramVersion();
    m_pMainWnd = nullptr;
    InitLayoutAndTheme();
}

namespace {

// The shared images: slot, image number in the package, cell size (0 = the image's own).
struct SharedImage {
    int slot, id, cellWidth, cellHeight;
};
constexpr SharedImage kSharedImages[] = {
    {4, 21, 0, 0},  {5, 22, 210, 50}, {8, 26, 0, 0},  {9, 23, 0, 0},  {10, 24, 0, 0}, {11, 25, 0, 0},
    {12, 1, 0, 0},  {13, 2, 0, 0},    {14, 3, 0, 0},  {16, 5, 0, 0},  {15, 4, 0, 0},  {17, 6, 0, 0},
    {20, 17, 0, 0}, {19, 18, 0, 0},   {18, 19, 0, 0}, {21, 20, 0, 0}, {22, 15, 0, 0}, {23, 16, 0, 0},
    {6, 27, 0, 0},  // the final screen's art of a failed update
};

}  // namespace

int AppContext::LoadSkin() {
    const std::string path = ImagePath("\\vx2019.uib");
    if (!FileExists(path.c_str())) return 0;
    m_skin.Close();
    const bool opened = m_skin.Open(path.c_str());
    // An image that does not load stays empty; screens then draw nothing there.
    for (const SharedImage& image : kSharedImages) {
        XBMP& bitmap = m_images[image.slot];
        bitmap.Unload();
        bitmap.SetSource(image.id, image.cellWidth, image.cellHeight, 0);
        bitmap.Load();
    }
    return opened ? 1 : 0;
}

AppContext::~AppContext() {
    ClearModelTable(m_models);
    // The shared images go back to the package before it closes.
    for (XBMP& image : m_images) image.Unload();
    m_skin.Close();
}

void AppContext::ClearCardSoftware() {
    m_sdSwVersion[0] = '\0';
    m_sdSwVersionText[0] = '\0';
    m_sdModelCode[0] = '\0';
    m_sdSubmodelCode[0] = '\0';
}

void AppContext::ClearCardVersions() {
    ClearCardSoftware();
    m_sdVersion[0] = '\0';
    m_sdMapVersion[0] = '\0';
    m_sdMapDataVersion[0] = '\0';
}

AppContext* GetAppContext() {
    static AppContext context;
    return &context;
}
