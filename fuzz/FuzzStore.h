#pragma once
// A storage folder of the fuzzer's own, in a fresh temporary folder that
// is removed at exit, with helpers to put one input in place as a store file.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

class CFuzzStore {
public:
    CFuzzStore()
    {
        const char* base = std::getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/qn-fuzz.XXXXXX";
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_root = pattern;
        m_folder = m_root + "/store";
    }
    ~CFuzzStore()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }
    CFuzzStore(const CFuzzStore&) = delete;
    CFuzzStore& operator=(const CFuzzStore&) = delete;

    // The storage folder, emptied.
    const std::string& Fresh()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        std::filesystem::create_directories(m_folder);
        return m_folder;
    }
    const std::string& Folder() const { return m_folder; }
    const std::string& Root() const { return m_root; }

    static void WriteFile(const std::string& path, const uint8_t* data, size_t size)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
        if (!out)
            std::abort();
    }

    // Every file below `folder` by its relative path, with its bytes.
    static std::map<std::string, std::string> Snapshot(const std::string& folder)
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (!entry.is_regular_file())
                continue;
            std::ifstream in(entry.path(), std::ios::binary);
            files[std::filesystem::relative(entry.path(), folder).string()] =
                std::string(std::istreambuf_iterator<char>(in), {});
        }
        return files;
    }

private:
    std::string m_root;
    std::string m_folder;
};

// Stops the fuzzer with a finding: a property the program promises did not hold.
#define QN_FUZZ_CHECK(condition)                                                                   \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: does not hold: %s\n", __FILE__, __LINE__, #condition);  \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)
