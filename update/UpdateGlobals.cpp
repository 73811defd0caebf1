#include "update/UpdateGlobals.h"

#include "frame/AppContext.h"
#include "platform/Volumes.h"
#include "update/CCachedCRCChecker.h"
#include "update/CUpdateFileList.h"

CCachedCRCChecker& CrcCache() {
    static CCachedCRCChecker cache;
    return cache;
}

CUpdateFileList& UpdateFiles() {
    static CUpdateFileList* files = [] {
        static CUpdateFileList list(CrcCache());
        GetAppContext()->m_updateFiles = &list;
        return &list;
    }();
    return *files;
}

void SaveCrcCacheIfChanged() { CrcCache().SaveIfChanged(); }

std::string CardRoot() {
    const AppContext* context = GetAppContext();
    std::string root;
    if (context->m_naviPath[0] != '\0') {
        auto volume = platform::VolumeOfPath(context->m_naviPath);
        root = volume ? volume->root : std::string(context->m_naviPath);
    } else {
        root = context->m_selectedDrive;
    }
    if (!root.empty() && root.back() != '/') root += '/';
    return root;
}
