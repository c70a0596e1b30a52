// The pool the note records live in.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "platform/SlotPool.h"
#include "store/NoteRecord.h"

namespace {

// Enough slots for several blocks, each filled with its own pattern.
TEST(SlotPool, SlotsAreAlignedApartAndReused)
{
    CSlotPool pool(100);
    // count is chosen so that the slots' bytes add up to about three times kBlockSize.
    const size_t count = 3 * CSlotPool::kBlockSize / 100;
    std::vector<unsigned char*> slots;
    for (size_t i = 0; i < count; ++i) {
        auto* slot = static_cast<unsigned char*>(pool.Allocate());
        ASSERT_EQ(reinterpret_cast<uintptr_t>(slot) % alignof(std::max_align_t), 0u);
        // Each slot is filled with the low byte of its index, so an overlap with a later slot
        // would change its content.
        std::memset(slot, static_cast<int>(i & 0xFF), 100);
        slots.push_back(slot);
    }
    // Bytes 0, 33, 66 and 99 are checked, the last being the slot's final byte.
    for (size_t i = 0; i < count; ++i)
        for (size_t b = 0; b < 100; b += 33)
            ASSERT_EQ(slots[i][b], static_cast<unsigned char>(i & 0xFF)) << "slot " << i << " was overwritten";
    const std::set<unsigned char*> first(slots.begin(), slots.end());
    // There are as many distinct addresses as allocations, so no slot was handed out twice.
    ASSERT_EQ(first.size(), count);
    for (unsigned char* slot : slots)
        pool.Release(slot);
    std::set<unsigned char*> again;
    for (size_t i = 0; i < count; ++i)
        again.insert(static_cast<unsigned char*>(pool.Allocate()));
    EXPECT_EQ(again, first) << "released slots are handed out again before new memory";
}

TEST(SlotPool, ThreadsShareOnePool)
{
    CSlotPool pool(sizeof(CNoteRecord));
    constexpr int kRounds = 20000;
    // Each round allocates and marks a slot, and every third round releases the oldest one held,
    // so 6666 of the 20000 slots are released and 13334 stay held at the end.
    auto churn = [&pool](unsigned char mark) {
        std::vector<unsigned char*> mine;
        for (int i = 0; i < kRounds; ++i) {
            auto* slot = static_cast<unsigned char*>(pool.Allocate());
            std::memset(slot, mark, sizeof(CNoteRecord));
            mine.push_back(slot);
            if (i % 3 == 2) {
                pool.Release(mine.front());
                mine.erase(mine.begin());
            }
        }
        // The first and last bytes still carrying this thread's mark show no other thread wrote
        // into the slot.
        for (unsigned char* slot : mine)
            if (slot[0] != mark || slot[sizeof(CNoteRecord) - 1] != mark)
                return false;
        return true;
    };
    // Each flag is written by one thread and read only after both joins.
    bool okA = false, okB = false;
    std::thread a([&] { okA = churn(0xA5); });
    std::thread b([&] { okB = churn(0x5A); });
    a.join();
    b.join();
    EXPECT_TRUE(okA && okB) << "two threads were handed the same slot";
}

} // namespace
