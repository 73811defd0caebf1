#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "update/UpdateFileEntry.h"

// How much of a card the update's files take.

// The cluster a FAT32 format gives a volume of `capacity` bytes: 4 KiB up to 8 GiB,
// 8 KiB up to 16 GiB, 16 KiB up to 32 GiB, 32 KiB above (the larger of the usual choices,
// so a guess errs towards needing more).
std::uint64_t Fat32ClusterSize(std::uint64_t capacity);

// The bytes the list takes on a card of `capacity` bytes just formatted as FAT32: every
// file rounded up to whole clusters, each folder's entries (long names included) in
// whole clusters, the two file allocation tables and the reserved start of the volume.
// Saturates at the largest value instead of wrapping.
std::uint64_t Fat32BytesNeeded(const std::vector<UpdateFileEntry>& files, std::uint64_t capacity);

// True when a card of `capacity` bytes, formatted as FAT32, holds the whole list.
bool FitsOnFormattedCard(const std::vector<UpdateFileEntry>& files, std::uint64_t capacity);

// The message for a card too small for the list even when formatted.
std::string CardCapacityMessage(std::uint64_t neededBytes, std::uint64_t capacityBytes);

// The free space the list still lacks on a card that has `freeBytes` free and will free
// `deletedBytes` more by the clean-up; 0 when it fits.
std::uint64_t BytesMissingAfterCleanup(std::uint64_t listBytes, std::uint64_t freeBytes, std::uint64_t deletedBytes);
