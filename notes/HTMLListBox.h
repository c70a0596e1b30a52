#pragma once
#include <functional>
#include <memory>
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

    CAppContext& m_ctx;
    std::vector<PaneSet> m_pool;
    std::vector<std::function<void(int)>> m_tickHandlers;
    wxTimer m_timer;
    int m_tick = 1;
    bool m_inTick = false;
    int m_dragLine = -1;
};
