/*
 * Tests RECORD_ARRAY, which holds fixed-size records. Init takes the record size and a chunk
 * length, Append copies a record into the next free slot, and the array grows one chunk at a time
 * without moving the records already stored. Count is the number of records in use and Capacity
 * the number of slots allocated. Reset empties the array but keeps its memory, and a callback
 * given to SetCleanup runs on each record in use when the array is destroyed. Init and Append
 * return 1 on success and 0 when they refuse.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "uikit/RECORD_ARRAY.h"

namespace {
struct Record {
    int id;
    char text[28];
};
}  // namespace

TEST(RecordArray, GrowsByChunkAndKeepsRecordsInPlace) {
    RECORD_ARRAY array;
    ASSERT_EQ(array.Init(sizeof(Record), 3), 1);
    EXPECT_EQ(array.Capacity(), 3u);
    Record* first = nullptr;
    for (int i = 0; i < 7; ++i) {
        Record r{i, {}};
        std::snprintf(r.text, sizeof r.text, "record %d", i);
        ASSERT_EQ(array.Append(&r), 1);
        // The address of record 0 is kept so that, after more chunks are added, the test can check
        // that the record was not moved.
        if (i == 0) first = array.Get<Record>(0);
    }
    EXPECT_EQ(array.Count(), 7);
    // Seven records in chunks of three need three chunks, which gives 9 slots.
    EXPECT_EQ(array.Capacity(), 9u);  // three chunks of three
    EXPECT_EQ(array.Get<Record>(0), first);  // growing never moves a record
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(array.Get<Record>(i)->id, i);
        EXPECT_STREQ(array.Get<Record>(i)->text, ("record " + std::to_string(i)).c_str());
    }
}

TEST(RecordArray, IndexOutsideTheUsedRangeGivesNothing) {
    RECORD_ARRAY array;
    array.Init(sizeof(Record), 4);
    Record r{1, "x"};
    array.Append(&r);
    EXPECT_EQ(array.GetRecord(-1), nullptr);
    EXPECT_EQ(array.GetRecord(1), nullptr);  // allocated but not in use
    EXPECT_NE(array.GetRecord(0), nullptr);
}

TEST(RecordArray, ResetKeepsTheMemoryForReuse) {
    RECORD_ARRAY array;
    array.Init(sizeof(Record), 2);
    Record r{5, "a"};
    for (int i = 0; i < 5; ++i) array.Append(&r);
    void* firstBlock = array.GetRecord(0);
    array.Reset();
    EXPECT_EQ(array.Count(), 0);
    // Five records in chunks of two used three chunks (6 slots), and Reset keeps all of them.
    EXPECT_EQ(array.Capacity(), 6u);
    array.Append(&r);
    // The first Append after Reset reuses the first slot.
    EXPECT_EQ(array.GetRecord(0), firstBlock);
}

TEST(RecordArray, RefusesWithoutInitOrSize) {
    RECORD_ARRAY array;
    Record r{};
    // Append before Init is refused, as is Init with a zero record size or a zero chunk length.
    EXPECT_EQ(array.Append(&r), 0);
    EXPECT_EQ(array.Init(0, 10), 0);
    EXPECT_EQ(array.Init(sizeof(Record), 0), 0);
    EXPECT_EQ(array.Count(), 0);
}

namespace {
int g_cleaned = 0;
void CountCleanup(void* record) { g_cleaned += static_cast<Record*>(record)->id; }
}  // namespace

TEST(RecordArray, CleanupRunsForEveryRecordInUse) {
    g_cleaned = 0;
    {
        RECORD_ARRAY array;
        array.Init(sizeof(Record), 2);
        array.SetCleanup(CountCleanup);
        for (int i = 1; i <= 3; ++i) {
            Record r{i, {}};
            array.Append(&r);
        }
    }
    // The ids 1, 2 and 3 add up to 6, which shows that the cleanup ran once on each record.
    EXPECT_EQ(g_cleaned, 1 + 2 + 3);
}
