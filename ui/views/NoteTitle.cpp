/*
 * The title bar above each note in the note list: an editable title, created, modified and alarm
 * labels, and a row of flat buttons for delete, show/hide, mail, external edit, desktop, tabs,
 * reminder, priority and lock. The bar reads its note through the pane's Record() and writes each
 * change to the database, saving right after it. It shares state through the app context:
 * selectedTitleBar marks the one bar drawn as selected, menuTitleBar tells commands and popup
 * menus which bar they act on, and focusedDocWindow and focusAfterLoad steer where keyboard focus
 * lands. Deleting, reprioritising and bar commands can remove or reload the list entry, so nothing
 * of the bar is touched after those calls.
 */
#include "ui/views/NoteTitle.h"

#include <ctime>
#include <wx/control.h>
#include <wx/dcbuffer.h>
#include <wx/dcclient.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/wx/WxColour.h"
#include "platform/Clock.h"
#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "reminders/AlarmList.h"
#include "ui/base/MainMenu.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/HTMLNoteView.h"
#include "ui/views/NotePane.h"
#include "ui/views/NoteTab.h"
#include "ui/views/QuillnoteView.h"
#include "platform/wx/FlatButton.h"
#include "platform/wx/HtmlEngine.h"
#include "platform/wx/ShellLaunch.h"
#include "platform/UserMessages.h"
#include "ui/base/Icons.h"
#include "store/DeletedNotes.h"
#include "store/NoteDatabase.h"
#include "ui/views/NoteTools.h"
#include "ui/views/ODrawLBox.h"

namespace {

constexpr int kButtonWidth = 26;
constexpr int kButtonHeight = 24;
constexpr int kTitleGap = 6;      // between the title and the first button
constexpr int kTitleInnerPad = 8; // the edit's own margins around its text
// Shown as the edit's hint while the title is empty; the stored title is not set to it.
const char* const kUntitled = "Untitled";

} // namespace

// Formats a stored time as month/day/year and 12-hour clock with seconds and AM/PM; gives an empty
// string when the time cannot be converted to local time.
std::string FormatNoteTime(int64_t when)
{
    std::tm local{};
    if (!ToLocalTime(when, local))
        return {};
    // In the C locale the fixed format yields 22 characters, well inside 64 bytes.
    char buf[64];
    std::strftime(buf, sizeof buf, "%m/%d/%Y %I:%M:%S %p", &local);
    return buf;
}

// The bar spans the parent's client width and is TitleBarHeight tall; the context comes from the
// pane's list, so the pane must be valid here.
CNoteTitle::CNoteTitle(wxWindow* parent, CNotePane* pane)
    : wxWindow(parent, IdBar, wxPoint(0, 0), wxSize(parent->GetClientSize().x, TitleBarHeight),
               wxBORDER_NONE | wxTAB_TRAVERSAL | wxCLIP_CHILDREN),
      m_pane(pane), m_ctx(pane->m_list.Context())
{
    // Needed for the wxAutoBufferedPaintDC in OnPaint, which clears the whole bar itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    CreateControls();
    Recolour();
    Bind(wxEVT_PAINT, &CNoteTitle::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CNoteTitle::OnLeftDown, this);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& event) {
        LayoutControls();
        event.Skip();
    });
    Bind(wxEVT_CHAR_HOOK, &CNoteTitle::OnCharHook, this);
    // The five consecutive menu ids from ID_PRIORITY_CRITICAL map to priorities 1 to 5, e.g.
    // ID_PRIORITY_CRITICAL + 2 sets priority 3.
    Bind(wxEVT_MENU, [this](wxCommandEvent& event) { SetPriority(event.GetId() - ID_PRIORITY_CRITICAL + 1); },
         ID_PRIORITY_CRITICAL, ID_PRIORITY_CRITICAL + 4);
}

// A destroyed bar must not stay behind in the context's shared pointers, where later selection or
// menu code would reach it.
CNoteTitle::~CNoteTitle()
{
    if (m_ctx.selectedTitleBar == this)
        m_ctx.selectedTitleBar = nullptr;
    if (m_ctx.menuTitleBar == this)
        m_ctx.menuTitleBar = nullptr;
}

