// The search box's search: word splitting, upper-casing and which notes are hits.
#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "notes/NoteSearch.h"
#include "tests/store/StoreTestKit.h"

namespace {


std::vector<std::u16string> UsedWords(const CSearchWords& w)
{
    return {w.searchWords.begin(), w.searchWords.begin() + w.searchWordCount};
}

TEST(NoteSearch, WordsAreSplitAtRunsOfBlanksAndOnlyTenCount)
{
    struct Case {
        const char* text;
        std::vector<std::u16string> words;
        std::u16string eleventh; // the slot that is read and never used
    } cases[] = {
        {"alpha", {u"ALPHA"}, u""},
        {"   alpha    beta\t\tgamma  ", {u"ALPHA", u"BETA", u"GAMMA"}, u""},
        {"w1 w2 w3 w4 w5 w6 w7 w8 w9 w10", {u"W1", u"W2", u"W3", u"W4", u"W5", u"W6", u"W7", u"W8", u"W9", u"W10"}, u""},
        {"w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12",
         {u"W1", u"W2", u"W3", u"W4", u"W5", u"W6", u"W7", u"W8", u"W9", u"W10"},
         u"W11"},
        {"crème  Ελλάδα ёлка", {u"CRÈME", u"ΕΛΛΆΔΑ", u"ЁЛКА"}, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CSearchWords w;
        w.searchWords[10] = u"stale";
        ASSERT_TRUE(SplitSearchWords(c.text, w));
        EXPECT_EQ(UsedWords(w), c.words);
        EXPECT_EQ(w.searchWords[10], c.eleventh);
    }
    for (const char* blank : {"", " ", " \t  "}) {
        CSearchWords w;
        w.searchWordCount = 3;
        EXPECT_FALSE(SplitSearchWords(blank, w)) << '"' << blank << '"';
        EXPECT_EQ(w.searchWordCount, 0);
    }
}

// The C library's "C" locale upper-cases ASCII only: a search that relied on
// it would miss "É" for "é" in a program started without a locale.
TEST(NoteSearch, UpperCaseIsUnicodesInEveryLocale)
{
    struct Case {
        const char* text;
        std::u16string upper;
    } cases[] = {
        {"abc xyz 123", u"ABC XYZ 123"},
        {"crème brûlée à la française", u"CRÈME BRÛLÉE À LA FRANÇAISE"},
        {"σοφία ς ΐ", u"ΣΟΦΊΑ Σ ΐ"}, // final sigma folds; ΐ has no one-to-one capital
        {"ёлка и щука", u"ЁЛКА И ЩУКА"},
        {"straße", u"STRAßE"}, // one-to-one: ß keeps its length
        {"istanbul", u"ISTANBUL"}, // the same in a Turkish locale
        {"\xF0\x90\x90\xA8 \xF0\x9F\x98\x80", u"\U00010400 \U0001F600"}, // Deseret 𐐨 → 𐐀 beyond the BMP; 😀 stays
        {"日本語", u"日本語"},
    };
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    for (const char* locale : {"C.UTF-8", "C"}) {
        ASSERT_NE(std::setlocale(LC_ALL, locale), nullptr) << locale;
        for (const Case& c : cases)
            EXPECT_EQ(SearchUpperCase(c.text), c.upper) << locale << ": " << c.text;
    }
    std::setlocale(LC_ALL, saved.c_str());
}

// A store with one note per row below; each note's companion holds `text`
// unless `text` is null (never saved).
struct CSearchStore {
    CTestStore store;
    CNoteDatabase& db = *store.db;

    CSearchStore()
    {
        EXPECT_TRUE(store.Load());
    }
    const CNoteRecord& Add(NoteId id, const char* title, const char16_t* text, bool deleted = false)
    {
        db.AppendNote(MakeNote(id, title, 3, 0, deleted));
        if (text)
            WriteBytes(db.TextPath(db.Notes().back()), TextFile(text));
        return db.Notes().back();
    }
    std::vector<const CNoteRecord*> All()
    {
        std::vector<const CNoteRecord*> all;
        for (const CNoteRecord& n : db.Notes())
            all.push_back(&n);
        return all;
    }
    std::vector<NoteId> Hits() const
    {
        std::vector<NoteId> ids;
        for (const CNoteRecord& n : db.Notes())
            if (n.m_searchHit)
                ids.push_back(n.m_noteId);
        return ids;
    }
};

enum : NoteId { kShopping = 1, kRecipe, kGreek, kRussian, kUnsaved, kUnreadable, kDeleted, kTenWords, kNineWords, kNoBom };

void AddTheNotes(CSearchStore& s)
{
    s.Add(kShopping, "Shopping list", u"milk, eggs\r\nbread and butter");
    s.Add(kRecipe, "Dessert", u"Crème brûlée à la française");
    s.Add(kGreek, "Ταξίδι", u"ΣΟΦΊΑ ΚΑΙ ΛΌΓΟΣ");
    s.Add(kRussian, "Проект", u"ёлка и щука 😀");
    s.Add(kUnsaved, "Unsaved milk", nullptr);
    s.Add(kUnreadable, "Locked away", u"milk");
    s.store.fs.unreadableFile = s.db.TextPath(s.db.Notes().back());
    s.Add(kDeleted, "Deleted milk", u"milk eggs bread crème σοφία", true);
    s.Add(kTenWords, "Ten", u"w1 w2 w3 w4 w5 w6 w7 w8 w9 w10");
    s.Add(kNineWords, "Nine", u"w1 w2 w3 w4 w5 w6 w7 w8 w9");
    // Made elsewhere without FF FE: read whole, as the readers of data files do.
    s.Add(kNoBom, "No mark", nullptr);
    WriteBytes(s.db.TextPath(s.db.Notes().back()), TextFile(u"kiwi").substr(2));
}

TEST(NoteSearch, HitsAreTitlesWithTheFirstWordOrTextsWithEveryWord)
{
    struct Case {
        const char* text;
        std::vector<NoteId> hits;
    } cases[] = {
        {"milk", {kShopping, kUnsaved}},        // text; title; the unreadable one and the deleted one are no hits
        {"MILK    Eggs\tBREAD", {kShopping, kUnsaved}}, // any case, runs of blanks, a word on the next line
        {"ilk utt", {kShopping, kUnsaved}},     // inside words; "Unsaved milk" is a title hit on the first word
        {"milk cheese", {kUnsaved}},            // every word must be in the text
        {"eggs shopping", {}},                  // the title is tested with the first word only
        {"shopping cheese", {kShopping}},       // ... and then the text need not hold the others
        {"CRÈME BRÛLÉE", {kRecipe}},
        {"crème", {kRecipe}},
        {"σοφία λόγος", {kGreek}},
        {"ταξίδι", {kGreek}},
        {"ЁЛКА ЩУКА", {kRussian}},
        {"проект", {kRussian}},
        {"😀", {kRussian}},
        {"w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11", {kTenWords}}, // the eleventh word is ignored
        {"w1 w2 w3 w4 w5 w6 w7 w8 w9", {kTenWords, kNineWords}},
        {"kiwi", {kNoBom}},
    };
    for (int workers : {1, 3}) {
        CSearchStore s;
        AddTheNotes(s);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + ", workers " + std::to_string(workers));
            CSearchWords w;
            ASSERT_TRUE(RunSearch(s.db, s.All(), c.text, w, {workers}));
            EXPECT_EQ(s.Hits(), c.hits);
        }
    }
}

