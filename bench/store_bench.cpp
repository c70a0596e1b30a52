// The note store at scale: Load and WriteDatabase of 10,000 and 100,000
// notes, GetSortedNotes in every order at 100,000 notes, and a settings file
// of 10,000 tags. Each store is made once per process in a temporary folder.
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <iconv.h>
#include <map>
#include <memory>
#include <random>
#include <spawn.h>
#include <string>
#include <unordered_map>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/Clock.h"
#include "platform/IniFile.h"
#include "store/AlarmRecord.h"
#include "store/NoteDatabase.h"

namespace {

// A benchmark over a store that could not be loaded or written would time nothing.
void Require(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "store_bench: %s failed\n", what);
        std::abort();
    }
}

// Reminders for a tenth of the notes, most of them pending.
class CBenchAlarms : public IAlarmStore {
public:
    // Alarms come from Add instead, so loading has nothing to read.
    void LoadAlarms(const std::string&) override {}
    CAlarmRecord* FindAlarm(NoteId id) override
    {
        auto it = m_alarms.find(id);
        // nullptr for notes without a reminder, about nine in ten.
        return it == m_alarms.end() ? nullptr : &it->second;
    }
    void Add(NoteId id, int64_t displayTime, bool pending)
    {
        // operator[] creates the record on first use; a repeated id overwrites the type and time
        // and appends another due time.
        CAlarmRecord& a = m_alarms[id];
        a.m_noteId = id;
        a.m_eventType = CAlarmRecord::EventOneTime;
        a.m_displayTime = displayTime;
        // Three in four reminders are pending (rng() % 4 != 0) and carry their display time as a
        // due time.
        if (pending)
            a.m_dueTimes.push_back(displayTime);
    }

private:
    std::unordered_map<NoteId, CAlarmRecord> m_alarms; // indexed as the program's alarm list is
};

// A temporary storage folder holding `notes` notes, removed at exit.
struct CBenchStore {
    std::string folder;
    CBenchAlarms alarms;

    explicit CBenchStore(int notes)
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quillnote-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            std::abort();
        folder = tmpl;
        CNoteDatabase db(Services());
        db.SetFixedStorageFolder(folder);
        Require(db.Load(), "Load");
        for (int32_t id = 1; id <= 20; ++id)
            db.Tags().AddWithId("Tag " + std::to_string(id), id);
        Require(db.WriteTags(), "WriteTags");
        // The fixed seed makes every run build the same store.
        std::mt19937 rng(42);
        const char* words[] = {"Shopping list", "Crème brûlée", "日本語のノート", "Meeting notes", "Ideas 😀",
                               "Reading", "Travel plans", "Проект", "Recipes", "Todo"};
        for (int i = 0; i < notes; ++i) {
            auto n = std::make_unique<CNoteRecord>();
            // Ids fall in [1200000000, 1600000000); duplicates are not excluded.
            n->m_noteId = 1200000000 + static_cast<NoteId>(rng() % 400000000);
            n->m_fileName = std::to_string(n->m_noteId) + ".htm";
            n->m_title = std::string(words[rng() % 10]) + " " + std::to_string(i);
            n->m_height = 100 + rng() % 300;
            // The modified time is the id plus less than a million, never below the id.
            n->m_modified = n->m_noteId + rng() % 1000000;
            n->m_priority = static_cast<uint8_t>(1 + rng() % 5);
            n->m_editable = rng() % 2;
            n->m_deleted = rng() % 20 == 0;
            // Zero to three tags with ids 1 to 20, the ones added above; the same tag can land
            // twice on a note.
            for (int k = 0, tags = static_cast<int>(rng() % 4); k < tags; ++k)
                n->m_tagIds[static_cast<size_t>(k)] = static_cast<int32_t>(1 + rng() % 20);
            if (rng() % 10 == 0) {
                n->m_hasAlarm = 1;
                // About a tenth of the notes get a reminder, displayed up to 100000 after the id.
                alarms.Add(n->m_noteId, n->m_noteId + rng() % 100000, rng() % 4 != 0);
            }
            db.AppendNote(std::move(n));
        }
        Require(db.WriteDatabase(), "WriteDatabase");
    }
    ~CBenchStore()
    {
        // The error_code overload keeps the destructor from throwing at exit.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
    // Every database built from these services sees this store's alarms.
    CStoreServices Services()
    {
        CStoreServices s;
        s.alarms = &alarms;
        return s;
    }
    std::unique_ptr<CNoteDatabase> Loaded()
    {
        auto db = std::make_unique<CNoteDatabase>(Services());
        db->SetFixedStorageFolder(folder);
        Require(db->Load(), "Load");
        return db;
    }
};

CBenchStore& StoreOf(int notes)
{
    // One store per note count, built on first use and kept until exit. Callers fetch it before
    // their timing loop, so the build is never timed.
    static std::map<int, std::unique_ptr<CBenchStore>> stores;
    auto& store = stores[notes];
    if (!store)
        store = std::make_unique<CBenchStore>(notes);
    return *store;
}