void CNoteTitle::CreateControls()
{
    // Fonts are sized by pixel height, 17 for the title and 11 for the labels.
    const wxFont titleFont(wxFontInfo(wxSize(0, 17)).FaceName("Arial"));
    const wxFont labelFont(wxFontInfo(wxSize(0, 11)).FaceName("Arial"));
    m_titleEdit = new wxTextCtrl(this, IdTitleEdit, wxEmptyString, wxPoint(0, 0), wxSize(350, 22),
                                 wxBORDER_NONE | wxTE_PROCESS_ENTER);
    m_titleEdit->SetFont(titleFont);
    m_titleEdit->SetForegroundColour(*wxBLACK);
    m_titleEdit->Bind(wxEVT_TEXT, &CNoteTitle::OnTitleChange, this);
    m_titleEdit->Bind(wxEVT_SET_FOCUS, &CNoteTitle::OnTitleSetFocus, this);
    m_titleEdit->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        // After the focus has gone, so the edit no longer counts as focused.
        CallAfter([this] { ShowTitleText(); });
    });
    m_titleEdit->SetHint(kUntitled);
    // Filters commas typed into the title (see OnTitleChar).
    m_titleEdit->Bind(wxEVT_CHAR, &CNoteTitle::OnTitleChar, this);
    // The click gives the edit the focus on its own, so the bar is selected without asking for
    // focus again.
    m_titleEdit->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
        SelectTitleBar(false);
        event.Skip();
    });

    // A button made with check set to true keeps a checked state, which the lock and show/hide
    // buttons read back.
    auto button = [this](int id, bool check, const char* tip) {
        auto* b = new CFlatButton(this, id, wxDefaultPosition, wxSize(kButtonWidth, kButtonHeight), check);
        b->SetToolTip(tip);
        return b;
    };
    m_deleteButton = button(IdDelete, false, "Delete note");
    m_showCheck = button(IdShowCheck, true, "Show/Hide note");
    m_mailButton = button(IdMail, false, "Mail note");
    m_externalButton = button(IdExternal, false, "Edit in external HTML editor");
    m_desktopButton = button(IdDesktop, false, "Add/Remove Note to Desktop");
    m_tabsButton = button(IdTabs, false, "Assign Note to Tab(s)");
    m_alarmButton = button(IdAlarm, false, "Schedule a reminder");
    m_priorityButton = button(IdPriority, false, "Set note priority");
    m_editCheck = button(IdEditCheck, true, "Lock/Unlock note for editing");

    m_deleteButton->SetIcons(IconBundle(Icon::Delete));
    m_showCheck->SetIcons(IconBundle(Icon::Shown), IconBundle(Icon::Collapsed));
    m_mailButton->SetIcons(IconBundle(Icon::Mail));
    m_externalButton->SetIcons(IconBundle(Icon::ExternalEdit));
    m_desktopButton->SetIcons(IconBundle(Icon::Desktop));
    m_tabsButton->SetIcons(IconBundle(Icon::Tabs));
    m_editCheck->SetIcons(IconBundle(Icon::Unlocked), IconBundle(Icon::Locked));
    m_mailButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnMailNote(m_ctx, *this); });
    m_desktopButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDesktopButton(m_ctx, *this); });

    m_deleteButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDeleteNote(); });
    m_editCheck->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnEditCheck(); });
    m_showCheck->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { OnShowCheck(); });
    m_externalButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnExternalEdit(); });
    m_priorityButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPriorityButton(); });
    m_tabsButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAssignTabs(); });
    // The reminder goes through the command registry, with this bar named as the menu bar so the
    // command knows which note.
    m_alarmButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { RunBarCommand(ID_SCHEDULE_REMINDER); });

    // Labels start with a two-space placeholder; SetLabel later resizes them to their text at y
    // 22.
    auto label = [this, &labelFont](int id) {
        auto* l = new wxStaticText(this, id, "  ", wxPoint(5, 24), wxSize(20, 14), wxST_NO_AUTORESIZE);
        l->SetFont(labelFont);
        l->SetForegroundColour(wxColour(100, 100, 100));
        l->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& event) {
            SelectTitleBar();
            event.Skip();
        });
        return l;
    };
    m_createdLabel = label(IdCreatedLabel);
    m_modifiedLabel = label(IdModifiedLabel);
    m_alarmLabel = label(IdAlarmLabel);
    // The three labels sit at x 5, 180 and 355.
    m_modifiedLabel->Move(180, 24);
    m_alarmLabel->Move(355, 24);
    LayoutControls();
}

