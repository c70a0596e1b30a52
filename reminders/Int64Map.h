#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/LargeBlockAllocator.h"

// A map from 64-bit keys to small values in two flat arrays (open addressing,
// linear probing): a lookup touches one or two cache lines, where a node-based
// map follows a pointer to memory of its own for every entry. `kEmpty` marks a
// free slot and is never a key: Find does not find it and Insert refuses it.
template <class Value, int64_t kEmpty>
class CInt64Map {
public:
    // The value of `key`, or null. Valid until the next Insert or Erase.
    Value* Find(int64_t key)
    {
        if (m_count == 0 || key == kEmpty)
            return nullptr;
        for (size_t i = Home(key);; i = (i + 1) & m_mask) {
            if (m_slots[i].key == key)
                return &m_slots[i].value;
            if (m_slots[i].key == kEmpty)
                return nullptr;
        }
    }
    const Value* Find(int64_t key) const { return const_cast<CInt64Map*>(this)->Find(key); }

    // Asks the processor to fetch the slot where a lookup of `key` starts:
    // a caller with many keys at hand prefetches a few ahead of its lookups,
    // so that their cache misses overlap instead of coming one after another.
    void Prefetch(int64_t key) const
    {
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[Home(key)]);
    }

    // Adds `key` with `value`; false, and the map unchanged, when the key is
    // there already or is kEmpty.
    bool Insert(int64_t key, const Value& value)
    {
        if (key == kEmpty)
            return false;
        if ((m_count + 1) * 2 > m_slots.size())
            Grow(m_slots.empty() ? 16 : m_slots.size() * 2);
        size_t i = Home(key);
        for (; m_slots[i].key != kEmpty; i = (i + 1) & m_mask)
            if (m_slots[i].key == key)
                return false;
        m_slots[i] = {key, value};
        ++m_count;
        return true;
    }

    // Takes `key` out; false when it was not there.
    bool Erase(int64_t key)
    {
        if (m_count == 0 || key == kEmpty)
            return false;
        size_t hole = Home(key);
        while (m_slots[hole].key != key) {
            if (m_slots[hole].key == kEmpty)
                return false;
            hole = (hole + 1) & m_mask;
        }
        // Moves back each later entry of the run that the hole would hide
        // from its home slot, so that no lookup stops short of its key.
        for (size_t j = (hole + 1) & m_mask; m_slots[j].key != kEmpty; j = (j + 1) & m_mask) {
            const size_t home = Home(m_slots[j].key);
            const bool homeAfterHole = hole <= j ? (hole < home && home <= j) : (hole < home || home <= j);
            if (homeAfterHole)
                continue;
            m_slots[hole] = m_slots[j];
            hole = j;
        }
        m_slots[hole].key = kEmpty;
        --m_count;
        return true;
    }

    // Room for `count` keys without growing.
    void Reserve(size_t count)
    {
        size_t slots = 16;
        while (slots < count * 2)
            slots *= 2;
        if (slots > m_slots.size())
            Grow(slots);
    }

    void Clear()
    {
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_mask = 0;
        m_shift = 63;
        m_count = 0;
    }

    size_t Size() const { return m_count; }

private:
    size_t Home(int64_t key) const
    {
        // Fibonacci hashing: keys that differ in their low bits only (ids
        // made from a clock, moments a minute apart) spread over the table.
        return static_cast<size_t>((static_cast<uint64_t>(key) * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    void Grow(size_t slots)
    {
        Slots old(slots, Slot{kEmpty, Value{}});
        old.swap(m_slots);
        m_mask = slots - 1;
        m_shift = 64;
        for (size_t n = slots; n > 1; n /= 2)
            --m_shift;
        for (const Slot& slot : old) {
            if (slot.key == kEmpty)
                continue;
            size_t j = Home(slot.key);
            while (m_slots[j].key != kEmpty)
                j = (j + 1) & m_mask;
            m_slots[j] = slot;
        }
    }

    // Key and value side by side: a lookup reads one cache line.
    struct Slot {
        int64_t key;
        Value value;
    };
    // A table of megabytes (the index of a large store) on huge pages.
    using Slots = std::vector<Slot, CLargeBlockAllocator<Slot>>;
    Slots m_slots;
    size_t m_mask = 0;
    int m_shift = 63; // 64 - log2 of the slot count: Home takes the product's top bits
    size_t m_count = 0;
};
