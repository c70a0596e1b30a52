#pragma once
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
// selected one is on screen in a pooled pane set. Owns the 250 ms tick that
// autosaves the current note every 5 seconds.
class CHTMLListBox : public wxWindow, public CVirtualListBox2 {
public:
    static constexpr int kTickMs = 250;

    CHTMLListBox(wxWindow* parent, CAppContext& ctx);
    ~CHTMLListBox() override;

    // With `create`, first makes the note from `note` as a template (the
    // current user tab's tags added); then lists it. Returns the listed note.
    const CNoteRecord* AddNote(const CNoteRecord* note, bool create, bool atEnd);
    void SetEntryTitle(const std::string& url, const std::string& title);
    void RecolourCurrentTitleBar();
    void StartTick();
    void StopTick() { m_timer.Stop(); }
    // Work that other parts hang on the tick (the reminder check, the tray
    // icon's blinking); each is called with the counter after its increment.
    void AddTickHandler(std::function<void(int counter)> handler);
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
    std::vector<std::function<void(int)>> m_tickHandlers;
    wxTimer m_timer;
    int m_tick = 1;
    bool m_inTick = false;
    int m_dragLine = -1;
    bool m_holding = false;
    HeldSet m_held;
};
