/*
 * Helpers shared by the tests. They make temporary folders that are removed with all their
 * contents, read and write files byte for byte, build UTF-16LE bytes by hand, and run shell
 * commands with their output captured. They also find fixtures and the command-line program
 * through the QN_SOURCE_DIR and QN_BINARY_DIR build macros.
 */
#include "tests/support/TestUtil.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

CTempDir::CTempDir()
{
    std::string tmpl = (fs::temp_directory_path() / "quillnote-test-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in the buffer itself, so m_path gets the real name; a failure
    // throws.
    if (!::mkdtemp(tmpl.data()))
        throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

CTempDir::~CTempDir()
{
    std::error_code ec;
    // A test may leave a read-only folder behind; open it up before removing.
    for (auto it = fs::recursive_directory_iterator(m_path, ec); !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::permissions(m_path, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(m_path, ec);
}

std::string CTempDir::operator/(std::string_view name) const
{
    return m_path + "/" + std::string(name);
}

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

void WriteBytes(const std::string& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string Utf16Bytes(std::string_view ascii)
{
    // Each byte becomes one unit, so "A" gives FF FE 41 00, and bytes above ASCII would come out
    // as wrong units.
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

std::string Units16(const std::vector<uint16_t>& units)
{
    std::string out;
    for (uint16_t u : units) {
        // Low byte first: 0x4E2D becomes 2D 4E.
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

std::string CliPath()
{
    return std::string(QN_BINARY_DIR) + "/cli/quillnote-cli";
}

CommandResult RunCommand(const std::string& command)
{
    CTempDir tmp;
    // The parentheses run the command in a subshell, so both redirections cover all of it,
    // including pipes and separators. A command that did not exit normally gets status -1.
    std::string full = "( " + command + " ) >" + tmp / "out" + " 2>" + tmp / "err";
    int rc = std::system(full.c_str());
    CommandResult r;
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    r.out = ReadBytes(tmp / "out");
    r.err = ReadBytes(tmp / "err");
    return r;
}

std::string ShellQuote(std::string_view s)
{
    std::string out = "'";
    for (char c : s) {
        // Inside single quotes only the quote itself is special, so it closes the quoting, adds an
        // escaped quote and reopens: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string FixturePath(std::string_view name)
{
    return std::string(QN_SOURCE_DIR) + "/tests/fixtures/" + std::string(name);
}

void CopyFixture(std::string_view name, const std::string& dest)
{
    fs::copy(FixturePath(name), dest, fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

std::string TextFile(std::u16string_view text)
{
    std::string out = "\xFF\xFE";
    for (char16_t u : text) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}
