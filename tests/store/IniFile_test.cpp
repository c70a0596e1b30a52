// The settings file class: the behaviour of the Windows profile functions.
#include <gtest/gtest.h>

#include "platform/IniFile.h"
#include "platform/TextCodec.h"
#include "tests/store/StoreTestKit.h"

// Reads of a missing file give nullopt or the default and create nothing. The first write makes
// the file as UTF-16 with CRLF lines, sections and keys in the order first written.
TEST(IniFile, WritingCreatesFileSectionAndKey)
{
    CTempDir dir;
    CIniFile ini(dir / "a.ini", DefaultFileSystem());
    EXPECT_EQ(ini.GetString("s", "k"), std::nullopt);
    EXPECT_EQ(ini.GetInt("s", "k", -1), -1);
    EXPECT_FALSE(DefaultFileSystem().Exists(dir / "a.ini")) << "reading creates nothing";

    ASSERT_TRUE(ini.WriteString("s", "k", "v"));
    // 4294967295, the largest uint32_t, is written in full as an unsigned decimal.
    ASSERT_TRUE(ini.WriteUInt("s", "n", 4294967295u));
    // An empty value is kept as "x=" and reads back as an empty string, not nullopt.
    ASSERT_TRUE(ini.WriteString("other", "x", ""));
    EXPECT_EQ(ReadBytes(dir / "a.ini"), Utf16Bytes("[s]\r\nk=v\r\nn=4294967295\r\n[other]\r\nx=\r\n"));
    EXPECT_EQ(ini.GetString("other", "x"), "");
}

TEST(IniFile, NamesCompareWithoutRegardToCase)
{
    CTempDir dir;
    WriteBytes(dir / "a.ini", "[Options]\r\nFont_Name=Arial\r\n");
    CIniFile ini(dir / "a.ini", DefaultFileSystem());
    EXPECT_EQ(ini.GetString("OPTIONS", "font_name"), "Arial");
    // The write finds the key by the case-insensitive match and rewrites only its value.
    ASSERT_TRUE(ini.WriteString("options", "FONT_NAME", "Tahoma"));
    // The key is changed where it stands, keeping its spelling.
    EXPECT_EQ(ReadBytes(dir / "a.ini"), Utf16Bytes("[Options]\r\nFont_Name=Tahoma\r\n"));
}

// DeleteKey removes only the first matching line and keeps comments. It returns true even when the
// key or the section is absent.
TEST(IniFile, ANullValueDeletesTheKey)
{
    CTempDir dir;
    WriteBytes(dir / "a.ini", "[s]\r\n;kept comment\r\na=1\r\nb=2\r\na=3\r\n");
    CIniFile ini(dir / "a.ini", DefaultFileSystem());
    EXPECT_EQ(ini.GetString("s", "a"), "1") << "the first of two equal keys counts";
    ASSERT_TRUE(ini.DeleteKey("s", "b"));
    ASSERT_TRUE(ini.DeleteKey("s", "missing"));
    ASSERT_TRUE(ini.DeleteKey("no such section", "a"));
    EXPECT_EQ(ini.GetString("s", "b"), std::nullopt);
    EXPECT_EQ(ReadBytes(dir / "a.ini"), Utf16Bytes("[s]\r\n;kept comment\r\na=1\r\na=3\r\n"));
    ASSERT_TRUE(ini.DeleteKey("s", "a"));
    EXPECT_EQ(ini.GetString("s", "a"), "3") << "the later duplicate shows once the first is gone";
}

