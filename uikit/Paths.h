#pragma once

// Folder settings of the toolkit and the path builders that resolve names against them.
// Every builder returns its own static buffer, overwritten by its next call: copy the
// result at once. Separators of the relative part ('\' or '/') become the native one.

inline constexpr int kPathBufferSize = 304;

void SetProgramFolder(const char* folder);
void SetResourceFolder(const char* folder);
void SetImageSubfolder(const char* name);
// Also creates the folder; an existing folder is no error.
void SetSaveFolder(const char* folder);
void ReleaseFolderSettings();

const char* ProgramPath(const char* relative);
const char* ImagePath(const char* relative);
const char* SavePath(const char* relative);

// True for an existing file or folder.
bool FileExists(const char* path);
