#pragma once
#include <cstddef>
#include <mutex>
#include <vector>

// Memory for many small objects of one size: slots carved out of large
// blocks that the system backs with huge pages where it can, so that a
// hundred thousand objects cost a dozen page faults, not thousands. Freed
// slots are reused; the blocks are kept until the pool is destroyed.
// Safe to use from several threads.
class CSlotPool {
public:
    explicit CSlotPool(size_t slotSize);
    ~CSlotPool();
    CSlotPool(const CSlotPool&) = delete;
    CSlotPool& operator=(const CSlotPool&) = delete;

    // A slot of at least the pool's slot size, aligned for any object;
    // throws std::bad_alloc when the system has no memory left.
    void* Allocate();
    void Release(void* slot);

    static constexpr size_t kBlockSize = size_t{2} << 20; // one huge page on x86-64 and arm64

private:
    struct FreeSlot {
        FreeSlot* next;
    };

    std::mutex m_mutex;
    const size_t m_slotSize;
    FreeSlot* m_free = nullptr;
    char* m_next = nullptr; // the unused rest of the newest block
    char* m_end = nullptr;
    std::vector<void*> m_blocks;
};

// A block of `bytes` (a multiple of CSlotPool::kBlockSize) aligned to its
// size, asked to be backed by huge pages; null when there is no memory.
void* AllocateLargeBlock(size_t bytes);
void FreeLargeBlock(void* block, size_t bytes);
