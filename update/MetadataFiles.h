#pragma once
#include <optional>
#include <string>
#include <vector>

// The files an update keeps in the download folder next to the model directory, each
// named with the model folder name and "_" before its base name:
//   "<model>_version.json"                      the versions the downloaded data belongs to
//   "<model>_FileListMap.dat", "..._FileListFirmware.dat"  the list paths of the last lists
//   "<model>_FileListMap_HttpResponse.json", "..._FileListFirmware_HttpResponse.json"
//                                               copies of the server's list answers
//   "<model>_crc.dat"                           the CRC cache (CCachedCRCChecker)

inline constexpr const char* kVersionFile = "\\version.json";
inline constexpr const char* kMapListFile = "\\FileListMap.dat";
inline constexpr const char* kFirmwareListFile = "\\FileListFirmware.dat";
inline constexpr const char* kMapAnswerFile = "\\FileListMap_HttpResponse.json";
inline constexpr const char* kFirmwareAnswerFile = "\\FileListFirmware_HttpResponse.json";
inline constexpr const char* kCrcCacheFile = "\\crc.dat";

// "\version.json" with the model folder name "TB_M" gives "\TB_M_version.json": the
// name and "_" go in after the last "\".
std::string MakeModelFileName(const std::string& baseName, const std::string& modelName);

// The native path of a metadata file of the context's model (download folder and
// m_fileName of the global context).
std::string MetadataFilePath(const char* baseName);
// The model directory: the download folder and the model folder name.
std::string ModelDirectory();

// The version file: JsonCpp's styled layout (members sorted, three-space indentation,
// " : ", a line feed at the end), values as the program holds them (UTF-8, unescaped):
// "app", "cartypename", "encoding" ("UTF-8"), "firmware", "map", "modelname", "submodel".
std::string VersionFileText();

// A list file: the paths separated by single line feeds, none after the last.
std::string ListFileText(const std::vector<std::string>& paths);
// The lines of a list file (LF or CR LF); nothing when it cannot be read.
std::optional<std::vector<std::string>> ReadListFile(const std::string& path);

// An answer copy: ">>  filename:  <path>,  len:  <body length> \n" and the body.
std::string AnswerCopyText(const std::string& path, const std::string& body);

// Replaces a metadata file atomically; a file that cannot be written is skipped (false).
bool WriteMetadataFile(const std::string& path, const std::string& text);