TEST(NoteSearch, OnlyTheListIsSearchedAndEveryOldHitIsCleared)
{
    CSearchStore s;
    AddTheNotes(s);
    for (const CNoteRecord& n : s.db.Notes())
        s.db.MarkSearchHit(n);
    std::vector<const CNoteRecord*> list = {&s.db.Notes()[kRecipe - 1], &s.db.Notes()[kDeleted - 1]};
    CSearchWords w;
    ASSERT_TRUE(RunSearch(s.db, list, "milk", w));
    EXPECT_EQ(s.Hits(), std::vector<NoteId>{}) << "the deleted note's old mark goes too";

    // Searching the Search tab's notes narrows the last result.
    ASSERT_TRUE(RunSearch(s.db, s.All(), "milk", w));
    ASSERT_EQ(s.Hits(), (std::vector<NoteId>{kShopping, kUnsaved}));
    ASSERT_TRUE(RunSearch(s.db, s.db.GetTabNotes(TabKind::Search), "butter", w));
    EXPECT_EQ(s.Hits(), std::vector<NoteId>{kShopping});

    // Only blanks: nothing is searched and the marks stay.
    EXPECT_FALSE(RunSearch(s.db, s.All(), "  \t ", w));
    EXPECT_EQ(s.Hits(), std::vector<NoteId>{kShopping});
}

// Many readers over many notes give the hits one reader gives.
TEST(NoteSearch, ReadersInParallelFindWhatOneReaderFinds)
{
    CSearchStore s;
    for (NoteId id = 1; id <= 600; ++id) {
        const std::u16string text = id % 7 == 0 ? u"Täglich Grüße" : (id % 5 == 0 ? u"no text here" : u"nothing");
        s.Add(id, id % 11 == 0 ? "grüße im Titel" : "Note", id % 13 == 0 ? nullptr : text.c_str(), id % 17 == 0);
    }
    CSearchWords w;
    ASSERT_TRUE(RunSearch(s.db, s.All(), "GRÜSSE", w, {1}));
    EXPECT_EQ(s.Hits(), std::vector<NoteId>{}) << "ß is not SS";
    ASSERT_TRUE(RunSearch(s.db, s.All(), "GRÜßE", w, {1}));
    const std::vector<NoteId> one = s.Hits();
    EXPECT_GT(one.size(), 80u);
    for (int workers : {0, 2, 8}) {
        ASSERT_TRUE(RunSearch(s.db, s.All(), "GRÜßE", w, {workers}));
        EXPECT_EQ(s.Hits(), one) << workers << " workers";
    }
}

} // namespace