void CNoteTitle::LayoutControls()
{
    // Returns quietly if the controls don't exist yet.
    if (!m_titleEdit)
        return;
    const int width = GetClientSize().x;
    // r is the x of the rightmost button; for a 600-pixel bar r is 574, the lock button sits at
    // 368 and the title gets 574 - 206 - 6 - 4 = 358 pixels, ending at 362, six pixels before the
    // lock.
    const int r = width - kButtonWidth;
    // The title takes the room up to the leftmost button, never more.
    m_titleEdit->SetSize(4, 2, std::max(0, r - 206 - kTitleGap - 4), 22);
    struct Place {
        CFlatButton* button;
        int x;
    } places[] = {{m_deleteButton, r},           {m_showCheck, r - 22},      {m_mailButton, r - 54},
                  {m_externalButton, r - 76},    {m_desktopButton, r - 98},  {m_tabsButton, r - 130},
                  {m_alarmButton, r - 152},      {m_priorityButton, r - 174}, {m_editCheck, r - 206}};
    for (const Place& p : places)
        p.button->SetSize(p.x, 0, kButtonWidth, kButtonHeight);
    // Without the show/hide button there is no hole where it stood.
    m_mailButton->Move(r - 32, 0);
    // A new width changes how much of the title fits, so the ellipsis is worked out again.
    ShowTitleText();
}

void CNoteTitle::Recolour()
{
    // Every bar takes the same background from the settings; the selected one is marked only by
    // the line OnPaint draws.
    m_background = ColourFromSetting(m_ctx.database.Settings().ColorNoteTitleBackground());
    SetBackgroundColour(m_background);
    m_titleEdit->SetBackgroundColour(m_background);
    for (wxStaticText* label : {m_createdLabel, m_modifiedLabel, m_alarmLabel})
        label->SetBackgroundColour(m_background);
    for (CFlatButton* b : {m_deleteButton, m_mailButton, m_editCheck, m_showCheck, m_alarmButton, m_externalButton,
                           m_tabsButton, m_priorityButton, m_desktopButton})
        b->SetBackground(m_background);
    Refresh();
}

const CNoteRecord* CNoteTitle::Record() const
{
    // Null when the bar has no pane; every caller checks for it.
    return m_pane ? m_pane->Record() : nullptr;
}

void CNoteTitle::SetLabel(wxStaticText* label, const std::string& text)
{
    // The label is as wide as its text, so the labels never cover each other.
    const wxString value = wxString::FromUTF8(text);
    int w = 0, h = 0;
    const wxFont font = label->GetFont();
    GetTextExtent(value, &w, &h, nullptr, nullptr, &font);
    // Keeps the label's x, fixes y at 22 and height 14, and adds four pixels to the measured
    // width.
    label->SetSize(label->GetPosition().x, 22, w + 4, 14);
    label->SetLabel(value);
}

void CNoteTitle::Fill()
{
    const CNoteRecord* note = Record();
    if (!note)
        return;
    // The cached URL is how the list entry and the deletion find this note later, even after the
    // record is gone.
    m_noteUrl = m_ctx.database.NoteUrl(*note);
    // The note id is passed to the time formatter and shown as the creation time.
    SetLabel(m_createdLabel, "Created: " + FormatNoteTime(note->m_noteId) + " ");
    SetLabel(m_modifiedLabel, "Modified: " + FormatNoteTime(note->m_modified) + " ");
    ShowTitleText();
}

void CNoteTitle::SetModifiedTime(int64_t when)
{
    SetLabel(m_modifiedLabel, "Modified: " + FormatNoteTime(when) + " ");
}

