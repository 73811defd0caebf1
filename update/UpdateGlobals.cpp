/*
 * Holds the update's process-wide CRC cache and file list as function-local statics built on first
 * use, and works out the card root from the application context.
 */
#include "update/UpdateGlobals.h"

#include "frame/AppContext.h"
#include "platform/TrailingSlash.h"
#include "platform/Volumes.h"
#include "update/CCachedCRCChecker.h"
#include "update/CUpdateFileList.h"

CCachedCRCChecker& CrcCache() {
    static CCachedCRCChecker cache;
    return cache;
}

CUpdateFileList& UpdateFiles() {
    // The list is built with the cache, so the cache finishes construction first and, as a
    // function-local static, is destroyed after the list.
    static CUpdateFileList list(CrcCache());
    return list;
}

void SaveCrcCacheIfChanged() { CrcCache().SaveIfChanged(); }

std::string CardRoot() {
    const AppContext* context = GetAppContext();
    // An empty navi path means the selected drive itself is the card.
    if (context->m_naviPath[0] == '\0') return platform::WithTrailingSlash(context->m_selectedDrive);
    auto volume = platform::VolumeOfPath(context->m_naviPath);
    return platform::WithTrailingSlash(volume ? volume->root : std::string(context->m_naviPath));
}
