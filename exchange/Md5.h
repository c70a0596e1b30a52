#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

// MD5 of bytes handed over in pieces: the digest Evernote names a note's
// attachments by, and the import's fingerprint of a note it has read. Not
// for anything secret.
class CMd5 {
public:
    CMd5();
    void Update(std::string_view bytes);
    // The 16 bytes of the digest; the object must not be updated after.
    std::array<uint8_t, 16> Finish();
    // Finish() in lower-case hexadecimal.
    std::string FinishHex();

private:
    void Block(const uint8_t* block);

    std::array<uint32_t, 4> m_state;
    uint64_t m_length = 0; // bytes so far
    std::array<uint8_t, 64> m_buffer{};
    size_t m_buffered = 0;
};

// The MD5 of `bytes` in lower-case hexadecimal.
std::string Md5Hex(std::string_view bytes);