void CNoteTitle::UpdateIndicators()
{
    const CNoteRecord* note = Record();
    if (!note)
        return;
    // The lock button is unlocked only when the stored editable flag is exactly 1.
    m_editCheck->SetChecked(note->m_editable == 1);
    // Nothing is offered that could not be saved.
    const bool writable = !m_ctx.ReadOnly();
    m_titleEdit->SetEditable(writable);
    for (CFlatButton* button : {m_editCheck, m_deleteButton, m_priorityButton, m_tabsButton})
        button->Enable(writable);
    // Kept in step with the collapsed flag though hidden, since IsUnlockedAndShown and
    // ApplyEditMode read this button.
    m_showCheck->SetChecked(note->m_collapsed != 1);
    // The sidebar is always there, and the show/hide button is only offered
    // without it; collapsing stays reachable by the other paths.
    m_showCheck->Hide();
    // A priority outside 1 to 5 leaves the current icon as it is.
    if (note->m_priority >= 1 && note->m_priority <= 5)
        m_priorityButton->SetIcons(IconBundle(PriorityIcon(note->m_priority)));
    // The alarm time is shown only when the note has an alarm that is active and its record
    // exists; otherwise the icon tells an inactive alarm from none.
    if (note->m_hasAlarm && note->m_alarmActive && note->m_alarm) {
        SetLabel(m_alarmLabel, "Alarm: " + FormatNoteTime(note->m_alarm->m_displayTime));
        m_alarmButton->SetIcons(IconBundle(Icon::AlarmActive));
    } else {
        SetLabel(m_alarmLabel, "  ");
        m_alarmButton->SetIcons(IconBundle(note->m_hasAlarm ? Icon::AlarmOff : Icon::AlarmNone));
    }
    Refresh();
}

bool CNoteTitle::IsUnlockedAndShown() const
{
    // Reads the two buttons, not the record, so it reflects the last state set on screen.
    return m_editCheck->IsChecked() && m_showCheck->IsChecked();
}

void CNoteTitle::SelectTitleBar(bool takeFocus)
{
    // Reselecting the same bar does nothing, so it is not repainted again.
    if (m_ctx.selectedTitleBar == this)
        return;
    if (CNoteTitle* previous = m_ctx.selectedTitleBar) {
        // The old bar is repainted so its selection line goes away.
        previous->Recolour();
        previous->UpdateIndicators();
    }
    m_ctx.selectedTitleBar = this;
    Recolour();
    if (takeFocus)
        m_titleEdit->SetFocus();
}

void CNoteTitle::ShowTitleText()
{
    const CNoteRecord* note = Record();
    if (!note || !m_titleEdit)
        return;
    // While the title is edited it is whole; otherwise a title too long for
    // its box ends in an ellipsis rather than a letter cut in half.
    wxString shown = wxString::FromUTF8(note->m_title);
    // Ellipsizing happens only while the edit lacks focus, so the user always edits the whole
    // title.
    if (wxWindow::FindFocus() != m_titleEdit) {
        wxClientDC dc(m_titleEdit);
        dc.SetFont(m_titleEdit->GetFont());
        // The size asked for, which the toolkit may not have applied yet.
        const int room = m_titleEdit->GetSize().x - kTitleInnerPad;
        if (room > 0 && dc.GetTextExtent(shown).x > room)
            shown = wxControl::Ellipsize(shown, dc, wxELLIPSIZE_END, room);
    }
    if (m_titleEdit->GetValue() != shown)
        m_titleEdit->ChangeValue(shown);
}

void CNoteTitle::OnTitleSetFocus(wxFocusEvent& event)
{
    ShowTitleText();
    // While the title has focus, the note view no longer counts as the focused document window.
    m_ctx.focusedDocWindow = nullptr;
    event.Skip();
}

void CNoteTitle::OnTitleChange(wxCommandEvent&)
{
    const CNoteRecord* note = Record();
    if (!note)
        return;
    const std::string text(m_titleEdit->GetValue().utf8_str());
    // Nothing is written when the text matches the stored title.
    if (text == note->m_title)
        return;
    // The list entry's title is updated before the database, so the list shows the new title at
    // once.
    if (m_ctx.noteList)
        m_ctx.noteList->SetEntryTitle(m_noteUrl, text);
    m_ctx.database.SetNoteTitle(*note, text);
    (void)m_ctx.SaveDatabase(); // a failure is told, and the next save writes this too
}

