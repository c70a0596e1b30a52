// The names synchronising tools give conflict copies, and the look-alikes
// that are left alone.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/FileSystem.h"
#include "store/ConflictCopies.h"
#include "tests/support/TestUtil.h"

namespace {

namespace fs = std::filesystem;

// Every parsed date comes back as YYYY-MM-DD and every time as HH:MM:SS, whatever the tool wrote:
// "20240105-101112" gives "2024-01-05" and "10:11:12", and Nextcloud's "093612" gives "09:36:12".
TEST(ConflictNames, EachToolsPatternIsRead)
{
    // An empty device, date or time means the tool's name carries none. Nextcloud's user name
    // ("anna") is not taken as a device, and OneDrive gives neither a date nor a time.
    const struct {
        const char* name;
        SyncTool tool;
        const char* original;
        const char* device;
        const char* date;
        const char* time;
    } cases[] = {
        {"Quillnote.sync-conflict-20240105-101112-ABCDEFG.db", SyncTool::Syncthing, "Quillnote.db", "ABCDEFG",
         "2024-01-05", "10:11:12"},
        {"alarms.sync-conflict-20231231-235959-Z2Z2Z2Z.db", SyncTool::Syncthing, "alarms.db", "Z2Z2Z2Z",
         "2023-12-31", "23:59:59"},
        {"1500000000.sync-conflict-20240105-101112-ABCDEFG.htm", SyncTool::Syncthing, "1500000000.htm", "ABCDEFG",
         "2024-01-05", "10:11:12"},
        // Before the device was named.
        {"Quillnote.sync-conflict-20240105-101112.ini", SyncTool::Syncthing, "Quillnote.ini", "", "2024-01-05",
         "10:11:12"},
        {"Quillnote (conflicted copy 2024-01-05 093612).db", SyncTool::Nextcloud, "Quillnote.db", "", "2024-01-05",
         "09:36:12"},
        {"Quillnote (conflicted copy anna 2024-01-05 093612).ini", SyncTool::Nextcloud, "Quillnote.ini", "",
         "2024-01-05", "09:36:12"},
        {"1500000000 (conflicted copy 2024-01-05 093612).txt", SyncTool::Nextcloud, "1500000000.txt", "",
         "2024-01-05", "09:36:12"},
        {"Quillnote (DESKTOP-7's conflicted copy 2024-01-05).db", SyncTool::Dropbox, "Quillnote.db", "DESKTOP-7",
         "2024-01-05", ""},
        {"Quillnote (Anna\xE2\x80\x99s Laptop\xE2\x80\x99s conflicted copy 2024-01-05 (1)).ini", SyncTool::Dropbox,
         "Quillnote.ini", "Anna\xE2\x80\x99s Laptop", "2024-01-05", ""},
        {"1500000000 (home's conflicted copy 2024-02-29).htm", SyncTool::Dropbox, "1500000000.htm", "home",
         "2024-02-29", ""},
        {"Quillnote-DESKTOP-AB12CDE.db", SyncTool::OneDrive, "Quillnote.db", "DESKTOP-AB12CDE", "", ""},
        {"1500000000-LAPTOP.htm", SyncTool::OneDrive, "1500000000.htm", "LAPTOP", "", ""},
    };
    // Because ASSERT_TRUE returns from the whole test, the first name that fails to parse leaves
    // the later cases unchecked.
    for (const auto& c : cases) {
        // Puts the name being parsed into every failure message from this iteration.
        SCOPED_TRACE(c.name);
        const std::optional<CConflictName> n = ParseConflictName(c.name);
        ASSERT_TRUE(n.has_value());
        EXPECT_EQ(n->tool, c.tool);
        EXPECT_EQ(n->original, c.original);
        EXPECT_EQ(n->device, c.device);
        EXPECT_EQ(n->date, c.date);
        EXPECT_EQ(n->time, c.time);
    }
}

// Each rejected name differs from a real pattern in one part: a short date, a lowercase device id,
// an extra extension, a missing or four-digit Nextcloud time, other words around "copy", a
// spelled-out date, or a OneDrive suffix that is lowercase, numeric, empty or too long, or an
// empty stem.
TEST(ConflictNames, LookAlikesAreNotConflictCopies)
{
    for (const char* name : {
             "Quillnote.db", "Quillnote.db.sav", "alarms.db", "1500000000.htm", "1500000000_picture.jpg",
             "Quillnote.sync-conflict-2024010-101112-ABCDEFG.db",  // a digit short
             "Quillnote.sync-conflict-20240105-101112-abcdefg.db", // not a device id
             "Quillnote.sync-conflict-20240105-101112-ABCDEFG.db.bak",
             "Quillnote (conflicted copy 2024-01-05).db",          // no time
             "Quillnote (conflicted copy 2024-01-05 0936).db",
             "Quillnote (my conflicted copy 2024-01-05 093612).db",
             "Quillnote (Anna's copy 2024-01-05).db",
             "Quillnote (Anna's conflicted copy 5 Jan 2024).db",
             "Quillnote-old.db",     // a copy the user made: not a computer's name
             "Quillnote-backup.db", "Quillnote-2.db", "1500000000-2.htm", "Quillnote-.db",
             "Quillnote-THIS-NAME-IS-FAR-TOO-LONG.db", "-HOST.db", ".sync-conflict-20240105-101112-ABCDEFG.db",
         })
        EXPECT_FALSE(ParseConflictName(name).has_value()) << name;
}

// Only conflict copies of the store's database, its settings, the alarms file named by the caller
// and its numbered pages and their text files are found. Pictures, files in the bin folder,
// database names under html and non-numeric pages are not.
TEST(ConflictNames, OnlyTheStoresOwnFilesAreFoundAndOnlyRegularFiles)
{
    CTempDir dir;
    // The bin folder must exist before one of the cases can be written inside it.
    fs::create_directories(dir / "html/bin");
    // OneDrive's "-NAME" suffix counts only when the original sits beside it, so the originals are
    // written first; "html/1500000002-LAPTOP.htm" has none.
    for (const char* name : {"Quillnote.db", "Quillnote.ini", "alarms.db", "html/1500000000.htm"})
        WriteBytes(dir / name, "original");
    const struct {
        const char* name;
        bool found;
    } cases[] = {
        {"Quillnote.sync-conflict-20240105-101112-ABCDEFG.db", true},
        {"Quillnote (conflicted copy 2024-01-05 093612).ini", true},
        {"alarms (HOME's conflicted copy 2024-01-05).db", true},
        {"html/1500000000-LAPTOP.htm", true},
        {"html/1500000001 (conflicted copy 2024-01-05 093612).txt", true},
        // Files of the store's folder that are not the store's.
        {"notes.sync-conflict-20240105-101112-ABCDEFG.db", false},
        {"Quillnote.sync-conflict-20240105-101112-ABCDEFG.txt", false},
        {"html/1500000000.sync-conflict-20240105-101112-ABCDEFG.jpg", false},
        {"html/bin/1500000000_a.sync-conflict-20240105-101112-ABCDEFG.jpg", false},
        {"html/Quillnote.sync-conflict-20240105-101112-ABCDEFG.db", false},
        {"html/draft.sync-conflict-20240105-101112-ABCDEFG.htm", false},
        // OneDrive's pattern without the original beside it.
        {"html/1500000002-LAPTOP.htm", false},
        {"Quillnote-LAPTOP.db.sav", false},
    };
    // Both the wanted and the unwanted names exist, so the search has to pass over the unwanted
    // ones rather than simply miss them.
    for (const auto& c : cases)
        WriteBytes(dir / c.name, "copy");
    // A folder and a link under a conflict copy's name are not copies.
    fs::create_directory(dir / "Quillnote.sync-conflict-20240105-101113-ABCDEFG.db");
    // The link points at a real regular file, so a search that followed links would see a file
    // under a conflict copy's name.
    fs::create_symlink(dir / "Quillnote.db", dir / "Quillnote.sync-conflict-20240105-101114-ABCDEFG.db");

    // The alarms file's name is given here, and "alarms (HOME's conflicted copy ...).db" is
    // matched against it.
    const std::vector<CConflictCopy> found = FindConflictCopies(DefaultFileSystem(), dir.Path(), "alarms.db");
    for (const auto& c : cases) {
        const std::string path = dir / c.name;
        // Paths are compared as exact strings, so the search must build them the same way as dir /
        // name.
        const bool listed = std::any_of(found.begin(), found.end(), [&](const CConflictCopy& f) { return f.path == path; });
        EXPECT_EQ(listed, c.found) << c.name;
        if (c.found) {
            // The single-path check has to agree with the folder search for every copy the search
            // lists.
            EXPECT_TRUE(IsConflictCopyPath(dir.Path(), "alarms.db", path)) << c.name;
        }
    }
    // Five is the count of cases marked true; the folder and the link add nothing.
    EXPECT_EQ(found.size(), 5u);
    for (const CConflictCopy& f : found) {
        // Page kinds take their NoteId from the numeric stem, for example 1500000000 for
        // html/1500000000-LAPTOP.htm.
        if (f.kind == ConflictKind::Page || f.kind == ConflictKind::PageText) {
            EXPECT_NE(f.noteId, 0) << f.path;
        }
    }
    // Oldest first, by what their names say.
    for (size_t i = 1; i < found.size(); ++i)
        EXPECT_LE(found[i - 1].When().substr(0, 10), found[i].When().substr(0, 10));
}

} // namespace
