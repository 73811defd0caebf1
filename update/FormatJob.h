#pragma once
#include <string>

// The format job's work: formats the card at `root` as FAT32 (quick), logging the
// command line; true when the card was formatted.
bool RunFormatJob(const std::string& root);
