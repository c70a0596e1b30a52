// The settings file: defaults and their write-back, tags, tabs, the write order.
#include <gtest/gtest.h>

#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "tests/store/StoreTestKit.h"

namespace {

// Runs ReadSettings over a settings file holding `ascii` (written as UTF-16LE).
void ReadSettingsFrom(CTestStore& t, std::string_view ascii)
{
    // The file is stored as UTF-16LE, the encoding the store itself writes, so the first read sees
    // the same encoding as any later read of its own write-back.
    WriteBytes(t.IniPath(), Utf16Bytes(ascii));
    // ReadSettings works on the folder given by UseFolder, and reading may add missing keys to the
    // file, so callers that look at the file afterwards see that write-back.
    t.db->UseFolder(t.dir.Path());
    ASSERT_TRUE(t.db->ReadSettings());
}

// A separate CIniFile reads the file from disk, so the result is what was written, not what the
// store holds in memory; an absent key gives no value.
std::optional<std::string> FileValue(CTestStore& t, const char* section, const char* key)
{
    CIniFile ini(t.IniPath(), DefaultFileSystem());
    return ini.GetString(section, key);
}

} // namespace

TEST(SettingsFile, FirstStartWritesEveryKeyWithItsDefaultInReadOrder)
{
    CTestStore t;
    ASSERT_TRUE(t.Load());
    // A byte-for-byte comparison with the fixture checks the values, the key order and the
    // encoding at once.
    EXPECT_EQ(ReadBytes(t.IniPath()), ReadBytes(FixturePath("first_start.ini")));
    const CSettings& s = t.db->Settings();
    EXPECT_EQ(s.Width(), 1080);
    EXPECT_EQ(s.Height(), 600);
    EXPECT_EQ(s.FontName(), "Verdana");
    EXPECT_EQ(s.BackgroundColor(), 13434879u);
    EXPECT_EQ(s.SidebarWidth(), 260);
    // With no tags read, the next tag identifier starts at 1.
    EXPECT_EQ(t.db->Tags().NextId(), 1);
    EXPECT_TRUE(t.db->Tags().empty());
    EXPECT_TRUE(t.db->Tabs().empty());
    // A second start finds every key and writes nothing.
    int writes = t.fs.WritesTo(t.IniPath());
    // Reopen gives a fresh store over the same folder; the write count taken before it must not
    // grow.
    ASSERT_TRUE(t.Reopen().Load());
    EXPECT_EQ(t.fs.WritesTo(t.IniPath()), writes);
}

TEST(SettingsFile, MissingAndMinusOneValuesTakeTheirDefaultsAndAreWrittenBack)
{
    // Each case names the file's text, the screen width seen while reading, and the key whose
    // value in the file is checked afterwards.
    struct Case {
        const char* what;
        const char* file;
        int screenWidth;
        const char* section;
        const char* key;
        std::string inFile; // the value the file holds afterwards
    } cases[] = {
        {"-1 is the sign of a missing value", "[startup]\r\npos_x=-1\r\n", 1280, "startup", "pos_x", "100"},
        {"so is its unsigned form", "[startup]\r\npos_x=4294967295\r\n", 1280, "startup", "pos_x", "100"},
        {"a missing width is computed from the screen", "", 1920, "startup", "width", "1720"},
        {"a present width is kept", "[startup]\r\nwidth=333\r\n", 1920, "startup", "width", "333"},
        {"an empty font name is replaced", "[options]\r\nfont_name=\r\n", 1280, "options", "font_name", "Verdana"},
        {"an empty mail server stays empty", "[options]\r\nSMTP_server=\r\n", 1280, "options", "SMTP_server", ""},
        {"text in a number reads as 0", "[options]\r\nfont_size=big\r\n", 1280, "options", "font_size", "big"},
        {"a colour of -1 is the default colour", "[options]\r\nfont_color=-1\r\n", 1280, "options", "font_color", "0"},
    };
    // Every case gets its own store and folder, so no case sees another's write-back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestStore t;
        // The screen is set before reading because a missing width is derived from it: a 1920-wide
        // screen gives 1720 here, while a width already in the file is kept.
        t.screen = CFixedScreenMetrics(c.screenWidth, 800);
        ReadSettingsFrom(t, c.file);
        // The file shows which values are replaced: -1 and 4294967295 become 100, an empty font
        // name becomes Verdana and a -1 colour becomes 0, while an empty mail server and the text
        // big stay as they are, although big reads as 0.
        EXPECT_EQ(FileValue(t, c.section, c.key), c.inFile);
    }
    CTestStore t;
    // One file holding the three odd values checks what the settings hold in memory, as opposed to
    // what is in the file.
    ReadSettingsFrom(t, "[options]\r\nfont_size=big\r\nfont_color=-1\r\n[startup]\r\npos_x=-1\r\n");
    EXPECT_EQ(t.db->Settings().FontSize(), 0);
    EXPECT_EQ(t.db->Settings().FontColor(), 0u);
    EXPECT_EQ(t.db->Settings().PosX(), 100);
}

