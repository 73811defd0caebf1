/*
 * Reads a card's version files lazily; each reader remembers which reads succeeded, so later calls
 * retry only the missing ones.
 */
#include "selection/CardVersionReader.h"

#include "frame/AppContext.h"
#include "frame/Log.h"
#include "platform/Files.h"
#include "platform/Volumes.h"
#include "selection/CardVersionFiles.h"

int CardVersionReader::ReadCardVersions(bool* autoSelected) {
    // Both read: nothing to look up on the card (the volume's type costs a mount-table read).
    if (m_swVersionRead && m_mapVersionRead) return m_swVersionRead;
    const std::string root = GetAppContext()->m_selectedDrive;
    // With no removable drive selected, nothing is read and the earlier result stands.
    if (root.empty() || platform::DriveTypeOf(root) != platform::DriveType::Removable) return m_swVersionRead;
    if (!m_swVersionRead) {
        const std::string swPath = SwVersionPath(root);
        TraceLog("SD 카드 Firmware 버전 경로: %s \n", swPath.c_str());
        // autoSelected is only set here, so it stays untouched once swversion.info has been read.
        m_swVersionRead = ReadSwVersion(swPath, SdVersionPath(root), autoSelected);
    }
    if (!m_mapVersionRead) {
        const std::string mapPath = MapVersionPath(root);
        TraceLog("SD 카드 Map 버전 경로: %s \n", mapPath.c_str());
        DebugLog("SD 카드 Map 버전 경로: %s [%d]", mapPath.c_str(), __LINE__);
        // A missing or unreadable map file leaves m_mapVersionRead at 0, so the next call tries
        // again.
        if (platform::PathExists(mapPath)) m_mapVersionRead = ReadMapVersion(mapPath);
    }
    return m_swVersionRead;
}
