/*
 * Checks a candidate card root against the removable-drive rule and its reachability, and repeats
 * the drive dialog until a root passes or the user cancels.
 */
#include "frame/CardPathCheck.h"


#include <cerrno>

#include "frame/AppContext.h"
#include "frame/Log.h"
#include "platform/Files.h"
#include "platform/Volumes.h"

namespace {

void Redraw(const CardPathUi& ui) {
    if (ui.redraw) ui.redraw();
}

int Show(const CardPathUi& ui, const char* text, const char* caption, unsigned type) {
    return ui.messageBox ? ui.messageBox(text, caption, type) : 0;
}

}  // namespace

int CheckCardPath(const char* path, const CardPathUi& ui) {
    // A null or empty path gets only a repaint, no message, and 0.
    if (!path || !*path) {
        Redraw(ui);
        return 0;
    }
    // The all-drives option in the shared app context lifts the removable-only rule.
    if (!GetAppContext()->m_allDrives && platform::DriveTypeOf(path) != platform::DriveType::Removable) {
        Redraw(ui);
        Show(ui, kNotRemovablePathText, kPathCaption, 0);
        return 0;
    }
    if (platform::PathExists(path)) return 1;
    // errno is saved right after the failed check, before logging can change it; EEXIST still
    // counts as reachable.
    const int error = errno;
    LOG_BOTH("[CheckInstallPath][ERR] FileCheck %s [%d]", path, error);
    if (error == EEXIST) return 1;
    Show(ui, kNoCardInPathText, kPathCaption, 0);
    return 0;
}

int SelectCardPath(std::string& out, const std::function<int(std::string&)>& askCardDrive, const CardPathUi& ui) {
    while (true) {
        std::string drive;
        // Any dialog result other than 1 ends the loop with 0 and leaves out untouched.
        if (askCardDrive(drive) != 1) return 0;
        if (CheckCardPath(drive.c_str(), ui)) {
            out = drive;
            return 1;
        }
    }
}