void CNoteTitle::OnTitleChar(wxKeyEvent& event)
{
    // A title never takes a comma from the keyboard (pasted text is kept).
    if (event.GetUnicodeKey() == ',')
        return;
    event.Skip();
}

void CNoteTitle::OnCharHook(wxKeyEvent& event)
{
    const int key = event.GetKeyCode();
    // Ctrl+D without Alt deletes this bar's note whenever any bar is selected; the key is consumed
    // either way.
    if (event.ControlDown() && !event.AltDown() && (key == 'D' || key == 'd')) {
        if (m_ctx.selectedTitleBar)
            OnDeleteNote();
        return;
    }
    // Up and Down in the title move the sidebar selection to the neighbouring list entry; at
    // either end nothing moves, but the key is still consumed.
    if (event.GetEventObject() == m_titleEdit && (key == WXK_DOWN || key == WXK_UP) && m_ctx.noteList && m_ctx.sidebar) {
        NoteListEntry* entry = m_pane ? m_pane->m_entry : nullptr;
        NoteListEntry* next = entry ? (key == WXK_DOWN ? m_ctx.noteList->NextEntry(entry) : m_ctx.noteList->PreviousEntry(entry))
                                    : nullptr;
        if (next)
            m_ctx.sidebar->SelectNoteInSidebar(next->record);
        return;
    }
    // Only plain Tab or Enter opens the note; with a modifier the key goes on as usual.
    if (event.GetEventObject() == m_titleEdit &&
        (key == WXK_TAB || key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && !event.HasAnyModifiers()) {
        OpenNoteForEditing();
        return;
    }
    event.Skip();
}

void CNoteTitle::OpenNoteForEditing()
{
    // Enter or Tab after a title puts the caret into the note. The lock
    // stays as the user set it: naming a note is not unlocking it.
    const CNoteRecord* note = Record();
    if (!note || !m_pane || !m_pane->m_view)
        return;
    // A collapsed note is loaded and flagged so the load ends with the caret in the note, its
    // entry regains its stored height, and the collapsed flag is cleared.
    if (note->m_collapsed) {
        m_pane->m_view->m_loading = true;
        m_ctx.focusAfterLoad = true;
        m_pane->Load();
        if (m_ctx.noteList)
            m_ctx.noteList->ResizeEntry(m_noteUrl, note->m_height);
        m_ctx.database.SetNoteCollapsed(*note, false);
        m_showCheck->SetChecked(true);
        (void)m_ctx.SaveDatabase(); // a failure is told, and the next save writes this too
    }
    // If the document is already there it takes the focus now; otherwise focusAfterLoad hands it
    // the focus once loading is done.
    if (m_pane->HasDocument()) {
        m_ctx.focusedDocWindow = m_pane->m_view.get();
        if (m_ctx.noteList)
            m_ctx.noteList->m_currentPane = m_pane;
        m_pane->m_view->Focus();
    } else {
        m_ctx.focusAfterLoad = true;
    }
}

void CNoteTitle::OnLeftDown(wxMouseEvent& event)
{
    SelectTitleBar();
    event.Skip();
}

void CNoteTitle::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(wxBrush(m_background));
    dc.Clear();
    if (m_ctx.selectedTitleBar == this) {
        // The selected bar gets a bottom line drawn in a darker shade of its background.
        dc.SetPen(wxPen(m_background.ChangeLightness(80)));
        dc.DrawLine(0, GetClientSize().y - 1, GetClientSize().x, GetClientSize().y - 1);
    }
}

