#include "notes/NoteSearch.h"

#include <unicode/uchar.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <system_error>
#include <thread>

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "store/NoteDatabase.h"

namespace {

// Fewer notes than this are searched on the calling thread: starting a
// thread costs more than reading a few dozen small files.
constexpr size_t kNotesPerWorker = 128;
constexpr unsigned kMostWorkers = 4;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// ICU's one-to-one upper-case mapping of every UTF-16 code unit, taken once:
// a table lookup costs a fraction of a call into ICU for each character of a
// text file. Surrogates map to themselves and are looked at in pairs.
const char16_t* UpperTable()
{
    static const std::unique_ptr<char16_t[]> table = [] {
        auto t = std::make_unique<char16_t[]>(0x10000);
        for (UChar32 c = 0; c < 0x10000; ++c) {
            const UChar32 up = u_toupper(c);
            t[c] = static_cast<char16_t>(up <= 0xFFFF ? up : c);
        }
        return t;
    }();
    return table.get();
}

bool IsHighSurrogate(char16_t u)
{
    return u >= 0xD800 && u <= 0xDBFF;
}
bool IsLowSurrogate(char16_t u)
{
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Upper-cases the pair at text[i], text[i + 1] when it is one; a code point
// whose upper case lies in another plane (Unicode has none) stays as it is.
void UpperPair(char16_t* text, size_t i)
{
    const UChar32 c = 0x10000 + ((UChar32(text[i]) - 0xD800) << 10) + (UChar32(text[i + 1]) - 0xDC00);
    const UChar32 up = u_toupper(c);
    if (up > 0xFFFF && up != c) {
        text[i] = static_cast<char16_t>(0xD800 + ((up - 0x10000) >> 10));
        text[i + 1] = static_cast<char16_t>(0xDC00 + ((up - 0x10000) & 0x3FF));
    }
}

// Upper-cases `n` units in place; `sawSurrogate` says whether any unit was one.
void UpperUnits(char16_t* text, size_t n, bool sawSurrogate)
{
    if (!sawSurrogate)
        return;
    for (size_t i = 0; i + 1 < n; ++i) {
        if (IsHighSurrogate(text[i]) && IsLowSurrogate(text[i + 1])) {
            UpperPair(text, i);
            ++i;
        }
    }
}

// The UTF-16LE bytes decoded and upper-cased into `out` in one pass.
void DecodeUpper(std::string_view bytes, std::u16string& out)
{
    const char16_t* table = UpperTable();
    const size_t n = bytes.size() / 2;
    out.resize(n);
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    bool sawSurrogate = false;
    for (size_t i = 0; i < n; ++i) {
        const char16_t u = static_cast<char16_t>(b[2 * i] | (b[2 * i + 1] << 8));
        sawSurrogate |= (u & 0xF800) == 0xD800;
        out[i] = table[u];
    }
    UpperUnits(out.data(), n, sawSurrogate);
}

void Utf8ToUpperUtf16(std::string_view utf8, std::u16string& out)
{
    DecodeUpper(Utf8ToUtf16Le(utf8), out);
}

bool HoldsEveryWord(std::u16string_view text, const CSearchWords& words)
{
    for (int w = 0; w < words.searchWordCount; ++w)
        if (text.find(words.searchWords[w]) == std::u16string_view::npos)
            return false;
    return true;
}

// What one reader keeps between notes.
struct CReaderScratch {
    std::string bytes;
    std::u16string text;
    std::string path;
};

bool IsHit(const CNoteDatabase& db, const CNoteRecord& note, const CSearchWords& words, CReaderScratch& s)
{
    if (note.m_deleted)
        return false;
    Utf8ToUpperUtf16(note.m_title, s.text);
    if (std::u16string_view(s.text).find(words.searchWords[0]) != std::u16string_view::npos)
        return true;
    s.path = db.TextPath(note);
    if (!db.FileSystem().ReadFile(s.path, s.bytes))
        return false;
    return TextHoldsWords(s.bytes, words, s.text);
}

unsigned WorkersFor(size_t notes, const CSearchOptions& options)
{
    if (options.workers > 0)
        return static_cast<unsigned>(std::min<size_t>(static_cast<size_t>(options.workers), std::max<size_t>(notes, 1)));
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const size_t wanted = std::max<size_t>(1, notes / kNotesPerWorker);
    return static_cast<unsigned>(std::min<size_t>({wanted, cores, kMostWorkers}));
}

} // namespace

bool SplitSearchWords(std::string_view text, CSearchWords& words)
{
    words.searchWordCount = 0;
    for (std::u16string& w : words.searchWords)
        w.clear();
    size_t pos = 0;
    int slot = 0;
    while (slot < kMaxSearchWords + 1) {
        while (pos < text.size() && IsBlank(text[pos]))
            ++pos;
        const size_t start = pos;
        while (pos < text.size() && !IsBlank(text[pos]))
            ++pos;
        if (pos == start)
            break;
        Utf8ToUpperUtf16(text.substr(start, pos - start), words.searchWords[slot]);
        ++slot;
    }
    words.searchWordCount = std::min(slot, kMaxSearchWords);
    return words.searchWordCount > 0;
}

std::u16string SearchUpperCase(std::string_view utf8)
{
    std::u16string out;
    Utf8ToUpperUtf16(utf8, out);
    return out;
}

bool TextHoldsWords(std::string_view fileBytes, const CSearchWords& words, std::u16string& scratch)
{
    const size_t start = std::min(Utf16TextStart(fileBytes), fileBytes.size());
    DecodeUpper(fileBytes.substr(start), scratch);
    return HoldsEveryWord(scratch, words);
}

bool RunSearch(CNoteDatabase& db, const std::vector<const CNoteRecord*>& notes, std::string_view text,
               CSearchWords& words, const CSearchOptions& options)
{
    if (!SplitSearchWords(text, words))
        return false;
    db.ClearSearchHits();

    // Each reader takes the next unread note and records its answer in the
    // note's own slot; the records are marked afterwards on this thread, in
    // list order, so the outcome is the same whichever reader was faster.
    std::vector<uint8_t> hits(notes.size(), 0);
    std::atomic<size_t> next{0};
    const CSearchWords& shared = words;
    auto reader = [&db, &notes, &hits, &next, &shared] {
        CReaderScratch scratch;
        for (size_t i = next.fetch_add(1, std::memory_order_relaxed); i < notes.size();
             i = next.fetch_add(1, std::memory_order_relaxed))
            hits[i] = IsHit(db, *notes[i], shared, scratch) ? 1 : 0;
    };
    (void)UpperTable(); // made once, before the readers share it
    const unsigned workers = WorkersFor(notes.size(), options);
    {
        std::vector<std::jthread> helpers;
        try {
            for (unsigned w = 1; w < workers; ++w)
                helpers.emplace_back(reader);
        } catch (const std::system_error&) {
            // No more threads to be had: the ones started and this one read the rest.
        }
        reader();
    }
    for (size_t i = 0; i < notes.size(); ++i)
        if (hits[i])
            db.MarkSearchHit(*notes[i]);
    return true;
}
