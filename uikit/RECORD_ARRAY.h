#pragma once
#include <cstddef>
#include <memory>
#include <vector>

// A growable array of fixed-size records. Every record is its own zero-filled block,
// so a pointer to a record stays valid while the array grows. Reset keeps the blocks
// for reuse.
class RECORD_ARRAY {
public:
    using Cleanup = void (*)(void* record);

    RECORD_ARRAY() = default;
    ~RECORD_ARRAY();
    RECORD_ARRAY(const RECORD_ARRAY&) = delete;
    RECORD_ARRAY& operator=(const RECORD_ARRAY&) = delete;

    // Allocates the first chunk; 1 on success, 0 on bad arguments or no memory.
    int Init(std::size_t recordSize, std::size_t chunk = 100);
    // Copies one record in, growing by a chunk when full; 1, or 0 when not
    // initialised or out of memory.
    int Append(const void* record);
    void* GetRecord(int index) const;
    template <typename T>
    T* Get(int index) const { return static_cast<T*>(GetRecord(index)); }
    int Count() const { return static_cast<int>(inUse_); }
    std::size_t Capacity() const { return records_.size(); }
    std::size_t RecordSize() const { return recordSize_; }
    void Reset() { inUse_ = 0; }
    // Exchanges the records, sizes and clean-up of the two arrays.
    void Swap(RECORD_ARRAY& other) noexcept;
    // Called for each record in use when the array is destroyed.
    void SetCleanup(Cleanup cleanup) { cleanup_ = cleanup; }

private:
    bool Grow();

    std::size_t recordSize_ = 0;
    std::size_t chunk_ = 100;
    std::size_t inUse_ = 0;
    std::vector<std::unique_ptr<unsigned char[]>> records_;
    Cleanup cleanup_ = nullptr;
};
