// A writer killed at any moment leaves files that load and hold either the
// old or the new content, never a mixture or a torn file.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/IniFile.h"
#include "tests/store/StoreTestKit.h"

namespace fs = std::filesystem;

namespace {

// One of the two contents the writer alternates between.
struct CStoreState {
    // Starts every note title in this content and names the single tab it adds.
    const char* prefix;
    // Number of records written, deleted ones included: Apply marks each i with i % 17 == 0, so 18
    // of A's 300 and 12 of B's 200 are deleted.
    int notes;
    // Notes get the ids firstId to firstId + notes - 1, so A uses 1000 to 1299 and B uses 5000 to
    // 5199, and the two never share an id.
    NoteId firstId;
    const char* fontName;
    // Name and id pairs added to the tag list; note i gets tags[i % size] in its first slot, and
    // the first pair is also the tab's tag.
    std::vector<std::pair<const char*, int32_t>> tags;
};

// The two contents differ in every field, so their files differ byte for byte, and the test checks
// that before it kills any writer.
const CStoreState kStateA{"Alpha", 300, 1000, "Alpha Sans", {{"One", 1}, {"Two", 2}, {"Three", 3}}};
const CStoreState kStateB{"Beta", 200, 5000, "Beta Serif", {{"Seven", 7}, {"Eight", 8}}};

// Reset comes first so nothing from the previous content stays in memory; the same CStoreState
// then always builds the same records, settings, tags and tab.
void Apply(CNoteDatabase& db, const CStoreState& s)
{
    db.Reset();
    for (int i = 0; i < s.notes; ++i) {
        // The title mixes non-ASCII text with the index, so the database encoder has to write real
        // multi-byte characters and every title is distinct.
        auto note = MakeNote(s.firstId + i, std::string(s.prefix) + " note " + std::to_string(i) + " · 日本");
        note->m_tagIds[0] = s.tags[static_cast<size_t>(i) % s.tags.size()].second;
        note->m_deleted = i % 17 == 0;
        db.AppendNote(std::move(note));
    }
    db.Settings().SetFontName(s.fontName);
    for (const auto& [name, id] : s.tags)
        db.Tags().AddWithId(name, id);
    // The tab takes the content's prefix as its name and the first tag in its first slot, with the
    // other four slots zero.
    db.Tabs().Add(s.prefix, {s.tags[0].second, 0, 0, 0, 0});
}

// Rewrites the database, then the settings with their tags and tabs in one
// go; false when a file could not be written.
[[nodiscard]] bool WriteState(CNoteDatabase& db, const CStoreState& s)
{
    // The database file is written on its own before the batch is opened, so a kill can fall
    // between the two files and leave them holding different contents.
    Apply(db, s);
    const bool database = db.WriteDatabase();
    CIniBatch batch(db.SettingsFile());
    // Gathered by the batch, whose Commit is the one write of the file.
    const bool settings = db.WriteSettings();
    const bool tags = db.WriteTags();
    const bool tabs = db.WriteTabs();
    // Commit comes first in the && chain, but the other four results were already computed above,
    // so every write runs whatever Commit returns.
    return batch.Commit() && database && settings && tags && tabs;
}

// Only fixes the folder; the caller must call Load before the store is used.
std::unique_ptr<CNoteDatabase> OpenStore(const std::string& folder)
{
    auto db = std::make_unique<CNoteDatabase>();
    db->SetFixedStorageFolder(folder);
    return db;
}

// Collects the temporary names the writers leave: a leading dot and a ".tmp" ending. With
// ".Quillnote.db.123.abc.tmp" it matches, "notes.tmp" does not, and size > 4 keeps a bare ".tmp"
// out. Folders with such names count too.
std::vector<std::string> Leftovers(const std::string& folder)
{
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) {
        std::string name = e.path().filename().string();
        // A directory entry's file name is never empty, so front() always has a character to read.
        if (name.front() == '.' && name.size() > 4 && name.substr(name.size() - 4) == ".tmp")
            names.push_back(name);
    }
    return names;
}

} // namespace

