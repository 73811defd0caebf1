#pragma once
#include <string>
#include <vector>

// The paths of an update's file lists and where their files live.
//
// A list path is relative to the model directory, with "/" or "\" separators; the
// server may start it with one separator or not ("NAVI/a.dat" and "/NAVI/a.dat" name
// the same file). The list files and the CRC cache file keep the text form with "\";
// files are opened at the native path that ModelFilePath builds.

// The native path of a list entry's file: the model directory, "/", and the list path
// without its leading separators, every "\" turned into "/". Every part of the update
// that turns a list path into a file uses this one join.
std::string ModelFilePath(const std::string& modelDirectory, const std::string& listPath);

// A list path as the model directory holds it: when the path contains the card's install
// sub-path (at most 30 characters, "\" read as "/") followed by "/", the sub-path's length
// is left off its start. The download, the check of files already there and the copy's
// source all place a file by this one rule; the card keeps the list path unchanged.
std::string ModelRelativePath(const std::string& listPath, const std::string& naviSubPath);

// The names of a list path in order: "/" and "\" separate them, empty ones are passed over.
std::vector<std::string> ListPathNames(const std::string& listPath);

// The text form kept in the list files: every "/" turned into "\".
std::string ListFileForm(const std::string& listPath);

// The first folder of a list path as the old-version cleanup removes it: up to the
// first "\" or "/" after the path's first character ("NAVI\a\b" and "\NAVI\a\b" give
// "NAVI"); empty when there is no such separator.
std::string TopFolderOf(const std::string& listPath);

// A model folder name may name a folder of the download folder and nothing else: not
// empty, ".", "..", and without "/" or "\".
bool IsUsableModelFolderName(const std::string& name);
