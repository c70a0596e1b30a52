#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include "platform/SlotPool.h"

// A standard allocator that takes arrays of a huge page or more from
// AllocateLargeBlock, so that a table of some megabytes costs a few page
// faults instead of one per 4 KB; smaller arrays come from the heap.
template <class T>
class CLargeBlockAllocator {
public:
    using value_type = T;

    CLargeBlockAllocator() = default;
    template <class U>
    CLargeBlockAllocator(const CLargeBlockAllocator<U>&) noexcept
    {
    }

    T* allocate(size_t count)
    {
        if (count > SIZE_MAX / sizeof(T) - CSlotPool::kBlockSize)
            throw std::bad_alloc();
        const size_t bytes = count * sizeof(T);
        if (bytes < CSlotPool::kBlockSize)
            return std::allocator<T>().allocate(count);
        void* block = AllocateLargeBlock(Rounded(bytes));
        if (!block)
            throw std::bad_alloc();
        return static_cast<T*>(block);
    }

    void deallocate(T* array, size_t count) noexcept
    {
        const size_t bytes = count * sizeof(T);
        if (bytes < CSlotPool::kBlockSize)
            std::allocator<T>().deallocate(array, count);
        else
            FreeLargeBlock(array, Rounded(bytes));
    }

    template <class U>
    bool operator==(const CLargeBlockAllocator<U>&) const noexcept
    {
        return true;
    }

private:
    static size_t Rounded(size_t bytes) { return (bytes + CSlotPool::kBlockSize - 1) / CSlotPool::kBlockSize * CSlotPool::kBlockSize; }
};
