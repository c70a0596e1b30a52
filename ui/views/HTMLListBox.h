#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <wx/timer.h>
#include <wx/window.h>

#include "notes/VirtualListBox.h"

class CAppContext;
class CNoteContainer;
class CNotePane;
class wxWindow;
class CNoteTitle;
struct CNoteRecord;

// The note list: one entry per note of the current tab, of which the
// selected one is on screen in a pooled pane set. Owns the tick, which
// autosaves the current note 5 seconds after a change and runs the work other
// parts hang on it. The tick comes every quarter second only while something
// is due (a changed note, a blink, a sound, a change of the store being
// read, the user at work); otherwise it sleeps until the next thing due, at
// most kIdleMs, and whatever needs it sooner wakes it.
class CHTMLListBox : public wxWindow, public CVirtualListBox2 {
public:
    static constexpr int kTickMs = 250;
    // The longest sleep: the wall clock's jumps (a machine waking from sleep)
    // are seen within it.
    static constexpr int kIdleMs = 10000;
    // After a key, a click or a command, the tick comes every quarter second this long.
    static constexpr int kActiveMs = 2000;

    CHTMLListBox(wxWindow* parent, CAppContext& ctx);
    ~CHTMLListBox() override;

    // With `create`, first makes the note from `note` as a template (the
    // current user tab's tags added); then lists it. Returns the listed note.
    const CNoteRecord* AddNote(const CNoteRecord* note, bool create, bool atEnd);
    void SetEntryTitle(const std::string& url, const std::string& title);
    void RecolourCurrentTitleBar();
    void StartTick();
    void StopTick();
    // Work that other parts hang on the tick (the reminder check, the tray
    // icon's blinking); each is called with the counter after its increment,
    // and returns the milliseconds until it next needs the tick (kIdleMs
    // when nothing of it is due before it is woken).
    void AddTickHandler(std::function<int(int counter)> handler);
    // Something may need the tick soon (the user at work, a change in the
    // storage folder, a reminder set): it comes within a quarter second, and
    // every quarter second for kActiveMs.
    void WakeTick();
    // The tick's work, also called directly by tests.
    void OnTick();
    int TickCount() const { return m_tick; }

    // Across a reload of the store: the pane of the listed note `url` stays
    // on screen as it is (its editor, caret and what is being typed) when the
    // list is cleared, and is given back to that note when the list shows it
    // again, without loading the page anew.
    void HoldPane(const std::string& url);
    // The held pane while it waits to be given back; none otherwise.
    CNotePane* HeldPane() const { return m_held.set.pane.get(); }
    bool Holds(const std::string& url) const { return m_holding && url == m_held.url; }
    // Ends the hold; a pane not given back is put away as it is (its
    // changes were taken by the caller). True when it was given back.
    bool EndHold();

    // Pane-frame resizing by its bottom edge.
    void BeginDrag(CNoteContainer* frame);

    CAppContext& Context() const { return m_ctx; }

    CNotePane* m_currentPane = nullptr;
    CNoteContainer* m_dragFrame = nullptr;

protected:
    void ShowEntry(NoteListEntry& entry) override;
    void HideEntry(NoteListEntry& entry) override;
    void DeleteEntry(std::unique_ptr<NoteListEntry> entry) override;
    void MoveEntry(NoteListEntry& entry) override;
    void RepaintList() override;

private:
    struct PaneSet {
        CNoteContainer* frame = nullptr;
        CNoteTitle* titleBar = nullptr;
        std::unique_ptr<CNotePane> pane;
    };

    void OnSize(wxSizeEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void DrawDragLine(int y);
    void DestroyPaneSet(PaneSet& set);
    void ShowPaneSet(NoteListEntry& entry, PaneSet set, bool load);

    struct HeldSet {
        std::string url;
        PaneSet set;
        bool current = false;    // it was the pane typed into
        bool focused = false;    // its editor had the focus
        bool givenBack = false;
    };

    CAppContext& m_ctx;
    std::vector<PaneSet> m_pool;
    class CActivity;
    // Runs the tick in `ms` milliseconds, or sooner when it was due sooner.
    void ScheduleTick(int ms);

    std::vector<std::function<int(int)>> m_tickHandlers;
    wxTimer m_timer;
    std::unique_ptr<CActivity> m_activity; // wakes the tick on keys, clicks and commands
    std::chrono::steady_clock::time_point m_nextTick{};   // when the timer runs out
    std::chrono::steady_clock::time_point m_activeUntil{}; // the tick keeps coming until then
    std::chrono::steady_clock::time_point m_autosaveAt{};  // the changed note is saved then
    bool m_autosaveDue = false;
    bool m_ticking = false; // started and not stopped
    int m_tick = 1;
    bool m_inTick = false;
    int m_dragLine = -1;
    bool m_holding = false;
    HeldSet m_held;
};