void CNoteTitle::OnDeleteNote()
{
    CNoteDatabase& db = m_ctx.database;
    // The confirmation shows an empty title when the bar has no note.
    const std::string title = Record() ? Record()->m_title : std::string();
    if (m_ctx.messages.ShowMessage("Delete note [" + title + "]?", "Message", MsgButtons::YesNo,
                                   MsgIcon::Question) != MsgResult::Yes)
        return;
    const CNoteRecord* note = Record();
    // The URL is copied, because removing the list entry below also takes this bar away.
    const std::string url = m_noteUrl;
    switch (DeleteNote(db, url)) {
    case DeleteResult::NotLive:
        m_ctx.messages.ShowMessage("Unable to remove note from database", "Message", MsgButtons::Ok,
                                   MsgIcon::Information);
        return;
    case DeleteResult::WriteFailed:
        // Nothing changed: the note stays where it is.
        m_ctx.CheckStoreWrite(false, db.DatabasePath());
        return;
    case DeleteResult::Deleted:
        m_ctx.CheckStoreWrite(true, db.DatabasePath());
        break;
    }
    // Cleared before the entry goes, so no bar stays selected once this one is removed.
    m_ctx.selectedTitleBar = nullptr;
    // The alarm list is saved only if the note actually had an alarm to remove.
    if (note && m_ctx.alarms.RemoveAlarm(note->m_noteId, db))
        m_ctx.CheckAlarmWrite(m_ctx.alarms.SaveAlarms());
    CODrawLBox* sidebar = m_ctx.sidebar;
    if (sidebar && note) {
        const int index = sidebar->IndexOf(note);
        if (index >= 0) {
            // When the last note goes, nothing is selected; otherwise the previous neighbour is,
            // e.g. removing index 3 selects 2 and removing index 0 selects the new first note.
            const bool only = sidebar->NoteCount() == 1;
            sidebar->RemoveNoteAt(index);
            if (!only) {
                sidebar->SetSelection(index > 0 ? index - 1 : 0);
                // Forcing the change makes the OnSidebarSelChange call below load the new
                // selection even when its index equals the old one.
                sidebar->m_lastSelection = CODrawLBox::kForceChange;
            }
        }
    }
    // The list entry (and this bar with it, into the pool) goes; then the
    // sidebar shows the note it now selects. Nothing of this bar is used after it.
    if (CHTMLListBox* list = m_ctx.noteList) {
        // Cleared before the entry is removed, so the list keeps no pointer to the pane that goes
        // with it.
        list->m_currentPane = nullptr;
        list->RemoveEntry(url);
        if (list->Entries().empty() && m_ctx.view)
            m_ctx.view->Refresh();
    }
    if (sidebar && sidebar->GetSelection() >= 0 && sidebar->m_lastSelection == CODrawLBox::kForceChange)
        sidebar->OnSidebarSelChange();
}

void CNoteTitle::ApplyEditMode()
{
    const CNoteRecord* note = Record();
    if (!note || !m_pane)
        return;
    // The lock state comes from the button, which callers set before calling here.
    const bool locked = !m_editCheck->IsChecked();
    const bool shown = m_showCheck->IsChecked();
    // Locking saves what was typed first, so nothing is lost when design mode is switched off or
    // the page is reloaded.
    if (locked)
        m_pane->Save(false);
    if (shown && m_pane->HasDocument() && m_pane->m_view && !m_pane->Engine()->SetDesignMode(!locked)) {
        // The page could not be told: shown again, it takes the lock set
        // below as it loads (locking, what was typed was saved above).
        m_pane->Load();
    } else if (shown && m_pane->HasDocument() && m_pane->m_view) {
        m_ctx.focusedDocWindow = m_pane->m_view.get();
        if (m_ctx.noteList)
            m_ctx.noteList->m_currentPane = m_pane;
        m_pane->m_view->Focus();
    }
    // The editable flag is stored whether or not the note is shown.
    m_ctx.database.SetNoteEditable(*note, !locked);
    (void)m_ctx.SaveDatabase(); // a failure is told, and the next save writes this too
}

void CNoteTitle::OnEditCheck()
{
    const CNoteRecord* note = Record();
    if (!note)
        return;
    const bool unlocked = m_editCheck->IsChecked();
    const bool collapsed = note->m_collapsed == 1;
    // Set before ApplyEditMode, so a reload there puts the caret into the note.
    m_ctx.focusAfterLoad = true;
    ApplyEditMode();
    // Unlocking a collapsed note also expands it, since an unlocked note is meant to be edited on
    // screen.
    if (unlocked && collapsed) {
        m_showCheck->SetChecked(true);
        OnShowCheck();
    }
    if (!unlocked)
        m_ctx.focusedDocWindow = nullptr;
}

