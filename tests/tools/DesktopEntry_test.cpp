// A note on the desktop: launchers the desktop's own validator accepts, that
// run what they say and nothing else, copies with their files, and removal.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "tests/support/TestUtil.h"
#include "tools/DesktopEntry.h"

namespace {

struct CDesktopStore {
    CTempDir dir;
    CPosixFileSystem fs;
    std::string desktop = dir / "Desktop";
    std::string html = dir / "html";
    std::string bin = dir / "html/bin";
    CDesktopStore()
    {
        ::mkdir(html.c_str(), 0755);
        ::mkdir(bin.c_str(), 0755);
    }
    std::string Note(int64_t id, const std::string& text)
    {
        const std::string path = html + "/" + std::to_string(id) + ".htm";
        WriteBytes(path, text);
        return path;
    }
    std::vector<std::string> DesktopFiles()
    {
        std::vector<std::string> names;
        (void)fs.ListFolder(desktop, names);
        return names;
    }
};

// What the desktop runs for an Exec= line: its arguments as a shell-free
// unquoting would give them, here through the validator and a real parse.
std::string ExecLine(const std::string& text)
{
    const size_t at = text.find("\nExec=");
    return text.substr(at + 6, text.find('\n', at + 1) - at - 6);
}

TEST(DesktopEntry, ExecArgumentsAreQuotedSoNothingBreaksOrRuns)
{
    struct Case {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/home/u/notes/html/1.htm", R"("/home/u/notes/html/1.htm")"},
        {"/home/u/My Notes/html/1.htm", R"("/home/u/My Notes/html/1.htm")"},
        {"/home/u/100%/html/1.htm", R"("/home/u/100%%/html/1.htm")"},
        {"/x/$(rm -rf ~)/`id`/1.htm", R"("/x/\\$(rm -rf ~)/\\`id\\`/1.htm")"},
        {"/x/a\"b\\c/1.htm", R"("/x/a\\"b\\\\c/1.htm")"},
        {"/x/line\nbreak/1.htm", R"("/x/line\nbreak/1.htm")"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DesktopExecArgument(c.path), c.exec) << c.path;
}

TEST(DesktopEntry, TheValidatorAcceptsLaunchersForAwkwardTitlesAndPaths)
{
    CDesktopStore store;
    // The last ones were read from a database another program wrote: a lone
    // UTF-16 surrogate, a stray byte and terminal controls once gave launchers
    // the validator refused.
    const char* titles[] = {"Shopping", "Caf\xC3\xA9 na\xC3\xAFve", "a/b \"q\" $(x) 100%", "back\\slash", "",
                            "lone \xED\xA0\x80 half", "stray \xFF byte", ("esc \x1b]0;owned\x07 \xC2\x9B" "2J \x7f")};
    for (const char* title : titles) {
        std::string error;
        const std::string note = store.Note(77, "<html></html>");
        ASSERT_TRUE(CreateNoteLauncher(store.fs, store.desktop, title, store.dir / "My 100% $(x)/1.htm", 77, error))
            << error;
        const std::string file = store.desktop + "/" + NoteLauncherName(title);
        const CommandResult r = RunCommand("desktop-file-validate " + ShellQuote(file));
        EXPECT_EQ(r.status, 0) << title << "\n" << r.out << r.err << ReadBytes(file);
        EXPECT_EQ(r.out + r.err, "") << title;
        struct stat st {};
        ASSERT_EQ(::stat(file.c_str(), &st), 0);
        EXPECT_TRUE(st.st_mode & S_IXUSR) << "desktops start only executable launchers";
        (void)::remove(file.c_str());
    }
}

// What the desktop shows as the launcher's name: valid UTF-8 whatever the
// title held, and no control character that could drive a terminal it is
// printed on; line breaks keep their escapes.
TEST(DesktopEntry, TheNameIsValidUtf8WithControlsShownAsEscapes)
{
    struct Case {
        const char* title;
        const char* name;
    } cases[] = {
        {"Caf\xC3\xA9 \xF0\x9F\x98\x80", "Caf\xC3\xA9 \xF0\x9F\x98\x80"},
        {"lone \xED\xA0\x80 high", "lone \xEF\xBF\xBD high"},
        {"lone \xED\xBF\xBF low", "lone \xEF\xBF\xBD low"},
        {"stray \xFF\xFE bytes", "stray \xEF\xBF\xBD\xEF\xBF\xBD bytes"},
        {"cut \xE2\x82", "cut \xEF\xBF\xBD\xEF\xBF\xBD"},
        {"esc \x1b]0;owned\x07", "esc \\\\x1b]0;owned\\\\x07"},
        {"c1 \xC2\x9B" "2J del \x7f", "c1 \\\\x9b2J del \\\\x7f"},
        {"two\nlines\tand\\", "two\\nlines\\tand\\\\"},
    };
    for (const Case& c : cases) {
        const std::string text = NoteLauncherText(c.title, "/s/html/1.htm", 1);
        const size_t at = text.find("\nName=") + 6;
        EXPECT_EQ(text.substr(at, text.find('\n', at) - at), c.name) << c.title;
        EXPECT_TRUE(IsValidUtf8(NoteLauncherName(c.title))) << c.title;
    }
}

TEST(DesktopEntry, TheLauncherOpensTheNoteItNames)
{
    CDesktopStore store;
    std::string error;
    ASSERT_TRUE(CreateNoteLauncher(store.fs, store.desktop, "Trip", "/s/My Notes/html/12.htm", 12, error));
    const std::string text = ReadBytes(store.desktop + "/Trip.desktop");
    EXPECT_EQ(ExecLine(text), "xdg-open \"/s/My Notes/html/12.htm\"");
    EXPECT_NE(text.find("\nName=Trip\n"), std::string::npos);
    // The same title again replaces the launcher.
    ASSERT_TRUE(CreateNoteLauncher(store.fs, store.desktop, "Trip", "/s/html/13.htm", 13, error));
    EXPECT_EQ(store.DesktopFiles(), std::vector<std::string>{"Trip.desktop"});
    EXPECT_EQ(ExecLine(ReadBytes(store.desktop + "/Trip.desktop")), "xdg-open \"/s/html/13.htm\"");
}

TEST(DesktopEntry, ACopyTakesTheNotesOwnFilesOnlyAndABinFolderOnlyWhenNeeded)
{
    CDesktopStore store;
    const std::string plain = store.Note(5, "<html>plain</html>");
    std::string error;
    ASSERT_TRUE(CopyNoteToDesktop(store.fs, store.desktop, "Plain", plain, store.bin, 5, error)) << error;
    EXPECT_EQ(store.DesktopFiles(), std::vector<std::string>{"Plain.htm"});

    const std::string rich = store.Note(6, "<html><a href=\"bin/6_a b.pdf\">x</a></html>");
    WriteBytes(store.bin + "/6_a b.pdf", "pdf");
    WriteBytes(store.bin + "/6_t.jpg", "jpg");
    WriteBytes(store.bin + "/66_other.txt", "not this note's");
    ASSERT_TRUE(CopyNoteToDesktop(store.fs, store.desktop, "Rich", rich, store.bin, 6, error)) << error;
    EXPECT_EQ(ReadBytes(store.desktop + "/Rich.htm"), ReadBytes(rich));
    std::vector<std::string> binNames;
    ASSERT_TRUE(store.fs.ListFolder(store.desktop + "/bin", binNames));
    std::sort(binNames.begin(), binNames.end());
    EXPECT_EQ(binNames, (std::vector<std::string>{"6_a b.pdf", "6_t.jpg"}));
    EXPECT_EQ(ReadBytes(store.desktop + "/bin/6_a b.pdf"), "pdf");
}

TEST(DesktopEntry, RemovalLeavesNothingOfTheNoteAndKeepsTheUsersFiles)
{
    CDesktopStore store;
    const std::string note = store.Note(8, "<html>eight</html>");
    WriteBytes(store.bin + "/8_pic.jpg", "jpg");
    std::string error;
    ASSERT_TRUE(CreateNoteLauncher(store.fs, store.desktop, "Eight", note, 8, error));
    ASSERT_TRUE(CopyNoteToDesktop(store.fs, store.desktop, "Eight", note, store.bin, 8, error));
    // The user's own files, one of them sharing the note's name on another day.
    WriteBytes(store.desktop + "/Mine.txt", "mine");
    WriteBytes(store.desktop + "/Other.desktop", "[Desktop Entry]\nType=Application\nName=O\nExec=true\n");
    EXPECT_TRUE(NoteOnDesktop(store.fs, store.desktop, "Eight", note, 8));
    // The title changed since: the launcher is still found by the note's mark.
    EXPECT_EQ(RemoveNoteFromDesktop(store.fs, store.desktop, "Renamed", note, 8, error), 2) << error;
    EXPECT_EQ(RemoveNoteFromDesktop(store.fs, store.desktop, "Eight", note, 8, error), 1) << error;
    std::vector<std::string> left = store.DesktopFiles();
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Mine.txt", "Other.desktop"}));
    EXPECT_FALSE(NoteOnDesktop(store.fs, store.desktop, "Eight", note, 8));

    // A file of the user's that only shares the copy's name stays.
    WriteBytes(store.desktop + "/Eight.htm", "the user's own page");
    EXPECT_EQ(RemoveNoteFromDesktop(store.fs, store.desktop, "Eight", note, 8, error), 0);
    EXPECT_EQ(ReadBytes(store.desktop + "/Eight.htm"), "the user's own page");
}

} // namespace
