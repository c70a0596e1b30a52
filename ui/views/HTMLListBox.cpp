/*
 * The note list window. It puts the selected note on screen in a pane set (frame, title bar and
 * pane). Pane sets move between the shown entry and a pool; new sets are made only when the pool
 * has none. The list can also hold one pane aside while the list is cleared, and gives it back
 * when that note is shown again. A timer tick, once StartTick is called, calls the registered
 * handlers, updates the toolbar and autosaves the current note; it is rescheduled after each run.
 * Dragging a note frame's bottom edge resizes the note and stores the new height.
 */
#include "ui/views/HTMLListBox.h"

#include <algorithm>
#include <wx/dcbuffer.h>
#include <wx/eventfilter.h>

#include "ui/views/CommandTarget.h"
#include "ui/views/ToolbarSearch.h"
#include "platform/wx/WxColour.h"
#include "ui/base/AppContext.h"
#include "ui/views/HTMLNoteView.h"
#include "ui/views/NoteContainer.h"
#include "ui/views/NotePane.h"
#include "ui/views/NoteTab.h"
#include "ui/views/QuillnoteView.h"
#include "platform/FileSystem.h"
#include "platform/UserMessages.h"
#include "platform/wx/HtmlEngine.h"
#include "store/NoteDatabase.h"
#include "ui/views/NoteTitle.h"
#include "ui/views/ODrawLBox.h"
#include "platform/wx/PaintArea.h"

namespace {

// The smallest height a drag can give a note: the drag line is not drawn above it, and a drop is
// raised to it.
constexpr int kMinNoteHeight = 70;
// A changed note is saved this long after the tick first sees the change.
constexpr auto kAutosaveDelay = std::chrono::seconds(5);

} // namespace

// Keys, clicks and commands anywhere in the program wake the tick: what the
// user does may change what it has to do (the toolbar's state, a save).
class CHTMLListBox::CActivity : public wxEventFilter {
public:
    // Registered as a global event filter for as long as the list lives; the destructor removes
    // it, so no filter is left pointing at a destroyed list.
    explicit CActivity(CHTMLListBox& list) : m_list(list) { wxEvtHandler::AddFilter(this); }
    ~CActivity() override { wxEvtHandler::RemoveFilter(this); }
    CActivity(const CActivity&) = delete;
    CActivity& operator=(const CActivity&) = delete;

    int FilterEvent(wxEvent& event) override
    {
        const wxEventType type = event.GetEventType();
        if (type == wxEVT_KEY_DOWN || type == wxEVT_LEFT_DOWN || type == wxEVT_RIGHT_DOWN ||
            type == wxEVT_MIDDLE_DOWN || type == wxEVT_MOUSEWHEEL || type == wxEVT_MENU || type == wxEVT_SET_FOCUS ||
            type == wxEVT_BUTTON)
            m_list.WakeTick();
        // The filter only watches: every event still goes on to its usual handlers.
        return Event_Skip;
    }

private:
    CHTMLListBox& m_list;
};

// The timer is owned by this window, so its wxEVT_TIMER events reach OnTimer through the Bind
// below.
CHTMLListBox::CHTMLListBox(wxWindow* parent, CAppContext& ctx)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxBORDER_NONE | wxCLIP_CHILDREN), m_ctx(ctx),
      m_timer(this), m_activity(std::make_unique<CActivity>(*this))
{
    // Needed by wxAutoBufferedPaintDC in OnPaint; the background is painted only there.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_SIZE, &CHTMLListBox::OnSize, this);
    Bind(wxEVT_PAINT, &CHTMLListBox::OnPaint, this);
    Bind(wxEVT_TIMER, &CHTMLListBox::OnTimer, this);
    Bind(wxEVT_MOTION, &CHTMLListBox::OnMouseMove, this);
    Bind(wxEVT_LEFT_UP, &CHTMLListBox::OnMouseUp, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CHTMLListBox::OnCaptureLost, this);
}

CHTMLListBox::~CHTMLListBox()
{
    // Stopped first, so no tick runs into a list being torn down.
    m_timer.Stop();
    m_currentPane = nullptr;
    m_dragFrame = nullptr;
    // Entries and pane sets go with the window; changed notes were saved
    // when the closing window cleared the list.
    for (PaneSet& set : m_pool)
        set.pane.reset();
    for (const auto& entry : Entries()) {
        delete entry->pane;
        entry->pane = nullptr;
    }
}

