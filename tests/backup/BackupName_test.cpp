/*
 * Unit tests of how backup archives are named and placed. MakeBackupStampFormat turns a locale
 * short-date pattern into a strftime format, and BackupArchivePath joins a folder, a prefix and
 * the local-time stamp. DesktopFolder reads user-dirs.dirs under XDG_CONFIG_HOME, and
 * DefaultBackupFolder falls back from the desktop to Documents and then to HOME. The tests write
 * and remove files under HOME and XDG_CONFIG_HOME, and they expect a runner whose locale writes
 * %m/%d/%y and whose TZ is UTC.
 */
#include <gtest/gtest.h>
#include <cstdlib>

#include "backup/BackupName.h"
#include "platform/UserFolders.h"
#include "tests/backup/BackupTestKit.h"

using namespace backup_test;

TEST(BackupName, StampFormatsFromShortDateFormats)
{
    // The slash, dot and dash separators become underscores, and "_%H%M" is appended, so an empty
    // pattern gives only "_%H%M". %D and %F are expanded into their fields. Multibyte characters
    // between the fields are kept unchanged.
    const struct {
        const char* shortDate;
        const char* stamp;
    } cases[] = {
        // Windows short date pictures.
        {"M/d/yyyy", "%m_%d_%Y_%H%M"},
        {"dd.MM.yyyy", "%dd_%mM_%Y_%H%M"},
        {"yyyy-MM-dd", "%Y_%mM_%dd_%H%M"},
        // The C library's D_FMT.
        {"%m/%d/%y", "%m_%d_%y_%H%M"},
        {"%d.%m.%Y", "%d_%m_%Y_%H%M"},
        {"%Y-%m-%d", "%Y_%m_%d_%H%M"},
        {"%D", "%m_%d_%y_%H%M"},
        {"%F", "%Y_%m_%d_%H%M"},
        {"%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5", "%Y\xE5\xB9\xB4%m\xE6\x9C\x88%d\xE6\x97\xA5_%H%M"},
        {"", "_%H%M"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MakeBackupStampFormat(c.shortDate), c.stamp) << c.shortDate;
}

TEST(BackupName, ArchiveNamesCarryTheLocalStamp)
{
    // 14 December 2026, 10:45 UTC; the test runner's locale writes dates as %m/%d/%y.
    EXPECT_EQ(BackupArchivePath("/backups", 1797245100), "/backups/Quillnote_12_14_26_1045.zip");
    ::setenv("TZ", "JST-9", 1); // a POSIX zone string needs no zone database
    ::tzset();
    // JST-9 is nine hours ahead of UTC, so 10:45 becomes 19:45 and the date part stays the same.
    EXPECT_EQ(BackupArchivePath("/backups", 1797245100), "/backups/Quillnote_12_14_26_1945.zip");
    ::setenv("TZ", "UTC", 1);
    ::tzset();
}

TEST(BackupName, TheDefaultFolderIsTheDesktop)
{
    const std::string home = std::getenv("HOME");
    const std::string dirs = std::string(std::getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs";
    // $HOME is expanded and a trailing slash is dropped. A desktop set to HOME itself falls back
    // to HOME/Desktop.
    const struct {
        const char* file; // nullptr: no user-dirs.dirs
        std::string desktop;
    } cases[] = {
        {nullptr, home + "/Desktop"},
        {"XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n", home + "/Schreibtisch"},
        {"# comment\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\nXDG_DESKTOP_DIR=\"/srv/desk/\"\n", "/srv/desk"},
        {"XDG_DESKTOP_DIR=\"$HOME/\"\n", home + "/Desktop"}, // disabled
    };
    for (const auto& c : cases) {
        // Each case starts with no file, so one case's file cannot reach the next.
        fs::remove(dirs);
        if (c.file)
            WriteFile(dirs, c.file);
        EXPECT_EQ(DesktopFolder(), c.desktop) << (c.file ? c.file : "no file");
    }
    fs::remove(dirs);
}

// On an account without a desktop folder the default backup failed with
// "unable to open zip file" and no reason.
TEST(BackupName, TheDefaultFolderFallsBackToDocumentsThenHome)
{
    const std::string home = std::getenv("HOME");
    const std::string dirs = std::string(std::getenv("XDG_CONFIG_HOME")) + "/user-dirs.dirs";
    const struct {
        const char* what;
        const char* file;                  // user-dirs.dirs; nullptr: none
        std::vector<std::string> folders;  // made under HOME
        std::string want;                  // under HOME
    } cases[] = {
        {"a desktop", nullptr, {"Desktop", "Documents"}, "/Desktop"},
        {"no desktop", nullptr, {"Documents"}, "/Documents"},
        {"neither", nullptr, {}, ""},
        {"a desktop that is a file", nullptr, {"Documents"}, "/Documents"},
        {"folders named in user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\nXDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n",
         {"Desktop", "Docs"}, "/Docs"},
        {"a named desktop", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n", {"Bureau"}, "/Bureau"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share HOME, so every folder any case makes is cleared first.
        for (const char* name : {"Desktop", "Documents", "Bureau", "Docs"})
            fs::remove_all(home + "/" + name);
        fs::remove(dirs);
        if (c.file)
            WriteFile(dirs, c.file);
        for (const std::string& folder : c.folders)
            fs::create_directories(home + "/" + folder);
        // A regular file named Desktop does not count as a folder, so Documents is chosen.
        if (std::string(c.what) == "a desktop that is a file")
            WriteFile(home + "/Desktop", "not a folder");
        EXPECT_EQ(DefaultBackupFolder(), home + c.want);
        // This is the same instant as the stamp test, formatted in UTC.
        EXPECT_EQ(DefaultBackupArchivePath(1797245100), home + c.want + "/Quillnote_12_14_26_1045.zip");
    }
    for (const char* name : {"Desktop", "Documents", "Bureau", "Docs"})
        fs::remove_all(home + "/" + name);
    fs::remove(dirs);
}

TEST(BackupName, TheFolderChooserStartsAtTheArchiveFolder)
{
    const struct {
        const char* text;
        // Surrounding blanks are trimmed, and the archive's parent folder is used; a name at the
        // root gives "/". A text with no slash comes back unchanged.
        const char* start;
    } cases[] = {
        {"", "/"},
        {"  /home/u/Desktop/Quillnote_1.zip ", "/home/u/Desktop"},
        {"/Quillnote_1.zip", "/"},
        {"Quillnote_1.zip", "Quillnote_1.zip"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BackupChooserStartFolder(c.text), c.start) << c.text;
}
