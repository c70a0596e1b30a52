/*
 * Answers the storage questions from Linux: the program path, sysfs removable flags, the user's
 * INI config file, the documents folder and environment variables. ChooseStorageFolder then
 * applies the rules in order over any IStorageEnvironment, and RememberStorageFolder writes the
 * choice back through it.
 */
#include "platform/StorageEnvironment.h"

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include "platform/DataFiles.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "platform/UserFolders.h"

namespace {

std::string EnvOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    // An empty variable counts as unset.
    return (v && *v) ? std::string(v) : fallback;
}

bool ReadFlag(const std::string& path)
{
    std::ifstream in(path);
    int v = 0;
    // A missing or unreadable file, or any value other than 1, reads as not removable.
    return (in >> v) && v == 1;
}

} // namespace

CLinuxStorageEnvironment::CLinuxStorageEnvironment(IFileSystem& fs) : m_fs(fs) {}

std::string CLinuxStorageEnvironment::ProgramPath()
{
    return RunningProgramPath();
}

bool CLinuxStorageEnvironment::IsOnRemovableDrive(const std::string& path)
{
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0)
        return false;
    char dev[64];
    // For device numbers 8:1 this is /sys/dev/block/8:1.
    std::snprintf(dev, sizeof dev, "/sys/dev/block/%u:%u", major(st.st_dev), minor(st.st_dev));
    // A partition carries no flag of its own; its parent disk does.
    return ReadFlag(std::string(dev) + "/removable") || ReadFlag(std::string(dev) + "/../removable");
}

std::string CLinuxStorageEnvironment::ConfigFilePath()
{
    return JoinPath(JoinPath(UserConfigFolder(), "quillnote"), "config.ini");
}

std::string CLinuxStorageEnvironment::UserValue(const std::string& key)
{
    CIniFile ini(ConfigFilePath(), m_fs);
    return ini.GetString("Quillnote", key).value_or(std::string());
}

bool CLinuxStorageEnvironment::SetUserValue(const std::string& key, const std::string& value)
{
    std::string file = ConfigFilePath();
    // For a/b/c/config.ini, dir is a/b/c and parent a/b; the parent is made first since dir needs
    // it.
    std::string dir = file.substr(0, file.rfind('/'));
    std::string parent = dir.substr(0, dir.rfind('/'));
    // Mostly there already; one that cannot be made fails the write below.
    (void)m_fs.CreateFolder(parent);
    (void)m_fs.CreateFolder(dir);
    CIniFile ini(file, m_fs);
    if (ini.WriteString("Quillnote", key, value)) {
        m_writeError.clear();
        return true;
    }
    // An existing file that cannot be read is reported by its read error; otherwise by the file
    // system's last error.
    m_writeError = file + ": " + (ini.Unreadable() ? ini.ReadError() : m_fs.LastError());
    return false;
}

std::string CLinuxStorageEnvironment::DocumentsFolder()
{
    return ::DocumentsFolder();
}

std::string CLinuxStorageEnvironment::HomeFolder()
{
    return EnvOr("HOME", std::string());
}

std::string ChooseStorageFolder(IStorageEnvironment& env)
{
    std::string folder;
    std::string program = env.ProgramPath();
    std::string::size_type slash = program.rfind('/');
    // A program path without a slash gives no program folder, so the removable test is skipped.
    if (slash != std::string::npos && env.IsOnRemovableDrive(program))
        folder = slash == 0 ? std::string("/") : program.substr(0, slash);
    if (folder.empty())
        folder = env.ConfiguredNotePath();
    // A NotePath of only white space counts as unset.
    if (std::string_view(TrimWhite(folder)).empty()) {
        std::string docs = env.DocumentsFolder();
        if (!docs.empty())
            folder = JoinPath(docs, "Quillnote");
        else
            folder = JoinPath(env.HomeFolder().empty() ? std::string("/tmp") : env.HomeFolder(), "Quillnote");
    }
    return std::string(TrimWhite(folder));
}

bool RememberStorageFolder(IStorageEnvironment& env, const std::string& folder, std::string* error)
{
    // Trimmed the same way ChooseStorageFolder trims what it reads back.
    if (env.SetConfiguredNotePath(std::string(TrimWhite(folder))))
        return true;
    if (error)
        *error = env.WriteError();
    return false;
}

IStorageEnvironment& DefaultStorageEnvironment()
{
    // Made on the first call, once even when threads race, and kept for the rest of the process.
    static CLinuxStorageEnvironment env(DefaultFileSystem());
    return env;
}
