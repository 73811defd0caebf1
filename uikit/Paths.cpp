/*
 * Keeps four folder strings in one function-local static and builds full paths from a folder, an
 * optional subfolder and a relative name, each builder in a static buffer of its own. The setters
 * only store copies, with null becoming empty, so later builds see the new folders; SetSaveFolder
 * also creates its folder.
 */
#include "uikit/Paths.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/Files.h"

namespace {

struct FolderSettings {
    std::string program;
    std::string resource;
    std::string imageSubfolder;
    std::string save;
};

FolderSettings& Folders() {
    static FolderSettings settings;
    return settings;
}

// Joins the parts into the builder's buffer, cut to 303 characters, with every
// separator turned into the native one.
const char* Build(char (&buffer)[kPathBufferSize], const std::string& a, const std::string& b, const char* c) {
    // snprintf truncates silently, so an over-long path comes back cut to kPathBufferSize - 1
    // characters rather than failing.
    std::snprintf(buffer, sizeof buffer, "%s%s%s", a.c_str(), b.c_str(), c ? c : "");
    // Only backslashes are rewritten, to '/', in the folders as well as in the relative part.
    std::replace(buffer, buffer + std::strlen(buffer), '\\', '/');
    return buffer;
}

}  // namespace

void SetProgramFolder(const char* folder) { Folders().program = folder ? folder : ""; }
void SetResourceFolder(const char* folder) { Folders().resource = folder ? folder : ""; }
void SetImageSubfolder(const char* name) { Folders().imageSubfolder = name ? name : ""; }

void SetSaveFolder(const char* folder) {
    Folders().save = folder ? folder : "";
    if (!Folders().save.empty()) platform::CreateFolder(Folders().save);
}

// Assigning a fresh FolderSettings empties every folder, so later builds yield the relative name
// alone.
void ReleaseFolderSettings() { Folders() = FolderSettings{}; }

const char* ProgramPath(const char* relative) {
    static char buffer[kPathBufferSize];
    return Build(buffer, Folders().program, "", relative);
}

const char* ImagePath(const char* relative) {
    static char buffer[kPathBufferSize];
    return Build(buffer, Folders().resource, Folders().imageSubfolder, relative);
}

const char* SavePath(const char* relative) {
    static char buffer[kPathBufferSize];
    return Build(buffer, Folders().save, "", relative);
}

bool FileExists(const char* path) { return path && platform::PathExists(path); }
