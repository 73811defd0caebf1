#pragma once
#include <cstdint>
#include <string>

// Generates the demo data folder: the nine vehicles of six model families, one update
// each (and a newer one on the "staging" channel), map and firmware trees of nested
// folders with a few hundred files from 0 bytes to several MB, vehicle pictures, the
// guide page and a patch placeholder. The output depends only on the arguments.
bool MakeDemoData(const std::string& folder, std::uint64_t totalBytes, std::int64_t programVersion, std::string& error);