// The Stop comes first because ScheduleTick keeps a running timer that is due sooner; the first
// tick then comes in kTickMs, and quarter-second ticks go on for kActiveMs.
void CHTMLListBox::StartTick()
{
    m_ticking = true;
    m_activeUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(kActiveMs);
    m_timer.Stop();
    ScheduleTick(kTickMs);
}

// Once cleared, ScheduleTick does nothing, so neither WakeTick nor the activity filter restarts
// the timer.
void CHTMLListBox::StopTick()
{
    m_ticking = false;
    m_timer.Stop();
}

void CHTMLListBox::AddTickHandler(std::function<int(int counter)> handler)
{
    m_tickHandlers.push_back(std::move(handler));
}

void CHTMLListBox::WakeTick()
{
    m_activeUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(kActiveMs);
    ScheduleTick(kTickMs);
}

// The timer is only ever moved earlier. If it is due in 100 ms and 250 is asked, it is kept; if it
// is due in 10000 ms and 250 is asked, it is restarted at 250. The timer is always started for at
// least 1 ms.
void CHTMLListBox::ScheduleTick(int ms)
{
    if (!m_ticking)
        return;
    const auto now = std::chrono::steady_clock::now();
    const auto at = now + std::chrono::milliseconds(ms);
    if (m_timer.IsRunning() && m_nextTick <= at)
        return; // due sooner already
    m_nextTick = at;
    m_timer.StartOnce(std::max(1, ms));
}

const CNoteRecord* CHTMLListBox::AddNote(const CNoteRecord* note, bool create, bool atEnd)
{
    CNoteDatabase& db = m_ctx.database;
    if (create) {
        // A copy, so the caller's template record is left as it was.
        CNoteRecord tmpl = *note;
        if (m_ctx.noteTab)
            if (const CTabRecord* tab = m_ctx.noteTab->CurrentUserTab())
                tmpl.m_tagIds = tab->m_tagIds;
        note = db.CreateNote(tmpl, false);
        if (!note) {
            // A note file that could not be made has been told by the store
            // already; a database that could not take the note is told here.
            if (db.LastFailure().rfind(db.HtmlFolder(), 0) != 0)
                m_ctx.CheckStoreWrite(false, db.DatabasePath());
            return nullptr;
        }
    }
    auto entry = std::make_unique<NoteListEntry>();
    entry->title = note->m_title;
    entry->record = note;
    // A collapsed note takes only its title bar's height plus 2.
    const int height = note->m_collapsed ? TitleBarHeight + 2 : static_cast<int>(note->m_height);
    NoteListEntry* added = AddEntry(height, m_ctx.database.NoteUrl(*note), atEnd, std::move(entry));
    if (create) {
        if (added->titleBar)
            added->titleBar->SelectTitleBar();
        if (m_ctx.sidebar) {
            m_ctx.sidebar->InsertNoteAtTop(note);
            m_ctx.sidebar->SetSelection(0);
            m_ctx.sidebar->m_lastSelection = CODrawLBox::kForceChange;
            m_ctx.sidebar->OnSidebarSelChange();
        }
    }
    return note;
}

void CHTMLListBox::SetEntryTitle(const std::string& url, const std::string& title)
{
    if (NoteListEntry* entry = FindEntry(url))
        entry->title = title;
    if (m_ctx.sidebar)
        m_ctx.sidebar->Refresh();
}

void CHTMLListBox::RecolourCurrentTitleBar()
{
    if (!m_currentPane || !m_currentPane->m_titleBar)
        return;
    CNoteTitle* bar = m_currentPane->m_titleBar;
    bar->Recolour();
    if (m_ctx.selectedTitleBar == bar)
        m_ctx.selectedTitleBar = nullptr;
    bar->UpdateIndicators();
}