// Each line is written alone under [s]. GetString trims spaces and one pair of surrounding quotes.
// GetInt takes a leading signed decimal, or 0 when there is none; 4294967295 wraps to -1, while
// 4294967296 gives 0. A commented or key-less line is no key, so the default 99 comes back.
TEST(IniFile, ReadsValuesAsTheProfileFunctionsDo)
{
    struct Case {
        const char* line;
        std::optional<std::string> text;
        int32_t number;
    } cases[] = {
        {"k=  spaced  ", "spaced", 0},
        {"k=\"quoted\"", "quoted", 0},
        {"k='single'", "single", 0},
        {"k=12abc", "12abc", 12},
        {"k= -3", "-3", -3},
        {"k=+7", "+7", 7},
        {"k=abc", "abc", 0},
        {"k=", "", 0},
        {"k=4294967295", "4294967295", -1},
        {"k=-1", "-1", -1},
        {"k=4294967296", "4294967296", 0},
        {";k=commented", std::nullopt, 99},
        {"nothing here", std::nullopt, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CTempDir dir;
        WriteBytes(dir / "a.ini", std::string("[s]\r\n") + c.line + "\r\n");
        CIniFile ini(dir / "a.ini", DefaultFileSystem());
        EXPECT_EQ(ini.GetString("s", "k"), c.text);
        EXPECT_EQ(ini.GetInt("s", "k", 99), c.number);
    }
}

// Each change is made behind the CIniFile's back, and the next GetString must see it. The rename
// case uses the same byte length as the previous content.
TEST(IniFile, EveryReadSeesTheFileAsItIsNow)
{
    CTempDir dir;
    const std::string path = dir / "a.ini";
    CIniFile ini(path, DefaultFileSystem());
    ASSERT_TRUE(ini.WriteString("s", "k", "mine"));
    struct Change {
        const char* what;
        std::string bytes;
        bool replace; // a new file renamed over the old one, or the old one rewritten
        std::optional<std::string> expected;
    } changes[] = {
        {"rewritten in place", "[s]\r\nk=theirs\r\n", false, "theirs"},
        {"replaced by rename, same size", "[s]\r\nk=THEIRS\r\n", true, "THEIRS"},
        {"emptied", "", false, std::nullopt},
        {"removed", "", true, std::nullopt},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        // The removed case is chosen by its label; its bytes are unused.
        if (std::string(c.what) == "removed") {
            ASSERT_TRUE(DefaultFileSystem().RemoveFile(path));
        } else if (c.replace) {
            WriteBytes(dir / "new", c.bytes);
            ASSERT_EQ(std::rename((dir / "new").c_str(), path.c_str()), 0);
        } else {
            WriteBytes(path, c.bytes);
        }
        EXPECT_EQ(ini.GetString("s", "k"), c.expected);
    }
    // A write after an outside change keeps what the outside wrote.
    WriteBytes(path, "[s]\r\nother=1\r\n");
    ASSERT_TRUE(ini.WriteString("s", "k", "again"));
    EXPECT_EQ(ReadBytes(path), Utf16Bytes("[s]\r\nother=1\r\nk=again\r\n"));
}

// Inside a CIniBatch the 50 writes only change what reads see. Nothing reaches disk until Commit,
// which writes the file exactly once.
TEST(IniFile, ABatchWritesTheFileOnce)
{
    CTempDir dir;
    CFaultyFileSystem fs;
    const std::string path = dir / "a.ini";
    CIniFile ini(path, fs);
    {
        CIniBatch batch(ini);
        for (uint32_t i = 0; i < 50; ++i)
            ini.WriteUInt("s", "k" + std::to_string(i), i);
        EXPECT_EQ(ini.GetInt("s", "k7", -1), 7) << "reads inside the batch see its writes";
        EXPECT_EQ(fs.WritesTo(path), 0);
        EXPECT_TRUE(batch.Commit());
    }
    EXPECT_EQ(fs.WritesTo(path), 1);
    // Writing a value the key already holds rewrites nothing.
    ASSERT_TRUE(ini.WriteUInt("s", "k7", 7));
    EXPECT_EQ(fs.WritesTo(path), 1);
}

TEST(IniFile, AFailedWriteLeavesTheFileAsItWas)
{
    CTempDir dir;
    CFaultyFileSystem fs;
    const std::string path = dir / "a.ini";
    WriteBytes(path, "[s]\r\nk=old\r\n");
    CIniFile ini(path, fs);
    // failFrom = 1 makes the first write and every later one fail.
    fs.failFrom = 1;
    EXPECT_FALSE(ini.WriteString("s", "k", "new"));
    EXPECT_EQ(ReadBytes(path), "[s]\r\nk=old\r\n");
    EXPECT_EQ(ini.GetString("s", "k"), "old") << "what is read is what the file holds";
    {
        CIniBatch batch(ini);
        // The batched value is also lost when Commit fails, so the bytes stay old.
        ini.WriteString("s", "k", "batched");
        EXPECT_FALSE(batch.Commit());
    }
    EXPECT_EQ(ReadBytes(path), "[s]\r\nk=old\r\n");
}

// The same value comes in five encodings, and each must read as "Café€". After one write the file
// is UTF-16LE with its mark and CRLF lines, k kept and j appended. A second CIniFile reads both
// back.
TEST(IniFile, ReadsEachEncodingAndWritesUtf16)
{
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"UTF-16LE with its mark", "\xFF\xFE" + Units16({'[', 's', ']', '\r', '\n', 'k', '=', 'C', 'a', 'f', 0xE9, 0x20AC})},
        {"UTF-8", "[s]\r\nk=Caf\xC3\xA9\xE2\x82\xAC"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF[s]\r\nk=Caf\xC3\xA9\xE2\x82\xAC"},
        {"Windows-1252", "[s]\r\nk=Caf\xE9\x80"},
        {"LF line ends", "[s]\nk=Caf\xC3\xA9\xE2\x82\xAC\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CTempDir dir;
        WriteBytes(dir / "a.ini", c.bytes);
        CIniFile ini(dir / "a.ini", DefaultFileSystem());
        EXPECT_EQ(ini.GetString("s", "k"), "Café€");
        ASSERT_TRUE(ini.WriteString("s", "j", "日本"));
        EXPECT_EQ(ReadBytes(dir / "a.ini"),
                  "\xFF\xFE" + Units16({'[', 's', ']', '\r', '\n', 'k', '=', 'C', 'a', 'f', 0xE9, 0x20AC, '\r', '\n',
                                        'j', '=', 0x65E5, 0x672C, '\r', '\n'}));
        CIniFile again(dir / "a.ini", DefaultFileSystem());
        EXPECT_EQ(again.GetString("s", "k"), "Café€");
        EXPECT_EQ(again.GetString("s", "j"), "日本");
    }
}

// New keys go after the last key line of [s], past "; note", and before the two blank lines that
// close it. "a" changes in place, and "c", added then deleted, leaves no trace.
TEST(IniFile, NewKeysGoBeforeTheBlankLinesThatEndASection)
{
    CTempDir dir;
    WriteBytes(dir / "a.ini", "[s]\r\na=1\r\nb=2\r\n; note\r\nd=4\r\n\r\n\r\n[t]\r\nx=1\r\n");
    CIniFile ini(dir / "a.ini", DefaultFileSystem());
    {
        CIniBatch batch(ini);
        ini.DeleteKey("s", "b");
        ini.DeleteKey("s", "d");
        ini.WriteString("s", "c", "3");
        ini.WriteString("s", "e", "5");
        ini.WriteString("s", "a", "one");
        ini.DeleteKey("s", "c");
        ini.WriteString("s", "f", "6");
    }
    EXPECT_EQ(ReadBytes(dir / "a.ini"), Utf16Bytes("[s]\r\na=one\r\n; note\r\ne=5\r\nf=6\r\n\r\n\r\n[t]\r\nx=1\r\n"));
    // KeysOf lists a section's keys in file order, comments excluded.
    EXPECT_EQ(ini.KeysOf("s"), (std::vector<std::string>{"a", "e", "f"}));
    EXPECT_EQ(ini.GetString("s", "e"), "5");
    EXPECT_EQ(ini.GetString("t", "x"), "1");
}

// A read failure yields nullopt, sets Unreadable with the reason, and refuses plain and batched
// writes without a single file write. Once readable, the next read clears the flag and writes edit
// the file in place.
TEST(IniFile, AFileThatCannotBeReadIsNeitherReadNorWrittenOver)
{
    CTempDir dir;
    CFaultyFileSystem fs;
    const std::string path = dir / "a.ini";
    WriteBytes(path, "[s]\r\nk=old\r\nother=kept\r\n");
    fs.unreadableFile = path;
    CIniFile ini(path, fs);
    EXPECT_EQ(ini.GetString("s", "k"), std::nullopt);
    EXPECT_TRUE(ini.Unreadable());
    EXPECT_EQ(ini.ReadError(), CFaultyFileSystem::kInjected);
    EXPECT_FALSE(ini.WriteString("s", "k", "new"));
    {
        CIniBatch batch(ini);
        ini.WriteString("s", "k", "batched");
        EXPECT_FALSE(batch.Commit());
    }
    EXPECT_EQ(fs.WritesTo(path), 0);
    EXPECT_EQ(ReadBytes(path), "[s]\r\nk=old\r\nother=kept\r\n");

    // Once it can be read, it is read again and changed where it stands.
    fs.unreadableFile.clear();
    EXPECT_EQ(ini.GetString("s", "k"), "old");
    EXPECT_FALSE(ini.Unreadable());
    ASSERT_TRUE(ini.WriteString("s", "k", "new"));
    EXPECT_EQ(ReadBytes(path), Utf16Bytes("[s]\r\nk=new\r\nother=kept\r\n"));

    // Neither a missing file nor a folder in its place holds anything to keep.
    for (const char* name : {"missing.ini", "folder.ini"}) {
        SCOPED_TRACE(name);
        if (std::string_view(name) == "folder.ini") {
            ASSERT_TRUE(fs.CreateFolder(dir / name));
        }
        CIniFile other(dir / name, fs);
        EXPECT_EQ(other.GetString("s", "k"), std::nullopt);
        EXPECT_FALSE(other.Unreadable());
    }
}
