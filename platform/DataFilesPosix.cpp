/*
 * Finds the program's path through /proc/self/exe and derives the data folders from it and from
 * QUILLNOTE_DATA_DIR; FindDataFile takes the first folder in which the name is a regular file.
 */
#include "platform/DataFiles.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string FolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

} // namespace

std::string RunningProgramPath()
{
    char buf[4096];
    // readlink does not terminate the text, so the length it returns builds the string; a failure
    // or an empty result gives an empty path.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

std::vector<std::string> DataFolders(const std::string& programPath)
{
    std::vector<std::string> folders;
    if (const char* dir = std::getenv("QUILLNOTE_DATA_DIR"); dir && *dir)
        folders.emplace_back(dir);
    // Example: /usr/bin/quillnote gives /usr/share/quillnote, then /usr/bin/share/quillnote.
    const std::string bin = FolderOf(programPath);
    if (!bin.empty()) {
        const std::string prefix = FolderOf(bin);
        folders.push_back(prefix + "/share/quillnote");
        folders.push_back(bin + "/share/quillnote");
    }
    return folders;
}

std::string FindDataFile(const std::string& relative)
{
    for (const std::string& folder : DataFolders(RunningProgramPath())) {
        const std::string path = folder + "/" + relative;
        struct stat st {};
        // stat follows links, so a link to a regular file is accepted.
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            return path;
    }
    return {};
}