void CHTMLListBox::ShowEntry(NoteListEntry& entry)
{
    // A pane held by HoldPane for this url is shown again as it is, without loading. Its current
    // and focused roles come back as HoldPane recorded them.
    if (m_holding && m_held.set.pane && entry.url == m_held.url) {
        CNotePane* pane = m_held.set.pane.get();
        ShowPaneSet(entry, std::move(m_held.set), false);
        m_held.givenBack = true;
        if (m_held.current)
            m_currentPane = pane;
        if (m_held.focused && pane->m_view)
            m_ctx.focusedDocWindow = pane->m_view.get();
        return;
    }
    PaneSet set;
    // Otherwise the first pooled set with a pane is reused; a new set is made only when the pool
    // has none.
    auto pooled = std::find_if(m_pool.begin(), m_pool.end(), [](const PaneSet& s) { return s.pane != nullptr; });
    if (pooled != m_pool.end()) {
        set = std::move(*pooled);
        m_pool.erase(pooled);
        // Set before Attach and Load, so the view's navigation handler lets the page load through
        // instead of treating it as a link click; the view clears the flag when the load
        // completes.
        set.pane->m_view->m_loading = true;
    } else {
        // Sized to the entry and kept hidden until ShowPaneSet has filled it.
        set.frame = new CNoteContainer(this, wxRect(entry.rect.left, entry.rect.top, entry.rect.right - entry.rect.left,
                                                    entry.rect.bottom - entry.rect.top));
        set.frame->Hide();
        set.pane = std::make_unique<CNotePane>(*this, set.frame);
        set.titleBar = new CNoteTitle(set.frame, set.pane.get());
        set.pane->m_titleBar = set.titleBar;
    }
    ShowPaneSet(entry, std::move(set), true);
}

// Ownership of the pane passes to the entry through release. A held pane is reattached without
// loading; a collapsed note gets no page. The frame is shown last, once it is sized and filled.
void CHTMLListBox::ShowPaneSet(NoteListEntry& entry, PaneSet set, bool load)
{
    const wxRect rect(entry.rect.left, entry.rect.top, entry.rect.right - entry.rect.left,
                      entry.rect.bottom - entry.rect.top);
    set.frame->SetSize(rect);
    CNotePane* pane = set.pane.get();
    const CNoteRecord* note = entry.record;
    if (load)
        pane->Attach(&entry, m_ctx.database.NoteFilePath(note->m_noteId));
    else
        pane->Reattach(&entry);
    set.frame->m_url = entry.url;
    entry.frame = set.frame;
    entry.titleBar = set.titleBar;
    entry.pane = set.pane.release();
    set.titleBar->Fill();
    pane->CreateView();
    set.frame->SendSizeEvent();
    if (load && !note->m_collapsed)
        pane->Load();
    set.titleBar->Recolour();
    if (m_ctx.selectedTitleBar == set.titleBar)
        m_ctx.selectedTitleBar = nullptr;
    set.titleBar->UpdateIndicators();
    set.frame->Show();
}

void CHTMLListBox::HoldPane(const std::string& url)
{
    (void)EndHold();
    m_holding = true;
    m_held.url = url;
    // Whether it is the pane being typed into, asked now: the list's
    // clearing forgets that before the pane is put aside.
    if (const NoteListEntry* entry = FindEntry(url); entry && entry->pane) {
        m_held.current = m_currentPane == entry->pane;
        m_held.focused = entry->pane->m_view && m_ctx.focusedDocWindow == entry->pane->m_view.get();
    }
}

// A pane still held here was never shown again. It goes to the pool without a save, and the focus
// pointer to its editor is cleared.
bool CHTMLListBox::EndHold()
{
    const bool givenBack = m_held.givenBack;
    if (m_held.set.pane) {
        // Not shown again: put away without a save, as the caller took what it held.
        CNotePane* pane = m_held.set.pane.get();
        if (pane->m_view && m_ctx.focusedDocWindow == pane->m_view.get())
            m_ctx.focusedDocWindow = nullptr;
        pane->SetHasDocument(false);
        pane->m_entry = nullptr;
        m_held.set.frame->Hide();
        m_pool.push_back(std::move(m_held.set));
    }
    m_held = {};
    m_holding = false;
    return givenBack;
}

