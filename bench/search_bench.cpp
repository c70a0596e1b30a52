// The search box's search over 10,000 notes with 4 KB text companions: by one
// reader and by several, through the store's file system; and the test of one
// companion already in memory (decoding, upper-casing, finding the words).
// The store is made once per process in a temporary folder.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "notes/NoteSearch.h"
#include "store/NoteDatabase.h"

namespace {

constexpr int kNotes = 10000;
constexpr size_t kTextBytes = 4096;

// About `kTextBytes` of FF FE and UTF-16LE words, some not ASCII; every
// hundredth text holds "Zeppelin".
std::string MakeText(std::mt19937& rng, bool withZeppelin)
{
    static const std::u16string words[] = {u"the",     u"of",      u"and",     u"meeting", u"garden", u"invoice",
                                           u"travel",  u"recipe",  u"budget",  u"kitchen", u"holiday", u"project",
                                           u"crème",   u"brûlée",  u"café",    u"Ελλάδα",  u"θάλασσα", u"Москва",
                                           u"проект",  u"заметка", u"library", u"window",  u"report",  u"time"};
    std::u16string text;
    while (text.size() * 2 + 2 < kTextBytes)
        text += words[rng() % std::size(words)] + u" ";
    if (withZeppelin)
        text.insert(rng() % text.size(), u" Zeppelin ");
    std::string bytes = "\xFF\xFE";
    for (char16_t u : text) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    return bytes;
}

struct CSearchBenchStore {
    std::string folder;
    CNoteDatabase db;
    std::vector<const CNoteRecord*> notes;

    CSearchBenchStore()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "qn-search-bench-XXXXXX").string();
        if (!::mkdtemp(tmpl.data())) {
            std::perror("mkdtemp");
            std::abort();
        }
        folder = tmpl;
        db.UseFolder(folder);
        std::filesystem::create_directories(db.HtmlFolder());
        std::mt19937 rng(7);
        for (int i = 0; i < kNotes; ++i) {
            auto note = std::make_unique<CNoteRecord>();
            note->m_noteId = 1600000000 + i;
            note->m_fileName = std::to_string(note->m_noteId) + ".htm";
            note->m_title = "Note number " + std::to_string(i);
            // Written plainly: ten thousand flushes to disk would take minutes.
            const std::string bytes = MakeText(rng, i % 100 == 0);
            std::FILE* f = std::fopen(db.TextPath(*note).c_str(), "wb");
            if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size() || std::fclose(f) != 0) {
                std::fprintf(stderr, "search_bench: cannot write %s\n", db.TextPath(*note).c_str());
                std::abort();
            }
            notes.push_back(note.get());
            db.AppendNote(std::move(note));
        }
    }
    ~CSearchBenchStore() { std::filesystem::remove_all(folder); }
};

CSearchBenchStore& Store()
{
    static CSearchBenchStore store;
    return store;
}

// Arg: the number of readers.
void BM_RunSearch(benchmark::State& state)
{
    CSearchBenchStore& s = Store();
    CSearchWords words;
    size_t hits = 0;
    for (auto _ : state) {
        if (!RunSearch(s.db, s.notes, "zeppelin", words, {static_cast<int>(state.range(0))}))
            std::abort();
        hits = 0;
        for (const CNoteRecord* n : s.notes)
            hits += n->m_searchHit;
    }
    if (hits != kNotes / 100)
        state.SkipWithError("wrong number of hits");
    state.SetItemsProcessed(state.iterations() * kNotes);
}
BENCHMARK(BM_RunSearch)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// One 4 KB companion in memory, a word it does not hold: the whole text is looked at.
void BM_TextHoldsWords(benchmark::State& state)
{
    std::mt19937 rng(11);
    const std::string bytes = MakeText(rng, false);
    CSearchWords words;
    if (!SplitSearchWords(state.range(0) ? "zeppelin" : "crème zeppelin", words))
        std::abort();
    std::u16string scratch;
    for (auto _ : state)
        benchmark::DoNotOptimize(TextHoldsWords(bytes, words, scratch));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}
BENCHMARK(BM_TextHoldsWords)->Arg(1)->Arg(0);

} // namespace
