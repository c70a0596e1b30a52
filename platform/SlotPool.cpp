/*
 * Serves slots under one mutex: released ones form a free list linked through their own first
 * bytes and are reused first; otherwise slots are cut in turn from the newest block.
 */
#include "platform/SlotPool.h"

#include <algorithm>
#include <new>

// Room for the free-list link, rounded up to the maximum alignment: with 16-byte alignment, 40
// becomes 48 and 4 becomes 16.
CSlotPool::CSlotPool(size_t slotSize)
    : m_slotSize((std::max(slotSize, sizeof(FreeSlot)) + alignof(std::max_align_t) - 1) &
                 ~(alignof(std::max_align_t) - 1))
{
}

CSlotPool::~CSlotPool()
{
    for (void* block : m_blocks)
        FreeLargeBlock(block, kBlockSize);
}

void* CSlotPool::Allocate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (FreeSlot* slot = m_free) {
        m_free = slot->next;
        return slot;
    }
    // A tail of the block shorter than one slot is left unused.
    if (m_next == nullptr || static_cast<size_t>(m_end - m_next) < m_slotSize) {
        // Reserved first, so push_back cannot throw once the block is allocated and leave it
        // unrecorded.
        m_blocks.reserve(m_blocks.size() + 1);
        void* block = AllocateLargeBlock(kBlockSize);
        if (!block)
            throw std::bad_alloc();
        m_blocks.push_back(block);
        m_next = static_cast<char*>(block);
        m_end = m_next + kBlockSize;
    }
    void* slot = m_next;
    m_next += m_slotSize;
    return slot;
}

void CSlotPool::Release(void* slot)
{
    if (!slot)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    auto* free = static_cast<FreeSlot*>(slot);
    free->next = m_free;
    m_free = free;
}
