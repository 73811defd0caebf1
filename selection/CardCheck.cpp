/*
 * Chooses the card among the scanned drives by its software-version file, then tests the drive's
 * type.
 */
#include "selection/CardCheck.h"

#include "frame/AppContext.h"
#include "frame/CopyText.h"
#include "frame/ScanRemovableDrives.h"
#include "platform/Files.h"
#include "platform/Volumes.h"
#include "selection/CardVersionFiles.h"

int ModelListCardCheck() {
    AppContext& context = *GetAppContext();
    const int count = ScanRemovableDrives();
    if (count == 0) return 0;
    if (count > 1) {
        // Stays 0 when no drive holds swversion.info, so the first drive is taken.
        int chosen = 0;
        for (int i = 0; i < count; ++i) {
            if (platform::PathExists(SwVersionPath(context.m_drives.Get<DriveInfo>(i)->root))) {
                chosen = i;
                break;
            }
        }
        CopyText(context.m_selectedDrive, context.m_drives.Get<DriveInfo>(chosen)->root);
    }
    // With one drive, m_selectedDrive is not rewritten here; its type alone decides.
    return platform::DriveTypeOf(context.m_selectedDrive) == platform::DriveType::Removable ? 1 : 0;
}
