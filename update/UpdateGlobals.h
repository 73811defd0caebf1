#pragma once
#include <string>

class CUpdateFileList;
class CCachedCRCChecker;

// The update's process-wide objects. They live as long as the program.
CUpdateFileList& UpdateFiles();
CCachedCRCChecker& CrcCache();

// Saves the CRC cache when it changed (the exit path's saveCrcCache service).
void SaveCrcCacheIfChanged();

// The root of the card the update writes, with a trailing "/": the volume that holds
// `m_naviPath` when it is set (or that path itself when no volume is found), else
// `m_selectedDrive`; empty without a card.
std::string CardRoot();
