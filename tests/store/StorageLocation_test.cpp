// Where the storage folder is, and what the first start puts in it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "platform/StorageEnvironment.h"
#include "store/StoreUrl.h"
#include "tests/store/StoreTestKit.h"

namespace fs = std::filesystem;

namespace {

// Puts an environment variable back as it was when the guard goes.
class CEnvGuard {
public:
    // The value is copied at construction; an unset variable leaves m_value empty, which is
    // distinct from a variable set to an empty string.
    explicit CEnvGuard(const char* name) : m_name(name)
    {
        if (const char* v = std::getenv(name))
            m_value = v;
    }
    ~CEnvGuard()
    {
        // An unset variable is unset again rather than set empty, and setenv's 1 overwrites any
        // value set in the meantime.
        if (m_value)
            ::setenv(m_name, m_value->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must outlive the guard; string literals are used here.
    const char* m_name;
    std::optional<std::string> m_value;
};

} // namespace

TEST(StorageLocation, TheRulesTakeTheFirstFolderThatApplies)
{
    // Each case fixes what the environment reports and the folder that is expected.
    struct Case {
        const char* what;
        std::string program;
        bool removable;
        std::string notePath, documents, home;
        std::string expected;
    } cases[] = {
        {"a removable drive wins over everything", "/media/stick/Tools/quillnote", true, "/srv/notes", "/home/u/Docs",
         "/home/u", "/media/stick/Tools"},
        {"a program in the root of a removable drive", "/quillnote", true, "", "/home/u/Docs", "/home/u", "/"},
        {"NotePath on a fixed drive", "/usr/bin/quillnote", false, "/srv/notes", "/home/u/Docs", "/home/u",
         "/srv/notes"},
        {"NotePath is trimmed", "/usr/bin/quillnote", false, "  \t/srv/my notes \t ", "/home/u/Docs", "/home/u",
         "/srv/my notes"},
        {"blank NotePath counts as unset", "/usr/bin/quillnote", false, "   ", "/home/u/Docs", "/home/u",
         "/home/u/Docs/Quillnote"},
        {"the documents folder", "/usr/bin/quillnote", false, "", "/home/u/Docs", "/home/u", "/home/u/Docs/Quillnote"},
        {"an unknown program path", "", true, "", "/home/u/Docs", "/home/u", "/home/u/Docs/Quillnote"},
        {"no documents folder: the home folder", "/usr/bin/quillnote", false, "", "", "/home/u", "/home/u/Quillnote"},
    };
    // The cases show the order: a removable drive gives the program's own folder, or / for a
    // program at the root; then a trimmed, non-blank NotePath; then the documents folder plus
    // Quillnote; then the home folder plus Quillnote; an empty program path skips the removable
    // rule.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CFixedStorageEnvironment env;
        env.programPath = c.program;
        env.removable = c.removable;
        env.notePath = c.notePath;
        env.documents = c.documents;
        env.home = c.home;
        EXPECT_EQ(ChooseStorageFolder(env), c.expected);
    }
}

TEST(StorageLocation, LinuxAnswersComeFromTheConfigAndUserDirs)
{
    // Both variables are changed below, and the guards put them back when the test ends.
    CEnvGuard homeGuard("HOME"), configGuard("XDG_CONFIG_HOME");
    struct Case {
        const char* what;
        const char* userDirs; // nullptr: no user-dirs.dirs
        const char* config;   // nullptr: no config.ini
        std::string expected; // "~" stands for $HOME
    } cases[] = {
        {"nothing configured", nullptr, nullptr, "~/Documents/Quillnote"},
        {"XDG_DOCUMENTS_DIR under $HOME",
         "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
         nullptr, "~/Dokumente/Quillnote"},
        {"an absolute XDG_DOCUMENTS_DIR", "XDG_DOCUMENTS_DIR=\"/data/docs\"\n", nullptr, "/data/docs/Quillnote"},
        {"a disabled documents folder names $HOME", "XDG_DOCUMENTS_DIR=\"$HOME/\"\n", nullptr, "~/Documents/Quillnote"},
        {"NotePath in config.ini", "XDG_DOCUMENTS_DIR=\"/data/docs\"\n", "[Quillnote]\r\nNotePath= /srv/notes \r\n",
         "/srv/notes"},
        {"NotePath with other spellings", nullptr, "[quillnote]\r\nnotepath=/srv/other\r\n", "/srv/other"},
    };
    // $HOME in user-dirs.dirs is expanded, a value of just $HOME/ counts as no documents folder,
    // and NotePath in config.ini wins over both, trimmed and found whatever the case of its
    // section and key.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case gets a fresh home containing .config/quillnote, pointed to by HOME and
        // XDG_CONFIG_HOME.
        CTempDir home;
        const std::string config = home / ".config";
        fs::create_directories(config + "/quillnote");
        ::setenv("HOME", home.Path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
        // A null entry leaves the file out, so the fallbacks apply.
        if (c.userDirs)
            WriteBytes(config + "/user-dirs.dirs", c.userDirs);
        if (c.config)
            WriteBytes(config + "/quillnote/config.ini", c.config);
        CLinuxStorageEnvironment env(DefaultFileSystem());
        // For example, ~/Dokumente/Quillnote becomes the temporary home followed by
        // /Dokumente/Quillnote.
        std::string expected = c.expected[0] == '~' ? home.Path() + c.expected.substr(1) : c.expected;
        EXPECT_EQ(ChooseStorageFolder(env), expected);
    }
    ::unsetenv("XDG_CONFIG_HOME");
    CTempDir home;
    ::setenv("HOME", home.Path().c_str(), 1);
    CLinuxStorageEnvironment env(DefaultFileSystem());
    // With XDG_CONFIG_HOME unset, the config file falls back to .config under HOME.
    EXPECT_EQ(env.ConfigFilePath(), home.Path() + "/.config/quillnote/config.ini") << "~/.config when unset";
    // RememberStorageFolder stores the folder trimmed, and both ConfiguredNotePath and
    // ChooseStorageFolder then read it back.
    ASSERT_TRUE(RememberStorageFolder(env, " /srv/chosen "));
    EXPECT_EQ(env.ConfiguredNotePath(), "/srv/chosen");
    EXPECT_EQ(ChooseStorageFolder(env), "/srv/chosen");
}

TEST(StorageLocation, TheFirstStartCreatesTheFoldersAndFiles)
{
    CTempDir home;
    CTestStore t;
    CFixedStorageEnvironment env;
    env.programPath = "/usr/bin/quillnote";
    env.documents = home / "Documents"; // does not exist yet
    env.home = home.Path();
    CStoreServices services;
    services.storage = &env;
    t.db->SetServices(services);
    // With no fixed folder, Load asks the environment given in services, which here resolves to
    // the documents folder plus Quillnote.
    t.db->SetFixedStorageFolder("");
    // Load must create the documents folder too, since it is missing, as the directory checks
    // below show.
    ASSERT_TRUE(t.Load());

    const std::string folder = home / "Documents/Quillnote";
    EXPECT_EQ(t.db->StorageFolder(), folder);
    EXPECT_EQ(t.db->HtmlFolder(), folder + "/html");
    EXPECT_EQ(t.db->BinFolder(), folder + "/html/bin");
    EXPECT_EQ(t.db->DatabasePath(), folder + "/Quillnote.db");
    EXPECT_EQ(t.db->SettingsPath(), folder + "/Quillnote.ini");
    for (const char* sub : {"", "/html", "/html/bin"})
        EXPECT_TRUE(fs::is_directory(folder + sub)) << sub;
    // A new database holds only the UTF-16LE byte order mark.
    EXPECT_EQ(ReadBytes(folder + "/Quillnote.db"), "\xFF\xFE");
    EXPECT_EQ(ReadBytes(folder + "/Quillnote.ini"), ReadBytes(FixturePath("first_start.ini")));
    // No .sav copy of either file is left over from the first start.
    EXPECT_FALSE(fs::exists(folder + "/Quillnote.db.sav"));
    EXPECT_FALSE(fs::exists(folder + "/Quillnote.ini.sav"));
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Quillnote.db", "Quillnote.ini", "html"})) << "nothing else is left";
}

TEST(StorageLocation, AFolderWithSurroundingBlanksOrASlashIsUsedWithoutThem)
{
    CTestStore t;
    // Leading blanks and a trailing slash followed by a blank are dropped, so DatabasePath has no
    // doubled slash.
    t.db->SetFixedStorageFolder("  " + t.dir.Path() + "/ ");
    ASSERT_TRUE(t.Load());
    EXPECT_EQ(t.db->StorageFolder(), t.dir.Path());
    EXPECT_EQ(t.db->DatabasePath(), t.dir / "Quillnote.db");
}

// A relative folder once gave note URLs without their leading path
// ("file://store/html/1.htm", where "store" reads as a host), and named
// another folder once a backup had changed the current directory.
TEST(StorageLocation, ARelativeFolderIsTakenAgainstTheCurrentDirectory)
{
    CTestStore t;
    const fs::path before = fs::current_path();
    const fs::path dir(t.dir.Path());
    // The relative path is given while the current directory is the store's parent, then the
    // directory changes to / before Load; the folder must still be the one named when it was set,
    // with ./ and html/.. resolved.
    fs::current_path(dir.parent_path());
    t.db->SetFixedStorageFolder("./" + dir.filename().string() + "/html/..");
    fs::current_path("/");
    const bool loaded = t.Load();
    // The directory is put back before the assertion, so a failed load does not leave the process
    // in /.
    fs::current_path(before);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(t.db->StorageFolder(), t.dir.Path());
    EXPECT_EQ(t.db->DatabasePath(), t.dir / "Quillnote.db");
    EXPECT_EQ(t.db->NoteUrl("1.htm"), "file://" + t.dir.Path() + "/html/1.htm");
    EXPECT_TRUE(fs::exists(t.dir / "Quillnote.db"));
}

// A folder whose name holds a backslash showed no notes: the backslash went
// into the page's URL as it stood, and the engine reads it as a separator.
TEST(StorageLocation, NoteUrlsKeepEveryCharacterOfTheFolder)
{
    struct Case {
        std::string path;
        std::string url;
    } cases[] = {
        {"/p/bs\\html/1.htm", "file:///p/bs%5Chtml/1.htm"},
        {"/p/a b/#1?.htm", "file:///p/a%20b/%231%3F.htm"},
        {"/p/100%/x.htm", "file:///p/100%25/x.htm"},
        {"/p/\xC3\xA9t\xC3\xA9/x.htm", "file:///p/%C3%A9t%C3%A9/x.htm"},
    };
    // Characters a URL reads as separators or escapes, and each UTF-8 byte, are percent-encoded:
    // backslash as %5C, space %20, # %23, ? %3F, % %25, and é as %C3%A9.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(FileUrlFromPath(c.path), c.url);
        EXPECT_EQ(PathFromFileUrl(c.url), c.path);
        EXPECT_TRUE(IsFileUrlOf(c.url.substr(7), c.path));
    }
}
