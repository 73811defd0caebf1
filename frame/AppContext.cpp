#include "frame/AppContext.h"

#include <cstdio>
#include <cstdlib>

#include "frame/Log.h"
#include "frame/ModelTable.h"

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
    TraceLog("VERSION IS : %d", version);
    DebugLog("VERSION IS : %d[%d]", version, __LINE__);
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

AppContext::~AppContext() = default;

AppContext* GetAppContext() {
    static AppContext context;
    return &context;
}
