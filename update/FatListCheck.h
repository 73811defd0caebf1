#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "update/UpdateFileEntry.h"

// What a FAT32 card cannot hold, found in the file list before anything on the card is
// formatted or deleted, so that a list that would fail in the middle of the copy leaves
// the card as it was.

enum class FatListFault {
    FileTooLarge,    // 4 GiB or more: FAT32 keeps a file's size in 32 bits
    ForbiddenChar,   // one of : * ? " < > | or a control character in a name
    TrailingDotOrSpace,
    NameTooLong,     // a name of more than 255 characters
    CaseClash,       // two paths that differ only in the case of their letters
};

struct FatListProblem {
    FatListFault fault;
    std::string path;   // the entry's list path
    std::string other;  // CaseClash: the entry it clashes with
};

// The first entry (in list order) the card cannot hold, or nothing when it can take the
// whole list. Names are compared as FAT compares them: letters A to Z and the Latin-1
// letters without case (those are the letters that cards' code pages fold). A file clashes
// with another file, and with a folder of another entry, whose path differs only in case.
std::optional<FatListProblem> FindFatListProblem(const std::vector<UpdateFileEntry>& files);

// The message the update screen shows for the problem, naming the file.
std::string FatListProblemMessage(const FatListProblem& problem);
