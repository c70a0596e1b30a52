#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/FileSystem.h"

// An initialisation file with the behaviour of the Windows profile functions:
// sections in brackets, key=value lines, section and key names compared
// without regard to case, a missing file or key reading as absent, a write
// creating file, section and key as needed, a null value deleting the key.
// Every read sees the file as it is now (it is parsed again when it changed on
// disk). Writes go to disk at once, as UTF-16LE with FF FE, replacing the file
// atomically; inside a CIniBatch they are gathered and written once at its end.
// A file that is there and cannot be read reads as empty and is never
// replaced: writes fail until a read succeeds.
// Reads UTF-16LE with FF FE, UTF-8 (with or without its mark) and Windows-1252.
class CIniFile {
public:
    CIniFile(std::string path, IFileSystem& fs);
    ~CIniFile();

    const std::string& Path() const { return m_path; }

    // The last read found the file and could not read it; ReadError() says
    // why, in the file system's words. Every read tries again.
    bool Unreadable() const { return m_unreadable; }
    const std::string& ReadError() const { return m_readError; }

    // The value as the profile functions return it: trimmed, one pair of
    // enclosing quotes removed. Absent when the file, section or key is missing.
    std::optional<std::string> GetString(std::string_view section, std::string_view key);
    // GetPrivateProfileInt: leading blanks skipped, an optional sign, decimal
    // digits up to the first other character; text without digits reads as 0.
    // The result is the unsigned value seen as a signed 32-bit integer, so
    // "4294967295" and "-1" both read as -1. `missing` when the key is absent.
    int32_t GetInt(std::string_view section, std::string_view key, int32_t missing);

    // value == nullopt deletes the key. False when the file could not be written.
    bool WriteString(std::string_view section, std::string_view key, std::optional<std::string_view> value);
    bool WriteUInt(std::string_view section, std::string_view key, uint32_t value);
    bool DeleteKey(std::string_view section, std::string_view key) { return WriteString(section, key, std::nullopt); }

    // The key names of a section in file order; empty when it is missing.
    std::vector<std::string> KeysOf(std::string_view section);

    // The whole file as it would be written now (UTF-8, CR LF line ends).
    std::string Serialize() const;

private:
    friend class CIniBatch;
    struct Line;
    struct Section;

    void Refresh();
    void Parse(std::string_view text);
    Section* FindSection(std::string_view name);
    bool Commit();

    std::string m_path;
    IFileSystem& m_fs;
    std::vector<std::unique_ptr<Section>> m_sections; // [0] holds lines before any header
    std::unordered_map<std::string, Section*> m_sectionIndex;
    FileStamp m_stamp;
    bool m_loaded = false;
    int m_batchDepth = 0;
    bool m_dirty = false;
    bool m_batchOk = true;
    bool m_unreadable = false;
    std::string m_readError;
};

// Gathers the writes made while it lives into one rewrite of the file.
class CIniBatch {
public:
    explicit CIniBatch(CIniFile& ini);
    ~CIniBatch();
    // Writes the gathered changes; false when the file could not be written.
    bool Commit();

private:
    CIniFile& m_ini;
    bool m_done = false;
};
