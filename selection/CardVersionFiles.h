#pragma once
#include <string>

// The three small files on a navigation card that name its vehicle and versions:
//   <root>swversion/swversion.info  one line, the software version "MODEL.x.x.x.x.SUBMODEL..."
//   <root>swversion/sdversion.info  one line, the version this program last wrote to the card
//   <root>NAVI/VX/DATA/KOR/map_version.set  JSON {"map_data_version": "..."}, UTF-8, maybe with a BOM
// Readers fill the card fields of the global context (m_sdVersion, m_sdSwVersion, ...).

// The file paths below a card root (a mount point, with or without a trailing '/').
std::string SwVersionPath(const std::string& root);
std::string SdVersionPath(const std::string& root);
std::string MapVersionPath(const std::string& root);

// Reads sdversion.info (a missing file gives an empty m_sdVersion) and swversion.info,
// takes the model and submodel codes from it ("RWKE"/"STD_H" stands for "RW"/"STD_M")
// and recognises the vehicle in the model table. 1 when swversion.info was read, 0 when
// it could not be opened. `autoSelected` is set when model and submodel were recognised.
int ReadSwVersion(const std::string& swPath, const std::string& cardPath, bool* autoSelected = nullptr);

// Reads "map_data_version" of the map file into m_sdMapDataVersion and m_sdMapVersion:
// 1 when the file held JSON; else both say "알 수 없음." and the answer is 0.
int ReadMapVersion(const std::string& mapPath);

// Writes m_newFirmwareVersion (UTF-8, no line end) as swversion.info and sdversion.info
// below `root`, creating the swversion folder. 1 on success; 0 when the root is shorter
// than three characters or a file cannot be written.
int WriteCardVersionFiles(const std::string& root);

// Deletes both files and the swversion folder below `root` (what is missing is no
// error). 1, or 0 when the root is shorter than three characters.
int DeleteCardVersionFiles(const std::string& root);

// The texts used for a map version that cannot be read.
inline constexpr const char* kUnknownMapVersion = "알 수 없음.";
