#include <cstdint>
#include <sys/mman.h>

#include "platform/SlotPool.h"

void* AllocateLargeBlock(size_t bytes)
{
    // Huge pages need an address aligned to their size: map one block more
    // than asked and give back the ends.
    const size_t align = CSlotPool::kBlockSize;
    void* mapped = ::mmap(nullptr, bytes + align, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const auto start = reinterpret_cast<uintptr_t>(mapped);
    const uintptr_t aligned = (start + align - 1) & ~(uintptr_t{align} - 1);
    if (aligned > start)
        ::munmap(mapped, aligned - start);
    if (const size_t tail = start + align - aligned; tail > 0)
        ::munmap(reinterpret_cast<void*>(aligned + bytes), tail);
#ifdef MADV_HUGEPAGE
    ::madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE); // a hint: no huge pages is no error
#endif
    return reinterpret_cast<void*>(aligned);
}

void FreeLargeBlock(void* block, size_t bytes)
{
    if (block)
        ::munmap(block, bytes);
}
