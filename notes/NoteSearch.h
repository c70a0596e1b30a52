#pragma once
#include <array>
#include <string>
#include <string_view>
#include <vector>

class CNoteDatabase;
struct CNoteRecord;

// The search of the toolbar's search box: which notes of a list carry the
// first word in their title or every word in their plain text.

inline constexpr int kMaxSearchWords = 10;

// The words of the last search, kept by the window between searches.
struct CSearchWords {
    // Upper-cased, in UTF-16 as the text files hold them. One slot more than
    // is searched for: an eleventh word is read into it and never used.
    std::array<std::u16string, kMaxSearchWords + 1> searchWords;
    int searchWordCount = 0; // 0..kMaxSearchWords
};

// Reads the words of `text` (UTF-8) into `words`, upper-cased: a run of
// blanks (spaces and tabs) separates two words, leading blanks are skipped,
// and words after the tenth are not counted. False when there is no word.
[[nodiscard]] bool SplitSearchWords(std::string_view text, CSearchWords& words);

// Upper-cases by Unicode's one-to-one mappings (ICU's), the same in every
// locale: é→É, σ and ς→Σ, ё→Ё, 𐐨→𐐀; ß stays ß, so the length never changes.
std::u16string SearchUpperCase(std::string_view utf8);

// Threads that read the text files; 0 chooses by the number of notes and
// processors. The store's file system is then used from that many threads.
struct CSearchOptions {
    int workers = 0;
};

// Runs the search of `text` over `notes` (the list the window shows, any
// order): clears m_searchHit on every note of `db`, then sets it on each note
// of `notes` that is not deleted and whose upper-cased title holds the first
// word, or whose text companion holds every word. A companion that cannot be
// read is no hit. Text files are read through db.FileSystem(). False, with
// nothing changed, when `text` holds no word. Records must not change while
// it runs; it returns when every reader has finished.
[[nodiscard]] bool RunSearch(CNoteDatabase& db, const std::vector<const CNoteRecord*>& notes, std::string_view text,
                             CSearchWords& words, const CSearchOptions& options = {});

// Whether a text companion's bytes (FF FE and UTF-16LE; a file without the
// mark is sniffed as the readers of data files do) hold every word.
// `scratch` is reused between calls to spare allocations.
bool TextHoldsWords(std::string_view fileBytes, const CSearchWords& words, std::u16string& scratch);