void CHTMLListBox::HideEntry(NoteListEntry& entry)
{
    if (!entry.frame)
        return;
    CNotePane* pane = entry.pane;
    // Only the first hide of the held url, before anything is held or given back, keeps the pane.
    // It is not hidden, not saved, and its document stays loaded.
    if (m_holding && !m_held.set.pane && !m_held.givenBack && entry.url == m_held.url) {
        // Kept on screen as it is, unsaved, until the note is listed again.
        if (m_currentPane == pane)
            m_currentPane = nullptr;
        if (m_dragFrame == entry.frame)
            m_dragFrame = nullptr;
        pane->m_entry = nullptr;
        m_held.set.frame = entry.frame;
        m_held.set.titleBar = entry.titleBar;
        m_held.set.pane.reset(pane);
        entry.frame = nullptr;
        entry.titleBar = nullptr;
        entry.pane = nullptr;
        return;
    }
    // Saved while its document is still loaded; SetHasDocument(false) follows.
    pane->Save(false);
    if (m_currentPane == pane)
        m_currentPane = nullptr;
    if (m_dragFrame == entry.frame)
        m_dragFrame = nullptr;
    if (pane->m_view && m_ctx.focusedDocWindow == pane->m_view.get())
        m_ctx.focusedDocWindow = nullptr;
    pane->SetHasDocument(false);
    pane->m_entry = nullptr;
    entry.frame->Hide();
    PaneSet set;
    set.frame = entry.frame;
    set.titleBar = entry.titleBar;
    set.pane.reset(pane);
    m_pool.push_back(std::move(set));
    entry.frame = nullptr;
    entry.titleBar = nullptr;
    entry.pane = nullptr;
}

void CHTMLListBox::DestroyPaneSet(PaneSet& set)
{
    // Every pointer the list and context keep into this set is cleared before the pane and frame
    // go.
    if (m_currentPane == set.pane.get())
        m_currentPane = nullptr;
    if (m_dragFrame == set.frame)
        m_dragFrame = nullptr;
    if (m_ctx.selectedTitleBar == set.titleBar)
        m_ctx.selectedTitleBar = nullptr;
    if (m_ctx.menuTitleBar == set.titleBar)
        m_ctx.menuTitleBar = nullptr;
    set.pane.reset();
    if (set.frame)
        set.frame->Destroy();
    set.frame = nullptr;
    set.titleBar = nullptr;
}

void CHTMLListBox::DeleteEntry(std::unique_ptr<NoteListEntry> entry)
{
    // Only an entry on screen has a pane set. It is destroyed without a save, and the entry itself
    // is freed when the unique_ptr leaves scope.
    if (entry->pane) {
        PaneSet set;
        set.frame = entry->frame;
        set.titleBar = entry->titleBar;
        set.pane.reset(entry->pane);
        DestroyPaneSet(set);
    }
}

void CHTMLListBox::MoveEntry(NoteListEntry& entry)
{
    // Entries that are not shown have no frame to move.
    if (!entry.frame)
        return;
    entry.frame->SetSize(entry.rect.left, entry.rect.top, entry.rect.right - entry.rect.left,
                         entry.rect.bottom - entry.rect.top);
    entry.frame->Refresh();
}

void CHTMLListBox::RepaintList()
{
    Refresh();
}

void CHTMLListBox::OnSize(wxSizeEvent& event)
{
    const wxSize size = event.GetSize();
    SetListSize(size.x, size.y);
}

void CHTMLListBox::OnPaint(wxPaintEvent& event)
{
    // Only the background is painted, in the colour setting; the notes are child frames.
    if (!PaintReachesOwnArea(*this)) {
        event.Skip();
        return;
    }
    wxAutoBufferedPaintDC dc(this);
    const uint32_t colour = m_ctx.database.Settings().BackgroundColor();
    dc.SetBackground(wxBrush(ColourFromSetting(colour)));
    dc.Clear();
}

void CHTMLListBox::OnTimer(wxTimerEvent&)
{
    m_nextTick = {};
    OnTick();
}

