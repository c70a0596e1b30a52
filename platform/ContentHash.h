#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

// A 64-bit hash of a file's bytes fed piece by piece, cut anywhere: for
// telling a file whose content changed from one whose times alone were
// touched. Not for security; several gigabytes a second.
class CContentHash {
public:
    void Add(std::string_view bytes)
    {
        const char* p = bytes.data();
        size_t n = bytes.size();
        m_length += n;
        if (m_tailSize > 0) {
            const size_t take = std::min(n, sizeof m_tail - m_tailSize);
            std::memcpy(m_tail + m_tailSize, p, take);
            m_tailSize += take;
            p += take;
            n -= take;
            if (m_tailSize < sizeof m_tail)
                return;
            Mix(Word(m_tail));
            m_tailSize = 0;
        }
        for (; n >= 8; p += 8, n -= 8)
            Mix(Word(p));
        std::memcpy(m_tail, p, n);
        m_tailSize = n;
    }
    uint64_t Value() const
    {
        CContentHash last = *this;
        char tail[8] = {};
        std::memcpy(tail, m_tail, m_tailSize);
        last.Mix(Word(tail));
        last.Mix(m_length);
        uint64_t h = last.m_state;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return h;
    }

private:
    static uint64_t Word(const char* p)
    {
        uint64_t w;
        std::memcpy(&w, p, sizeof w);
        return w;
    }
    void Mix(uint64_t word)
    {
        m_state = (m_state ^ word) * 0x9FB21C651E98DF25ull;
        m_state ^= m_state >> 29;
    }

    uint64_t m_state = 0x243F6A8885A308D3ull;
    uint64_t m_length = 0;
    char m_tail[8] = {};
    size_t m_tailSize = 0;
};

inline uint64_t ContentHashOf(std::string_view bytes)
{
    CContentHash h;
    h.Add(bytes);
    return h.Value();
}