void CNoteTitle::OnShowCheck()
{
    const CNoteRecord* note = Record();
    if (!note || !m_pane)
        return;
    const bool expand = m_showCheck->IsChecked();
    // The collapsed flag is written before Load, which reads the note's stored state.
    m_ctx.database.SetNoteCollapsed(*note, !expand);
    if (expand) {
        if (m_ctx.noteList)
            m_ctx.noteList->ResizeEntry(m_noteUrl, note->m_height);
        m_ctx.focusAfterLoad = true;
        // Loading applies the design mode of an unlocked note.
        m_pane->Load();
    } else {
        m_pane->Save(false);
        if (m_ctx.noteList)
            m_ctx.noteList->ResizeEntry(m_noteUrl, TitleBarHeight + 2);
        // A hidden note is never left unlocked: collapsing it also locks it.
        if (m_editCheck->IsChecked()) {
            m_editCheck->SetChecked(false);
            ApplyEditMode();
        }
    }
    (void)m_ctx.SaveDatabase(); // a failure is told, and the next save writes this too
}

void CNoteTitle::SetPriority(int value)
{
    const CNoteRecord* note = Record();
    // Values outside 1 to 5 are ignored without touching the icon or the record.
    if (!note || value < 1 || value > 5)
        return;
    m_priorityButton->SetIcons(IconBundle(PriorityIcon(value)));
    const int old = note->m_priority;
    m_ctx.database.SetNotePriority(*note, static_cast<uint8_t>(value));
    (void)m_ctx.SaveDatabase(); // a failure is told, and the next save writes this too
    // The tab is reloaded when it sorts by priority or the value actually changed; otherwise only
    // the sidebar is repainted.
    if (m_ctx.noteTab && (m_ctx.noteTab->CurrentSortOrder() == SortPriority || old != value)) {
        // Reloading the tab puts this bar back in the pool: nothing of it is used after this.
        m_ctx.noteTab->ReloadKeepingNote();
    } else if (m_ctx.sidebar) {
        m_ctx.sidebar->Refresh();
    }
}

void CNoteTitle::OnExternalEdit()
{
    const CNoteRecord* note = Record();
    if (!note)
        return;
    std::string path = m_ctx.database.TextPath(*note);
    // A note's .txt path is swapped for its .htm twin, e.g. "n.txt" becomes "n.htm"; any other
    // ending is opened as it stands.
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".txt") == 0)
        path.replace(path.size() - 4, 4, ".htm");
    std::string why;
    if (!EditWithDesktop(path, why))
        m_ctx.messages.ShowMessage("Unable to open the note [" + note->m_title + "] in an editor\n\n" + why, "Error",
                                   MsgButtons::Ok, MsgIcon::Error);
}

void CNoteTitle::OnAssignTabs()
{
    RunBarCommand(ID_ASSIGN_TABS);
}

void CNoteTitle::RunBarCommand(int id)
{
    // The command may reload the tab, which puts this bar back in the pool:
    // nothing of it is used after.
    m_ctx.menuTitleBar = this;
    if (m_ctx.commands)
        (void)m_ctx.commands->Run(id); // a command nobody registered does nothing, as its button shows
}

void CNoteTitle::OnPriorityButton()
{
    // The menu's items arrive as wxEVT_MENU, which the constructor routes to SetPriority for this
    // bar.
    m_ctx.menuTitleBar = this;
    std::unique_ptr<wxMenu> menu(BuildPriorityMenu());
    const wxRect r = m_priorityButton->GetRect();
    // The scope lasts through the modal popup, so the context can tell a menu is open.
    CMenuOpenScope open(m_ctx);
    // The menu opens one pixel below the priority button's bottom edge, and the unique_ptr frees
    // it when PopupMenu returns.
    PopupMenu(menu.get(), r.GetLeft(), r.GetBottom() + 1);
}
