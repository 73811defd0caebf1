#pragma once
#include <string>
#include <vector>

// Removes the files of an older version from the model directory: every listed file,
// then every distinct top folder of the listed paths (update/ListPaths.h TopFolderOf)
// with all it holds. `paths` are list paths as the list files keep them. Nothing is
// deleted when the model directory text has three characters or fewer; no deletion
// follows a symbolic link or leaves the model directory.
void DeleteOldFiles(const std::string& modelDirectory, const std::vector<std::string>& paths);