TEST(CrashSafety, AKilledWriterLeavesTheOldOrTheNewFiles)
{
    CTempDir dir;
    const std::string db = dir / "Quillnote.db", ini = dir / "Quillnote.ini";
    std::string dbA, iniA, dbB, iniB;
    // Time of one full WriteState, measured on the third write of the block below; it sets how
    // long each round waits before it kills the writer.
    std::chrono::steady_clock::duration writeTime{};
    {
        auto store = OpenStore(dir.Path());
        ASSERT_TRUE(store->Load());
        // A then B are written to capture the bytes of each content. Writing A again then shows
        // the output repeats exactly, which the byte comparisons in the rounds rely on.
        ASSERT_TRUE(WriteState(*store, kStateA));
        dbA = ReadBytes(db), iniA = ReadBytes(ini);
        ASSERT_TRUE(WriteState(*store, kStateB));
        dbB = ReadBytes(db), iniB = ReadBytes(ini);
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(WriteState(*store, kStateA));
        writeTime = std::chrono::steady_clock::now() - started;
        ASSERT_EQ(ReadBytes(db), dbA) << "each state always gives the same bytes";
        ASSERT_EQ(ReadBytes(ini), iniA);
        ASSERT_NE(dbA, dbB);
        ASSERT_NE(iniA, iniB);
    }

    // A fixed seed gives the same sequence of draws on each run, though the range they are drawn
    // from grows or shrinks with the measured writeTime.
    std::mt19937 rng(20240611);
    int sawA = 0, sawB = 0;
    for (int round = 0; round < 50; ++round) {
        SCOPED_TRACE(round);
        // The child first writes the content the folder does not hold, so a kill during its first
        // rewrite still meets a real change of bytes.
        const bool startWithB = ReadBytes(db) == dbA; // the other content first
        int ready[2];
        // The pipe tells the parent that the child's Load succeeded, so the kill lands in the
        // writing loop and not before it.
        ASSERT_EQ(::pipe(ready), 0);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child uses _exit and never returns, so gtest's exit handlers and the parent's static
        // objects never run in the copied process.
        if (child == 0) {
            // A failure ends the writer before the kill, which the parent reports.
            auto store = OpenStore(dir.Path());
            if (!store->Load())
                ::_exit(1);
            char go = 1;
            (void)!::write(ready[1], &go, 1);
            // Alternates between the two contents without end; only the kill stops it, unless a
            // write fails and the child exits with status 1.
            for (bool b = startWithB;; b = !b)
                if (!WriteState(*store, b ? kStateB : kStateA))
                    ::_exit(1);
        }
        // The kill lands anywhere in the child's first three rewrites or so;
        // a tenth of the rounds kill it while it is still loading.
        ::close(ready[1]);
        char go = 0;
        // Rounds 9, 19, 29, 39 and 49 skip the wait, so in those five rounds the kill may land
        // while the child is still loading.
        if (round % 10 != 9) {
            // Returns 0 instead of 1 when the child exited after a failed Load without signalling,
            // and the assertion then reports the round.
            ASSERT_EQ(::read(ready[0], &go, 1), 1);
        }
        // The delay is drawn from 0 to three times writeTime. With a 2 ms write the kill comes 0
        // to 6000 µs after the signal, somewhere in about the first three rewrites.
        std::uniform_int_distribution<int64_t> delay(0, 3 * std::chrono::duration_cast<std::chrono::microseconds>(writeTime).count());
        std::this_thread::sleep_for(std::chrono::microseconds(delay(rng)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ::close(ready[0]);
        // A child that exited on its own through _exit(1) is not WIFSIGNALED, so a failed write
        // shows up here and not as a passing round.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the writer ran until it was killed";

        const std::string dbNow = ReadBytes(db), iniNow = ReadBytes(ini);
        // The two files are checked on their own: the kill can land between the database write and
        // the settings commit, leaving one file at A and the other at B.
        ASSERT_TRUE(dbNow == dbA || dbNow == dbB) << "database of " << dbNow.size() << " bytes";
        ASSERT_TRUE(iniNow == iniA || iniNow == iniB) << "settings of " << iniNow.size() << " bytes";
        (dbNow == dbA ? sawA : sawB)++;
        // Only the write under way when the kill came may have left its temporary file.
        std::vector<std::string> leftovers = Leftovers(dir.Path());
        // front() runs only in the failure message, when there are at least two names, so it
        // always has an element to read.
        ASSERT_LE(leftovers.size(), 1u) << leftovers.front();

        // The folder as it was left loads, temporary files and all.
        CTempDir copy;
        // Loading works on a copy, so what Load does to the folder, such as .sav copies or
        // clearing temporaries, stays out of the folder the next round's writer uses.
        fs::copy(dir.Path(), copy.Path(), fs::copy_options::recursive | fs::copy_options::overwrite_existing);
        auto loaded = OpenStore(copy.Path());
        ASSERT_TRUE(loaded->Load());
        // The note count expected follows the database bytes, while the font expected below
        // follows the settings bytes, since the two files may hold different contents.
        const CStoreState& s = dbNow == dbA ? kStateA : kStateB;
        EXPECT_EQ(loaded->Notes().size(), static_cast<size_t>(s.notes));
        EXPECT_EQ(loaded->Settings().FontName(), iniNow == iniA ? kStateA.fontName : kStateB.fontName);
        EXPECT_EQ(ReadBytes(copy / "Quillnote.db"), dbNow) << "loading changes nothing";
    }
    // Both contents were seen, so the kills did land in the middle of the loop.
    EXPECT_GT(sawA, 0);
    // If every kill had landed before the first rewrite finished, only one content would have been
    // seen.
    EXPECT_GT(sawB, 0);
}

TEST(CrashSafety, LoadingRemovesWhatDeadWritersLeftOnly)
{
    // The child exits at once and is reaped below, so its pid stands for a writer that is no
    // longer running, while this process's pid stands for a live one.
    pid_t dead = ::fork();
    ASSERT_GE(dead, 0);
    if (dead == 0)
        ::_exit(0);
    ASSERT_EQ(::waitpid(dead, nullptr, 0), dead);
    const std::string deadPid = std::to_string(dead), livePid = std::to_string(::getpid());
    struct Case {
        std::string name;
        bool removed;
    } cases[] = {
        {".Quillnote.db." + deadPid + ".0123456789abcdef.tmp", true},
        {".Quillnote.ini.sav." + deadPid + ".fedcba9876543210.tmp", true},
        {".Quillnote.db." + livePid + ".0123456789abcdef.tmp", false}, // a writer at work
        {".Quillnote.db." + deadPid + ".0123456789ABCDEF.tmp", false}, // not a name we make
        {".Quillnote.db." + deadPid + ".tmp", false},
        {"Quillnote.db." + deadPid + ".0123456789abcdef.tmp", false},
        {".." + deadPid + ".0123456789abcdef.tmp", false},
        {"notes.tmp", false},
    };
    // The leftovers are written before Load, because Load is the step that clears them.
    CTestStore t;
    for (const Case& c : cases)
        WriteBytes(t.dir / c.name, "left over");
    // A restore's staging folder, with what was unpacked so far.
    const Case folders[] = {
        {".restore." + deadPid + ".00000000deadbeef.tmp", true},
        {".restore." + livePid + ".00000000deadbeef.tmp", false},
    };
    for (const Case& c : folders) {
        // The staging folder holds a subfolder and a file, so it can only go if the whole tree is
        // removed.
        fs::create_directories(t.dir / (c.name + "/html"));
        WriteBytes(t.dir / (c.name + "/html/1.htm"), "unpacked");
    }
    // Only the names with a dead pid and a lowercase hex token in the exact form shown are
    // expected gone; every other name must still be there after Load.
    ASSERT_TRUE(t.Load());
    for (const Case& c : cases)
        EXPECT_EQ(fs::exists(t.dir / c.name), !c.removed) << c.name;
    for (const Case& c : folders)
        EXPECT_EQ(fs::exists(t.dir / c.name), !c.removed) << c.name;
}

TEST(CrashSafety, ReplacingAndCreatingFilesLeaveNothingBehind)
{
    CTempDir dir;
    IFileSystem& files = DefaultFileSystem();
    const std::string path = dir / "file";
    // The first write creates the file, and the second replaces it after chmod, which checks that
    // the replacement keeps the mode of the file it replaced.
    ASSERT_TRUE(files.WriteFileAtomic(path, "one"));
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    ASSERT_TRUE(files.WriteFileAtomic(path, "two"));
    EXPECT_EQ(ReadBytes(path), "two");
    // Masking with perms::all compares only the permission bits, so file type bits and other flags
    // cannot affect the result.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write)
        << "the replaced file's permissions are kept";

    // CreateNewFile refuses any name that exists, and the content read back after it shows the old
    // file was not touched.
    EXPECT_FALSE(files.CreateNewFile(path, "three")) << "an existing name is never taken";
    EXPECT_EQ(ReadBytes(path), "two");
    ASSERT_TRUE(files.CreateNewFile(dir / "new", "fresh"));
    EXPECT_EQ(ReadBytes(dir / "new"), "fresh");

    fs::create_directory(dir / "folder");
    EXPECT_FALSE(files.WriteFileAtomic(dir / "folder", "x")) << "a folder is not replaced by a file";
    EXPECT_FALSE(files.WriteFileAtomic(dir / "missing/file", "x"));
    EXPECT_FALSE(files.CreateNewFile(dir / "missing/file", "x"));
    EXPECT_TRUE(Leftovers(dir.Path()).empty());
    EXPECT_TRUE(fs::is_directory(dir / "folder"));
}

TEST(CrashSafety, FilesWrittenAndReadInPieces)
{
    CTempDir dir;
    CPosixFileSystem files;
    const std::string path = dir / "file";
    std::string big;
    // Comma-separated counting numbers make each offset's bytes distinct, so a piece written out
    // of place or twice changes the file. The loop stops once the string reaches at least
    // 3,000,000 bytes.
    for (int i = 0; big.size() < 3'000'000; ++i)
        big += std::to_string(i) + ',';
    ASSERT_TRUE(files.WriteFileAtomic(path, "old"));
    // A producer that gives up leaves the old file.
    EXPECT_FALSE(files.WriteFileAtomicPieces(path, [](const IFileSystem::PieceWriter& write) {
        // The piece is written and then the producer reports failure, so a partly written
        // temporary exists and must be thrown away, leaving the old file.
        return write("half") && false;
    }));
    EXPECT_EQ(ReadBytes(path), "old");
    ASSERT_TRUE(files.WriteFileAtomicPieces(path, [&big](const IFileSystem::PieceWriter& write) {
        // Pieces of 70000 bytes give about 43 writes; substr clamps the last one to whatever is
        // left.
        for (size_t at = 0; at < big.size(); at += 70000)
            if (!write(std::string_view(big).substr(at, 70000)))
                return false;
        return true;
    }));
    EXPECT_EQ(ReadBytes(path), big);
    std::string back;
    size_t pieces = 0;
    ASSERT_TRUE(files.ReadFilePieces(path, [&](std::string_view piece) { back += piece, ++pieces; }));
    EXPECT_EQ(back, big);
    // Reading is only required to come in more than one piece; the exact split is not fixed.
    EXPECT_GT(pieces, 1u);
    EXPECT_FALSE(files.ReadFilePieces(dir / "missing", [](std::string_view) {}));
    // A folder is refused the same way as a missing file.
    EXPECT_FALSE(files.ReadFilePieces(dir.Path(), [](std::string_view) {}));
    ASSERT_TRUE(files.CopyFile(path, dir / "copy"));
    EXPECT_EQ(ReadBytes(dir / "copy"), big);
    EXPECT_TRUE(Leftovers(dir.Path()).empty());
}
