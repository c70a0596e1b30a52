#include <gtest/gtest.h>

#include <functional>

#include "notes/VirtualListBox.h"

namespace {

// Records the pane operations the list asks for.
class CRecordingList : public CVirtualListBox2 {
public:
    std::vector<std::string> calls;
    int deleted = 0;

    NoteListEntry* Add(const std::string& url, int height, bool atEnd = true)
    {
        return AddEntry(height, url, atEnd, std::make_unique<NoteListEntry>());
    }

protected:
    void ShowEntry(NoteListEntry& e) override { calls.push_back("show " + e.url); }
    void HideEntry(NoteListEntry& e) override { calls.push_back("hide " + e.url); }
    void DeleteEntry(std::unique_ptr<NoteListEntry>) override { ++deleted; }
    void MoveEntry(NoteListEntry& e) override { calls.push_back("move " + e.url); }
};

TEST(NoteList, SelectedNoteFillsTheListAndSetsTheRange)
{
    CRecordingList list;
    list.SetListSize(300, 500);
    list.Add("a", 100);
    ASSERT_EQ(list.VisibleEntries().size(), 1u);
    const NoteListEntry& a = *list.VisibleEntries()[0];
    EXPECT_EQ(a.height, 501);
    EXPECT_EQ(a.rect, (CEntryRect{0, 0, 300, 501}));
    EXPECT_EQ(list.ScrollMax(), 501);
    EXPECT_EQ(list.ScrollPage(), 500);
}

TEST(NoteList, NoteAddedAtTheHeadIsFirstSelectedAndAtTheTop)
{
    CRecordingList list;
    list.SetListSize(300, 400);
    list.Add("a", 100);
    list.Add("b", 120);
    list.Add("new", 140, /*atEnd=*/false);
    EXPECT_EQ(list.Entries().front()->url, "new");
    EXPECT_EQ(list.SelectedUrl(), "new");
    EXPECT_EQ(list.Entries().front()->rect.top, 0);
    EXPECT_EQ(list.ScrollPosition(), 0);
    ASSERT_EQ(list.VisibleEntries().size(), 1u);
    EXPECT_EQ(list.VisibleEntries()[0]->url, "new");
}

TEST(NoteList, ChoosingAnotherNoteHidesTheOldPaneBeforeShowingTheNew)
{
    // Showing first would take a second pane set (a second HTML engine) from
    // an empty pool.
    CRecordingList list;
    list.SetListSize(300, 400);
    list.Add("a", 100);
    list.Add("b", 100);
    list.Add("c", 100);
    list.calls.clear();
    ASSERT_TRUE(list.ScrollToEntry("a"));
    EXPECT_EQ(list.calls, (std::vector<std::string>{"hide c", "show a"}));
    ASSERT_TRUE(list.ScrollToEntry("c"));
    EXPECT_EQ(list.VisibleEntries()[0]->rect.top, 0);
    EXPECT_FALSE(list.ScrollToEntry("missing"));
    EXPECT_EQ(list.SelectedUrl(), "c");
}

TEST(NoteList, ResizeAndRemoveRefuseWhatIsNotThere)
{
    CRecordingList list;
    list.SetListSize(300, 400);
    list.Add("a", 100);
    list.Add("b", 100, false);
    EXPECT_FALSE(list.ResizeEntry("a", 0));
    EXPECT_FALSE(list.ResizeEntry("zzz", 50));
    EXPECT_TRUE(list.ResizeEntry("a", 70));
    EXPECT_EQ(list.FindEntry("a")->height, 70);
    EXPECT_FALSE(list.RemoveEntry("zzz"));
    EXPECT_TRUE(list.RemoveEntry("b"));
    EXPECT_TRUE(list.RemoveEntry("a"));
    EXPECT_TRUE(list.Entries().empty());
    EXPECT_TRUE(list.VisibleEntries().empty());
    EXPECT_EQ(list.deleted, 2);
    EXPECT_EQ(list.FirstVisibleEntry(), nullptr);
}

TEST(NoteList, SuspendedFillShowsNothingUntilResumedAndClearAllHides)
{
    CRecordingList list;
    list.SetListSize(300, 400);
    list.SuspendLayout();
    for (const char* url : {"a", "b", "c"})
        list.Add(url, 100);
    EXPECT_TRUE(list.calls.empty());
    list.ResumeLayout();
    EXPECT_TRUE(list.calls.empty()); // nothing is selected yet
    list.ScrollToEntry("b");
    EXPECT_EQ(list.calls, (std::vector<std::string>{"show b"}));
    EXPECT_EQ(list.NextEntry(list.FindEntry("b"))->url, "c");
    EXPECT_EQ(list.PreviousEntry(list.FindEntry("a")), nullptr);
    list.ClearAll();
    EXPECT_EQ(list.calls.back(), "hide b");
    EXPECT_EQ(list.deleted, 3);
    EXPECT_TRUE(list.SelectedUrl().empty());
}

// A pane operation may run the event loop (the engine is asked whether the
// note changed), and a key handled there asks for another note. The list
// hid the half-hidden pane a second time and crashed; now the newest choice
// is made once the operation is done.
class CReenteringList : public CRecordingList {
public:
    std::function<void(const std::string& call)> during; // runs inside each pane operation
    std::vector<std::string> inside;                    // operations still running

protected:
    void Enter(const std::string& call)
    {
        for (const std::string& running : inside)
            EXPECT_NE(running.substr(running.find(' ')), call.substr(call.find(' '))) << "re-entered " << call;
        calls.push_back(call);
        inside.push_back(call);
        if (during)
            during(call);
        inside.pop_back();
    }
    void ShowEntry(NoteListEntry& e) override { Enter("show " + e.url); }
    void HideEntry(NoteListEntry& e) override { Enter("hide " + e.url); }
    void MoveEntry(NoteListEntry& e) override { Enter("move " + e.url); }
};

TEST(NoteList, ChoicesMadeWhileAPaneIsPutAwayWaitForIt)
{
    struct Case {
        const char* name;
        std::vector<std::string> keys; // the notes asked for while "hide a" runs
        std::string shown;            // the one on screen at the end
    } cases[] = {
        {"one key", {"c"}, "c"},
        {"key repeat: the newest wins", {"c", "d", "b", "d"}, "d"},
        {"back to the note being put away", {"a"}, "a"},
        {"a note that is not listed", {"missing"}, "b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CReenteringList list;
        list.SetListSize(300, 400);
        for (const char* url : {"a", "b", "c", "d"})
            list.Add(url, 100);
        ASSERT_TRUE(list.ScrollToEntry("a"));
        list.calls.clear();
        bool once = true;
        list.during = [&](const std::string& call) {
            if (call != "hide a" || !once)
                return;
            once = false;
            for (const std::string& key : c.keys)
                list.ScrollToEntry(key);
        };
        ASSERT_TRUE(list.ScrollToEntry("b"));
        ASSERT_EQ(list.VisibleEntries().size(), 1u);
        EXPECT_EQ(list.VisibleEntries()[0]->url, c.shown);
        EXPECT_EQ(list.SelectedUrl(), c.shown);
        int shownCount = 0;
        for (const auto& entry : list.Entries())
            shownCount += entry->shown ? 1 : 0;
        EXPECT_EQ(shownCount, 1);
        EXPECT_EQ(list.calls.front(), "hide a");
    }
}

// A resize or a scroll that arrives during a pane operation lays the list
// out once the operation is done, instead of hiding the same pane again.
TEST(NoteList, ResizeDuringAPaneOperationWaitsForIt)
{
    CReenteringList list;
    list.SetListSize(300, 400);
    list.Add("a", 100);
    list.Add("b", 100);
    ASSERT_TRUE(list.ScrollToEntry("a"));
    bool once = true;
    list.during = [&](const std::string& call) {
        if (call == "hide a" && once) {
            once = false;
            list.SetListSize(300, 600);
            list.ScrollTo(0);
        }
    };
    ASSERT_TRUE(list.ScrollToEntry("b"));
    ASSERT_EQ(list.VisibleEntries().size(), 1u);
    EXPECT_EQ(list.VisibleEntries()[0]->url, "b");
    EXPECT_EQ(list.VisibleEntries()[0]->height, 601);
    EXPECT_FALSE(list.FindEntry("a")->shown);
}

} // namespace
