#pragma once
#include <map>
#include <string>

class IFileSystem;

// The questions the storage-folder rules ask of the system, one method each,
// so that a test can answer them.
class IStorageEnvironment {
public:
    virtual ~IStorageEnvironment() = default;
    // Full path of the running program; empty when unknown.
    virtual std::string ProgramPath() = 0;
    // True when `path` lies on a removable block device (a USB stick).
    virtual bool IsOnRemovableDrive(const std::string& path) = 0;
    // The storage folder chosen by the user or at installation ("NotePath"); empty when unset.
    virtual std::string ConfiguredNotePath() { return UserValue("NotePath"); }
    virtual bool SetConfiguredNotePath(const std::string& path) { return SetUserValue("NotePath", path); }
    // A value the program keeps for the user, beside NotePath; empty when unset.
    virtual std::string UserValue(const std::string& key) = 0;
    virtual bool SetUserValue(const std::string& key, const std::string& value) = 0;
    // Why the last write of those values failed: the file and the reason.
    virtual std::string WriteError() const { return {}; }
    // The user's documents folder; empty when it cannot be told.
    virtual std::string DocumentsFolder() = 0;
    // The user's home folder; the last resort.
    virtual std::string HomeFolder() = 0;
};

// The Linux answers: /proc/self/exe; the sysfs `removable` flag of the block
// device under the program; key NotePath of section [Quillnote] in
// $XDG_CONFIG_HOME/quillnote/config.ini; XDG_DOCUMENTS_DIR from user-dirs.dirs,
// else ~/Documents; $HOME.
class CLinuxStorageEnvironment : public IStorageEnvironment {
public:
    explicit CLinuxStorageEnvironment(IFileSystem& fs);
    std::string ProgramPath() override;
    bool IsOnRemovableDrive(const std::string& path) override;
    std::string UserValue(const std::string& key) override;
    bool SetUserValue(const std::string& key, const std::string& value) override;
    std::string WriteError() const override { return m_writeError; }
    std::string DocumentsFolder() override;
    std::string HomeFolder() override;

    // $XDG_CONFIG_HOME/quillnote/config.ini (~/.config/... when unset).
    std::string ConfigFilePath();

private:
    IFileSystem& m_fs;
    std::string m_writeError;
};

// Answers every question with a fixed value; for `--store` and for tests.
class CFixedStorageEnvironment : public IStorageEnvironment {
public:
    std::string programPath;
    bool removable = false;
    std::string notePath;
    std::string documents;
    std::string home;

    std::map<std::string, std::string> values;

    std::string ProgramPath() override { return programPath; }
    bool IsOnRemovableDrive(const std::string&) override { return removable; }
    std::string ConfiguredNotePath() override { return notePath; }
    bool SetConfiguredNotePath(const std::string& path) override { notePath = path; return true; }
    std::string UserValue(const std::string& key) override { return values.count(key) ? values[key] : std::string(); }
    bool SetUserValue(const std::string& key, const std::string& value) override
    {
        values[key] = value;
        return true;
    }
    std::string DocumentsFolder() override { return documents; }
    std::string HomeFolder() override { return home; }
};

// The storage folder by the rules: the program's own folder on a removable
// drive; else NotePath; else the documents folder + "/Quillnote"; else
// $HOME/Quillnote. Trimmed of white space at both ends.
std::string ChooseStorageFolder(IStorageEnvironment& env);

// Sets the folder the next load will choose (when no removable drive
// overrides it). False, with the file and the reason in `error` when given,
// when it could not be written.
bool RememberStorageFolder(IStorageEnvironment& env, const std::string& folder, std::string* error = nullptr);

IStorageEnvironment& DefaultStorageEnvironment();
