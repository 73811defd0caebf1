/*
 * Keeps each record in its own heap block, owned by a vector of unique_ptr, and adds blocks a
 * chunk at a time. inUse_ counts the records handed out, while the vector's size is the capacity;
 * Append copies into the first unused block and grows only when every block is in use.
 */
#include "uikit/RECORD_ARRAY.h"

#include <utility>

#include <cstring>
#include <new>

RECORD_ARRAY::~RECORD_ARRAY() {
    // Only records in use are cleaned up; spare blocks are simply freed.
    if (cleanup_)
        for (std::size_t i = 0; i < inUse_; ++i) cleanup_(records_[i].get());
}

int RECORD_ARRAY::Init(std::size_t recordSize, std::size_t chunk) {
    if (recordSize == 0 || chunk == 0) return 0;
    records_.clear();
    recordSize_ = recordSize;
    chunk_ = chunk;
    inUse_ = 0;
    return Grow() ? 1 : 0;
}

// Adds one chunk of zero-filled records; on failure nothing of this step remains.
bool RECORD_ARRAY::Grow() {
    std::size_t before = records_.size();
    try {
        // Reserving first means emplace_back below never reallocates, so it cannot throw once the
        // blocks exist.
        records_.reserve(before + chunk_);
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (std::size_t i = 0; i < chunk_; ++i) {
        auto* block = new (std::nothrow) unsigned char[recordSize_]();
        if (!block) {
            // Drops, and so frees, the blocks this step already made.
            records_.resize(before);
            return false;
        }
        records_.emplace_back(block);
    }
    return true;
}

int RECORD_ARRAY::Append(const void* record) {
    if (recordSize_ == 0 || !record) return 0;
    if (inUse_ == records_.size() && !Grow()) return 0;
    std::memcpy(records_[inUse_].get(), record, recordSize_);
    ++inUse_;
    return 1;
}

void* RECORD_ARRAY::GetRecord(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= inUse_) return nullptr;
    return records_[static_cast<std::size_t>(index)].get();
}

void RECORD_ARRAY::Swap(RECORD_ARRAY& other) noexcept {
    std::swap(recordSize_, other.recordSize_);
    std::swap(chunk_, other.chunk_);
    std::swap(inUse_, other.inUse_);
    records_.swap(other.records_);
    std::swap(cleanup_, other.cleanup_);
}