TEST(SettingsFile, ReadsTags)
{
    struct Case {
        const char* what;
        const char* section;
        std::vector<std::pair<std::string, int32_t>> tags;
        // One above the largest identifier read, or 1 when no tag is read; in the comma case the
        // name a gets identifier 0, so the next one is 1.
        int32_t nextTagId;
    } cases[] = {
        {"identifiers beyond the count", "tag_count=2\r\ntag_000=Home,3\r\ntag_001=Work,12\r\n",
         {{"Home", 3}, {"Work", 12}}, 13},
        {"the largest identifier, wherever it stands", "tag_count=2\r\ntag_000=Work,12\r\ntag_001=Home,3\r\n",
         {{"Work", 12}, {"Home", 3}}, 13},
        {"entries without a comma or missing are skipped",
         "tag_count=4\r\ntag_000=NoComma\r\ntag_002=Ok,2\r\ntag_003=Spaced name,5\r\n",
         {{"Ok", 2}, {"Spaced name", 5}}, 6},
        {"a name is cut at its first comma", "tag_count=1\r\ntag_000=a,b,7\r\n", {{"a", 0}}, 1},
        {"entries past the count are not read", "tag_count=1\r\ntag_000=One,1\r\ntag_001=Two,2\r\n", {{"One", 1}}, 2},
        {"no tags at all", "", {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestStore t;
        // Each case supplies only the body of the tags section.
        ReadSettingsFrom(t, std::string("[tags]\r\n") + c.section);
        std::vector<std::pair<std::string, int32_t>> got;
        // The tags are collected in their stored order, so the comparison checks order as well as
        // content.
        for (const CTagRecord& tag : t.db->Tags())
            got.emplace_back(tag.m_name, tag.m_id);
        EXPECT_EQ(got, c.tags);
        EXPECT_EQ(t.db->Tags().NextId(), c.nextTagId);
    }
}

TEST(SettingsFile, AMissingTagCountIsWrittenAsTagCount)
{
    CTestStore t;
    // Without tag_count no tag is read, so the orphaned tag_000 is ignored but left in the file.
    ReadSettingsFrom(t, "[tags]\r\ntag_000=Orphan,4\r\n");
    EXPECT_TRUE(t.db->Tags().empty());
    CIniFile ini(t.IniPath(), DefaultFileSystem());
    // The count is appended after the existing key and spelled Tag_count, yet GetInt finds it
    // under tag_count, so key lookup ignores case.
    EXPECT_EQ(ini.KeysOf("tags"), (std::vector<std::string>{"tag_000", "Tag_count"}));
    EXPECT_EQ(ini.GetInt("tags", "tag_count", -1), 0);
}

TEST(SettingsFile, RewritingTagsLeavesNoStaleEntries)
{
    CTestStore t;
    ReadSettingsFrom(t, "[tags]\r\ntag_count=3\r\ntag_000=A,1\r\ntag_001=B,2\r\ntag_002=C,40\r\n");
    ASSERT_EQ(t.db->Tags().size(), 3u);
    // Take removes the tag with identifier 40, the last of the three, which the written count of 2
    // confirms.
    ASSERT_NE(t.db->Tags().Take(40), nullptr);
    ASSERT_TRUE(t.db->WriteTags());
    CIniFile ini(t.IniPath(), DefaultFileSystem());
    // WriteTags writes the count first and renumbers from tag_000; the old tag_002 must be gone
    // rather than left behind the new entries.
    EXPECT_EQ(ini.KeysOf("tags"), (std::vector<std::string>{"tag_count", "tag_000", "tag_001"}));
    // Each entry is the name, a comma and the identifier.
    EXPECT_EQ(ini.GetString("tags", "tag_001"), "B,2");
    EXPECT_EQ(ini.GetInt("tags", "tag_count", -1), 2);
}

TEST(SettingsFile, ReadsTabEntriesAndUpgradesTheOldForm)
{
    // Each case gives one tab_000 entry, the tab it should read as, and whether reading rewrites
    // the entry.
    struct Case {
        const char* what;
        const char* entry;
        std::string name;
        NoteId current;
        int32_t sort;
        TagSlots tags;
        bool rewritten;
        const char* inFile; // tab_000 afterwards
    } cases[] = {
        {"the full form", "Work,C1214567890,S3,4,9", "Work", 1214567890, 3, {4, 9, 0, 0, 0}, false,
         "Work,C1214567890,S3,4,9"},
        {"the old form", "Work,4,9", "Work", 0, 0, {4, 9, 0, 0, 0}, true, "Work,C0,S0,4,9"},
        {"tokens in any order, empty ones skipped", "Mixed,,4,S2,,C-7,9", "Mixed", -7, 2, {4, 9, 0, 0, 0}, false,
         "Mixed,,4,S2,,C-7,9"},
        {"more than five tags", "Many,C1,S1,1,2,3,4,5,6,7", "Many", 1, 1, {1, 2, 3, 4, 5}, false,
         "Many,C1,S1,1,2,3,4,5,6,7"},
        {"empty slots are not written", "Gap,C5,S6,0,5", "Gap", 5, 6, {0, 5, 0, 0, 0}, false, "Gap,C5,S6,0,5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTestStore t;
        // All other keys of the tabs section are present, so any change to tab_000 comes from
        // reading the entry itself.
        WriteBytes(t.IniPath(), Utf16Bytes(std::string("[tabs]\r\ntab_count=1\r\ntab_current=0\r\n"
                                                        "default_tab_current_note=0\r\ndefault_tab_sort=0\r\n"
                                                        "search_tab_sort=0\r\ntab_000=") +
                                            c.entry + "\r\n"));
        t.db->UseFolder(t.dir.Path());
        ASSERT_TRUE(t.db->ReadSettings());
        ASSERT_EQ(t.db->Tabs().size(), 1u);
        const CTabRecord& tab = t.db->Tabs()[0];
        EXPECT_EQ(tab.m_name, c.name);
        EXPECT_EQ(tab.m_currentNoteId, c.current);
        EXPECT_EQ(tab.m_sortOrder, c.sort);
        // A C token sets the current note, an S token the sort order, and bare numbers fill the
        // five tag slots in order; extra tag numbers are dropped in memory while the file keeps
        // them, and the old form with neither token is rewritten with C0 and S0 before its tags.
        EXPECT_EQ(tab.m_tagIds, c.tags);
        EXPECT_EQ(FileValue(t, "tabs", "tab_000"), c.inFile);
        // The defaults of the other sections are written either way; the tab entry only when upgraded.
        EXPECT_EQ(FileValue(t, "tabs", "tab_000") != std::string(c.entry), c.rewritten);
    }
    // A tab whose slots hold 0, 5, 0, 0, 0 is written without its empty slots.
    CTestStore t;
    t.db->UseFolder(t.dir.Path());
    // Add takes the name and the five slots; the current note and sort order are set afterwards
    // through the tab list.
    const CTabRecord& tab = t.db->Tabs().Add("Name", {0, 5, 0, 0, 0});
    t.db->Tabs().SetCurrentNote(tab, 1214567890);
    t.db->Tabs().SetSortOrder(tab, 4);
    ASSERT_TRUE(t.db->WriteTabs());
    // The written order is the name, C with the current note, S with the sort order, then the
    // nonzero slots.
    EXPECT_EQ(FileValue(t, "tabs", "tab_000"), "Name,C1214567890,S4,5");
}

TEST(SettingsFile, TheOldTabFormIsRewrittenInTheCurrentFormOnLoad)
{
    CTestStore t;
    // The fixture's tab entry is in the old form, so Load rewrites it.
    t.UseFixture("settings_old_tabs");
    ASSERT_TRUE(t.Load());
    ASSERT_EQ(t.db->Tabs().size(), 1u);
    EXPECT_EQ(t.db->Tabs()[0].m_tagIds, (TagSlots{4, 9, 0, 0, 0}));
    CIniFile ini(t.IniPath(), DefaultFileSystem());
    EXPECT_EQ(ini.GetString("tabs", "tab_000"), "Work,C0,S0,4,9");
    // The entry is deleted and written again, so it moves behind the keys added meanwhile.
    EXPECT_EQ(ini.KeysOf("tabs"), (std::vector<std::string>{"tab_count", "tab_current", "default_tab_current_note",
                                                            "default_tab_sort", "search_tab_sort", "tab_000"}));
}

TEST(SettingsFile, RemovingTabsLeavesNoStaleEntries)
{
    CTestStore t;
    // The basic fixture has two tabs; removing the first leaves the Home tab, which is renumbered
    // to tab_000.
    t.UseFixture("basic");
    ASSERT_TRUE(t.Load());
    ASSERT_EQ(t.db->Tabs().size(), 2u);
    t.db->Tabs().Remove(t.db->Tabs()[0]);
    ASSERT_TRUE(t.db->WriteTabs());
    CIniFile ini(t.IniPath(), DefaultFileSystem());
    EXPECT_EQ(ini.GetInt("tabs", "tab_count", -1), 1);
    EXPECT_EQ(ini.GetString("tabs", "tab_000"), "Home,C0,S1,3");
    // The second tab's entry is deleted rather than left past the new count.
    EXPECT_EQ(ini.GetString("tabs", "tab_001"), std::nullopt);

    // The selected tab goes with the tabs, and the next start selects it again.
    t.db->Tabs().SetCurrent(2);
    ASSERT_TRUE(t.db->WriteTabs());
    // The ini object made before this write still reports 2, so its lookups see the rewritten
    // file.
    EXPECT_EQ(ini.GetInt("tabs", "tab_current", -1), 2);
    ASSERT_TRUE(t.Reopen().Load());
    // The index read on the next start is the one that was written.
    EXPECT_EQ(t.db->Tabs().Current(), 2);
}

TEST(SettingsFile, WriteSettingsWritesItsKeysInItsOwnOrder)
{
    CTestStore t;
    // Only three values are changed, yet WriteSettings writes every key of both sections.
    t.db->UseFolder(t.dir.Path());
    t.db->Settings().SetFontName("Tahoma");
    t.db->Settings().SetPosX(7);
    t.db->Settings().SetFontColor(0xFFFFFFFFu);
    ASSERT_TRUE(t.db->WriteSettings());
    CIniFile ini(t.IniPath(), DefaultFileSystem());
    // Key order comes from WriteSettings, not from the order the values were set in, so pos_x
    // leads the startup section.
    EXPECT_EQ(ini.KeysOf("startup"), (std::vector<std::string>{"pos_x", "pos_y", "width", "height"}));
    EXPECT_EQ(ini.KeysOf("options"),
              (std::vector<std::string>{"font_name", "font_size", "note_height", "note_display_type", "note_link_type",
                                        "note_email_type", "start_minimized", "minimize_on_close", "create_thumbnail",
                                        "thumbnail_width", "use_enter", "show_tip_of_day", "last_tip_id",
                                        "SMTP_server", "SMTP_user", "font_color", "background_color", "sidebar_width",
                                        "color_list_box_title", "color_list_box_background_selection",
                                        "color_list_box_background", "color_calendar_background",
                                        "color_calendar_title_background", "color_note_title_background",
                                        "note_path"}));
    // font_name comes first, so its section is created first.
    EXPECT_EQ(DecodeUtf16File(ReadBytes(t.IniPath())).rfind("[options]\r\nfont_name=Tahoma\r\n", 0), 0u);
    EXPECT_EQ(ini.GetString("startup", "pos_x"), "7");
    // 0xFFFFFFFF is written as its unsigned decimal rather than as -1.
    EXPECT_EQ(ini.GetString("options", "font_color"), "4294967295") << "integers are written unsigned";
    // All keys go out in a single rewrite of the file.
    EXPECT_EQ(t.fs.WritesTo(t.IniPath()), 1) << "one rewrite for the whole set";
}

TEST(SettingsFile, ReadsSettingsFilesMadeElsewhere)
{
    // The same settings stored in UTF-8, in UTF-8 with a byte order mark, and in Windows-1252 must
    // all read alike.
    for (const char* fixture : {"settings_utf8", "settings_utf8_bom", "settings_cp1252"}) {
        SCOPED_TRACE(fixture);
        CTestStore t;
        t.UseFixture(fixture);
        for (int start = 0; start < 2; ++start) { // the second start reads what the first wrote
            ASSERT_TRUE(t.Reopen().Load());
            EXPECT_EQ(t.db->Settings().FontName(), "Café Sans");
            ASSERT_EQ(t.db->Tags().size(), 2u);
            EXPECT_EQ(t.db->Tags()[0].m_name, "Résumé");
            EXPECT_EQ(t.db->Tags()[1].m_name, "€uro");
            // A next identifier of 6 means the largest tag identifier in these files is 5.
            EXPECT_EQ(t.db->Tags().NextId(), 6);
        }
        // After the write-back the file begins with FF FE, the UTF-16LE byte order mark, whatever
        // its first encoding was.
        EXPECT_EQ(ReadBytes(t.IniPath()).substr(0, 2), "\xFF\xFE");
    }
}

TEST(SettingsFile, KeysAndSectionsAreFoundWhateverTheirCase)
{
    CTestStore t;
    // Sections and keys are written in upper, lower and mixed case.
    ReadSettingsFrom(t, "[STARTUP]\r\nPos_X=5\r\n[Options]\r\nFONT_NAME=Arial\r\n"
                        "[TAGS]\r\nTAG_COUNT=1\r\nTAG_000=Home,3\r\n[Tabs]\r\nTAB_COUNT=1\r\nTAB_000=Home,C9,S2,3\r\n");
    EXPECT_EQ(t.db->Settings().PosX(), 5);
    EXPECT_EQ(t.db->Settings().FontName(), "Arial");
    ASSERT_EQ(t.db->Tags().size(), 1u);
    ASSERT_EQ(t.db->Tabs().size(), 1u);
    EXPECT_EQ(t.db->Tabs()[0].m_currentNoteId, 9);
    CIniFile ini(t.IniPath(), DefaultFileSystem());
    // Existing keys keep their spelling when the file is written back.
    EXPECT_EQ(ini.KeysOf("startup").front(), "Pos_X");
    EXPECT_EQ(ini.KeysOf("tags"), (std::vector<std::string>{"TAG_COUNT", "TAG_000"})) << "no second count";
    std::string text = DecodeUtf16File(ReadBytes(t.IniPath()));
    // std::string::find is case-sensitive, so this shows no lowercase startup section was added
    // beside the existing STARTUP one.
    EXPECT_EQ(text.find("[startup]"), std::string::npos) << "no second section";
}

TEST(SettingsFile, TheDefaultTabsCurrentNoteIsA64BitValue)
{
    CTestStore t;
    // 9223372036854775807 is INT64_MAX, so the value must be read as 64 bits without being cut.
    ReadSettingsFrom(t, "[tabs]\r\ndefault_tab_current_note=9223372036854775807\r\n");
    EXPECT_EQ(t.db->Tabs().DefaultTabCurrentNote(), INT64_MAX);
    t.db->Tabs().SetDefaultTabCurrentNote(-1214567890);
    // The negative value is written with its sign, and ReadDefaultTabCurrentNote reads it back
    // into the tab list.
    ASSERT_TRUE(t.db->WriteDefaultTabCurrentNote());
    EXPECT_EQ(FileValue(t, "tabs", "default_tab_current_note"), "-1214567890");
    ASSERT_TRUE(t.db->ReadDefaultTabCurrentNote());
    EXPECT_EQ(t.db->Tabs().DefaultTabCurrentNote(), -1214567890);
}