void BM_Load(benchmark::State& state)
{
    CBenchStore& store = StoreOf(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        CNoteDatabase db(store.Services());
        db.SetFixedStorageFolder(store.folder);
        benchmark::DoNotOptimize(db.Load());
        state.PauseTiming(); // destroying the records is not part of loading
        db.Reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Load)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// What `iconv -f UTF-16LE -t UTF-8` does with the same database file, in
// this process: the yardstick for loading and writing.
void BM_IconvSameFile(benchmark::State& state)
{
    const std::string path = StoreOf(static_cast<int>(state.range(0))).folder + "/Quillnote.db";
    // Output has room for 1.5 times the input, the most UTF-8 needs per 2-byte UTF-16 unit.
    std::vector<char> in(1 << 16), out(1 << 17);
    for (auto _ : state) {
        iconv_t cd = ::iconv_open("UTF-8", "UTF-16LE");
        int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        size_t kept = 0;
        // Bytes left unconverted by the last pass stay at the front, and the next read appends
        // after them.
        for (ssize_t n; (n = ::read(fd, in.data() + kept, in.size() - kept)) > 0;) {
            char* src = in.data();
            size_t left = kept + static_cast<size_t>(n);
            // Runs while at least one whole unit remains. E2BIG only means the output filled, so
            // the output is discarded and the call repeated; any other error leaves the rest for
            // the next read.
            while (left > 1) {
                char* dst = out.data();
                size_t room = out.size();
                if (::iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1) && errno != E2BIG)
                    break;
                benchmark::DoNotOptimize(out.data());
            }
            // Moves the unconverted tail to the front for the next read.
            std::memmove(in.data(), src, left);
            kept = left;
        }
        ::close(fd);
        ::iconv_close(cd);
    }
}
BENCHMARK(BM_IconvSameFile)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

// The command itself, `iconv -f UTF-16LE -t UTF-8 Quillnote.db > /dev/null`,
// started and waited for: the yardstick as a user would time it.
void BM_IconvCommand(benchmark::State& state)
{
    std::string path = StoreOf(static_cast<int>(state.range(0))).folder + "/Quillnote.db";
    // Named strings give posix_spawnp the writable char* arguments it takes.
    std::string program = "iconv", from = "-f", fromCode = "UTF-16LE", to = "-t", toCode = "UTF-8";
    char* argv[] = {program.data(), from.data(), fromCode.data(), to.data(), toCode.data(), path.data(), nullptr};
    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = 0;
        int status = 0;
        // A failed spawn, a failed wait or a nonzero exit ends the run with an error rather than
        // timing a failed command.
        if (::posix_spawnp(&pid, "iconv", &actions, nullptr, argv, environ) != 0 || ::waitpid(pid, &status, 0) != pid ||
            !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("iconv did not run");
            break;
        }
    }
    ::posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_IconvCommand)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteDatabase(benchmark::State& state)
{
    // Loaded once outside the loop; each iteration writes the same records again.
    std::unique_ptr<CNoteDatabase> db = StoreOf(static_cast<int>(state.range(0))).Loaded();
    for (auto _ : state)
        benchmark::DoNotOptimize(db->WriteDatabase());
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WriteDatabase)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GetSortedNotes(benchmark::State& state)
{
    // Static: loaded on the first order's run and shared by every order after it.
    static std::unique_ptr<CNoteDatabase> db = StoreOf(100000).Loaded();
    const int order = static_cast<int>(state.range(0));
    state.SetLabel(SortOrderLabel(order));
    for (auto _ : state)
        benchmark::DoNotOptimize(db->GetSortedNotes(order).data());
}
// One run per sort order, 0 through kSortOrderCount - 1.
BENCHMARK(BM_GetSortedNotes)->DenseRange(0, kSortOrderCount - 1)->Unit(benchmark::kMillisecond);

// A settings file of 10,000 tags: reading it, and rewriting the tag section.
struct CTenThousandTags {
    std::string folder;
    CTenThousandTags()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "quillnote-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data()))
            std::abort();
        folder = tmpl;
        CNoteDatabase db;
        db.SetFixedStorageFolder(folder);
        Require(db.Load(), "Load");
        // Ids 1 to 10000, each named by its number.
        for (int32_t id = 1; id <= 10000; ++id)
            db.Tags().AddWithId("Tag " + std::to_string(id), id);
        Require(db.WriteTags(), "WriteTags");
    }
    ~CTenThousandTags()
    {
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

CTenThousandTags& TenThousandTags()
{
    static CTenThousandTags tags;
    return tags;
}

void BM_ReadSettings10kTags(benchmark::State& state)
{
    for (auto _ : state) {
        CNoteDatabase db;
        // A fresh database each iteration, so every ReadSettings starts from nothing already read.
        db.UseFolder(TenThousandTags().folder);
        benchmark::DoNotOptimize(db.ReadSettings());
    }
}
BENCHMARK(BM_ReadSettings10kTags)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteTags10k(benchmark::State& state)
{
    CNoteDatabase db;
    // Loaded once, so each WriteTags rewrites the same 10,000 tags.
    db.SetFixedStorageFolder(TenThousandTags().folder);
    Require(db.Load(), "Load");
    for (auto _ : state)
        benchmark::DoNotOptimize(db.WriteTags());
}
BENCHMARK(BM_WriteTags10k)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
