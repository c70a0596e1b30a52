#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A fresh folder under the system's temporary folder, removed with everything
// in it when the object goes.
class CTempDir {
public:
    CTempDir();
    ~CTempDir();
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string operator/(std::string_view name) const;

private:
    std::string m_path;
};

std::string ReadBytes(const std::string& path);
void WriteBytes(const std::string& path, std::string_view bytes);
// FF FE followed by `ascii` with a NUL after each byte: the fixtures' way of
// writing UTF-16LE without the code under test. Only for ASCII text.
std::string Utf16Bytes(std::string_view ascii);
// Raw UTF-16 code units, little-endian, no mark.
std::string Units16(const std::vector<uint16_t>& units);
// A text companion as the editor writes it: FF FE, then `text` in UTF-16LE.
std::string TextFile(std::u16string_view text);

// Path of the quillnote-cli program that belongs to this build.
std::string CliPath();
// Runs a command through /bin/sh; returns the exit status and what it printed.
struct CommandResult {
    int status = -1;
    std::string out;
    std::string err;
};
CommandResult RunCommand(const std::string& command);
std::string ShellQuote(std::string_view s);

// The source folder's tests/fixtures/<name>.
std::string FixturePath(std::string_view name);
// Copies a fixture folder into `dest` (which must exist).
void CopyFixture(std::string_view name, const std::string& dest);
