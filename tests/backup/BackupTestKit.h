#pragma once
// Storage folders written byte by byte, snapshots of folders, and Python's
// zipfile as an outside reader and writer of archives.
#include <algorithm>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/TestUtil.h"

namespace backup_test {

namespace fs = std::filesystem;

// Bytes that look like a JPEG picture and do not compress.
inline std::string JpegLikeBytes(size_t size, uint32_t seed)
{
    std::mt19937 rng(seed);
    std::string bytes = "\xFF\xD8\xFF\xE0";
    while (bytes.size() < size)
        bytes += static_cast<char>(rng() & 0xFF);
    bytes.resize(size);
    return bytes;
}

// Makes a fresh folder, away from every store, the current directory while
// it lives, so that a test sees whether backup or restore moves it (the
// program's mail threads must never have it changed under them).
class CWorkingElsewhere {
public:
    CWorkingElsewhere() : m_before(fs::current_path())
    {
        fs::current_path(m_dir.Path());
        m_path = fs::current_path();
    }
    ~CWorkingElsewhere()
    {
        std::error_code ec;
        fs::current_path(m_before, ec);
    }
    CWorkingElsewhere(const CWorkingElsewhere&) = delete;
    CWorkingElsewhere& operator=(const CWorkingElsewhere&) = delete;
    // The folder as the system names it (links resolved).
    const fs::path& Path() const { return m_path; }

private:
    fs::path m_before;
    CTempDir m_dir;
    fs::path m_path;
};

inline void WriteFile(const std::string& path, std::string_view bytes)
{
    fs::create_directories(fs::path(path).parent_path());
    WriteBytes(path, bytes);
}

inline void SetModified(const std::string& path, int64_t t)
{
    struct timespec times[2] = {{static_cast<time_t>(t), 0}, {static_cast<time_t>(t), 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
}

inline int64_t ModifiedOf(const std::string& path)
{
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mtim.tv_sec;
}

// A note page that links a picture of the bin folder the way a save leaves it.
inline std::string NotePage(std::string_view body)
{
    return Utf16Bytes("<html><head></head><body>" + std::string(body) + "</body></html>");
}

// The files a storage folder holds after some use: database, settings, alarm
// file and their copies, notes with text companions, pictures (one with a
// blank and one with an accent in its name) and a sound. The times are those
// of `kStamp`.
inline constexpr int64_t kStamp = 1614834368; // 2021-03-04 05:06:08 UTC
inline void WriteSampleStore(const std::string& dir)
{
    const std::string db =
        "Shopping list                           ,1214567890.htm ,140 ,0  ,1214567890,1214569012,0  ,0  ,1  ,"
        "00-00-00-00-00,3 ,0 \r\n"
        "Old idea                                ,1214567891.htm ,100 ,1  ,1214567891,1214567891,0  ,0  ,1  ,"
        "00-00-00-00-00,3 ,0 \r\n";
    const std::map<std::string, std::string> files = {
        {"Quillnote.db", Utf16Bytes(db)},
        {"Quillnote.db.sav", Utf16Bytes(db)},
        {"Quillnote.ini", "[options]\r\nfont_name=Verdana\r\n"},
        {"Quillnote.ini.sav", "[options]\r\nfont_name=Verdana\r\n"},
        {"alarms.db", Utf16Bytes("1214567890,1,1,0\r\n")},
        {".hidden", "kept too"},
        {"wav/alarm.wav", "RIFF....WAVEfmt "},
        {"html/1214567890.htm", NotePage("<a href=\"bin/1214567890_my%20photo.jpg\">"
                                           "<img src=\"bin/1214567890_thm_my%20photo.jpg\"></a>")},
        {"html/1214567890.txt", Utf16Bytes("milk, bread")},
        {"html/1214567891.htm", NotePage("<a href=\"bin/1214567891_caf%C3%A9.png\">x</a>")},
        {"html/bin/1214567890_my photo.jpg", JpegLikeBytes(200000, 1)},
        {"html/bin/1214567890_thm_my photo.jpg", JpegLikeBytes(20000, 2)},
        {"html/bin/1214567891_caf\xC3\xA9.png", JpegLikeBytes(30000, 3)},
    };
    for (const auto& [name, bytes] : files) {
        WriteFile(dir + "/" + name, bytes);
        SetModified(dir + "/" + name, kStamp);
    }
}

// Every regular file below `dir` (relative path → content); folders named in `skip` are left out.
inline std::map<std::string, std::string> Snapshot(const std::string& dir, const std::vector<std::string>& skip = {})
{
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        std::string rel = fs::relative(it->path(), dir).string();
        if (it->is_directory() && std::find(skip.begin(), skip.end(), rel) != skip.end()) {
            it.disable_recursion_pending();
            continue;
        }
        if (it->is_regular_file() || it->is_symlink())
            files[rel] = it->is_symlink() ? "-> " + fs::read_symlink(it->path()).string() : ReadBytes(it->path());
    }
    return files;
}

// Runs a Python 3 script with arguments; the script is written to `scratch`.
inline CommandResult RunPython(const CTempDir& scratch, const std::string& script,
                               const std::vector<std::string>& args = {})
{
    static int counter = 0;
    std::string path = scratch / ("script" + std::to_string(++counter) + ".py");
    WriteBytes(path, script);
    std::string command = "/usr/bin/python3 " + ShellQuote(path);
    for (const std::string& a : args)
        command += " " + ShellQuote(a);
    return RunCommand(command);
}

} // namespace backup_test