void CHTMLListBox::OnTick()
{
    // A script call under way runs the event loop: the tick waits for the next round.
    if (m_inTick || CHtmlEngine::ScriptDepth() > 0) {
        ScheduleTick(kTickMs);
        return;
    }
    m_inTick = true;
    ++m_tick;
    // Every handler can shorten the sleep. One returning 0 still gets 250 ms, as the last line
    // never schedules sooner than kTickMs.
    int next = kIdleMs;
    for (auto& handler : m_tickHandlers)
        next = std::min(next, handler(m_tick));
    if (m_ctx.toolbar) {
        const CNotePane* pane = ChangeablePane(m_ctx);
        // Format controls are enabled only for a changeable pane whose note is not collapsed.
        m_ctx.toolbar->UpdateFormatControls(pane && pane->Record()->m_collapsed != 1);
    }
    const auto now = std::chrono::steady_clock::now();
    // The page's change message makes this free while nothing changes.
    CHtmlEngine* engine = m_currentPane && m_currentPane->HasDocument() && m_ctx.focusedDocWindow
                              ? m_currentPane->Engine()
                              : nullptr;
    if (engine && engine->ChangeHint()) {
        // The delay counts from the first tick that sees the change. A change seen at 0 s is saved
        // at the first tick at or after 5 s; a tick at 1 s asks for the tick again in 4000 ms.
        if (!m_autosaveDue) {
            m_autosaveDue = true;
            m_autosaveAt = now + kAutosaveDelay;
        }
        if (now >= m_autosaveAt) {
            m_autosaveDue = false;
            m_currentPane->Save(false);
            // What could not be written is tried again as long after.
            if (m_currentPane && m_currentPane->Engine() && m_currentPane->Engine()->ChangeHint()) {
                m_autosaveDue = true;
                m_autosaveAt = now + kAutosaveDelay;
                next = std::min<int>(next, std::chrono::milliseconds(kAutosaveDelay).count());
            }
        } else {
            next = std::min(next, static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                        m_autosaveAt - now).count()));
        }
    } else {
        m_autosaveDue = false;
    }
    // While the user is active, the tick comes every quarter second, whatever the handlers asked.
    if (now < m_activeUntil)
        next = kTickMs;
    m_inTick = false;
    ScheduleTick(std::max(next, kTickMs));
}

void CHTMLListBox::BeginDrag(CNoteContainer* frame)
{
    m_dragFrame = frame;
    m_dragLine = -1;
    // The mouse is captured, so moves and the release reach the list even away from it.
    if (!HasCapture())
        CaptureMouse();
}

void CHTMLListBox::DrawDragLine(int y)
{
    // Refresh and Update repaint the background, wiping the previous line; a negative y only wipes
    // it.
    m_dragLine = y;
    Refresh();
    Update();
    if (y < 0)
        return;
    wxClientDC dc(this);
    dc.SetPen(wxPen(wxColour(128, 128, 128), 3));
    dc.DrawLine(0, y, GetClientSize().x, y);
}

void CHTMLListBox::OnMouseMove(wxMouseEvent& event)
{
    if (!HasCapture() || !m_dragFrame)
        return;
    const wxPoint screen = ClientToScreen(event.GetPosition());
    const int frameTop = m_dragFrame->GetScreenPosition().y;
    // Measured in screen coordinates, since the frame has its own origin. With the frame's top at
    // 300 and the pointer at 350, the gap of 50 is under 70, so no line is drawn.
    if (screen.y - frameTop >= kMinNoteHeight)
        DrawDragLine(event.GetY());
}

void CHTMLListBox::OnMouseUp(wxMouseEvent& event)
{
    if (!HasCapture())
        return;
    ReleaseMouse();
    m_dragLine = -1;
    if (m_dragFrame) {
        const int frameTop = m_dragFrame->GetScreenPosition().y;
        // A drop 30 pixels above the frame's top still gives 70.
        const int height = std::max(kMinNoteHeight, ClientToScreen(event.GetPosition()).y - frameTop);
        // The url is copied before m_dragFrame is cleared and the entry resized.
        const std::string url = m_dragFrame->m_url;
        m_dragFrame = nullptr;
        ResizeEntry(url, height);
        if (const CNoteRecord* note = m_ctx.database.FindNoteByUrl(url)) {
            // The new height is stored on the note record as well as applied to the entry.
            m_ctx.database.SetNoteHeight(*note, static_cast<uint32_t>(height));
            (void)m_ctx.SaveDatabase(); // a failure is told, and the next save writes this too
        }
    }
    Refresh();
}

void CHTMLListBox::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    // A lost capture ends the drag without resizing the note.
    m_dragFrame = nullptr;
    m_dragLine = -1;
    Refresh();
}
