/*
 * Builds three modal dialogs over the note database: one rebuilds the note list, one brings
 * deleted notes back, and one deletes them or unused bin files for good. The last two share
 * CDeletedNotesList, which fills a check list box with the deleted notes sorted by title and keeps
 * a parallel vector, so each checked row maps back to its record. Restore and Purge end with
 * wxID_OK only after their store step succeeds and otherwise stay open. Recover ends in either
 * case, after CheckStoreWrite has reported any failure.
 */
#include "ui/dialogs/DeletedNoteDialogs.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/checklst.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "ui/base/AppContext.h"
#include "ui/views/ViewSet.h"
#include "ui/dialogs/TabDialogs.h"
#include "ui/views/NoteTab.h"
#include "platform/UserMessages.h"
#include "store/DeletedNotes.h"
#include "store/NoteDatabase.h"
#include "ui/base/HelpBook.h"
#include "tools/HelpMap.h"


// --- Recover Note Database -------------------------------------------------

CDialogRecoverNote::CDialogRecoverNote(wxWindow* parent, CAppContext& ctx)
    : wxDialog(parent, wxID_ANY, "Recover Note Database"), m_ctx(ctx)
{
    auto* text = new wxStaticText(this, wxID_ANY,
                                  "Warning!\n\nThis operation will attempt to recover all existing notes.  Current "
                                  "note order, height, tag, and alarm information will be lost.",
                                  wxDefaultPosition, wxDefaultSize, wxALIGN_CENTRE_HORIZONTAL);
    // Wrapping at 320 DIPs keeps the warning narrow before SetSizerAndFit sizes the dialog around
    // it.
    text->Wrap(FromDIP(320));
    auto* recover = new wxButton(this, wxID_OK, "&Recover");
    auto* cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    // Enter cancels: recovering loses what only the database knew.
    cancel->SetDefault();
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(recover, 0, wxRIGHT, FromDIP(8));
    buttons->Add(cancel);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(text, 0, wxEXPAND | wxALL, FromDIP(12));
    column->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, FromDIP(12));
    column->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(12));
    SetSizerAndFit(column);
    CentreOnParent();
    // Only Recover is bound here; Cancel ends the dialog through wxDialog's own handling of
    // wxID_CANCEL.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRecover(); }, wxID_OK);
    // The focus starts on Cancel, matching its default status.
    cancel->SetFocus();
}

void CDialogRecoverNote::OnRecover()
{
    CNoteDatabase& db = m_ctx.database;
    // Open note views are released before the rebuild starts.
    ReleaseNoteViews(m_ctx);
    wxBusyCursor busy;
    // The dialog goes on to close whether or not the write check passed.
    m_ctx.CheckStoreWrite(db.RecoverNotes(), db.DatabasePath());
    if (CNoteTab* strip = m_ctx.noteTab) {
        // The default tab's current note is reset to the first one.
        db.Tabs().SetDefaultTabCurrentNote(0);
        // When All Notes is already selected it is shown again directly; otherwise it is selected
        // with a tab click.
        if (strip->SelectedIndex() == CNoteTab::kAllNotes)
            strip->ShowTab(TabKind::AllNotes, nullptr);
        else
            strip->ClickTab(CNoteTab::kAllNotes);
    }
    SetReturnCode(wxID_OK);
    EndDialog(wxID_OK);
}

// --- the deleted notes' list ------------------------------------------------

CDeletedNotesList::CDeletedNotesList(wxDialog& dialog, CAppContext& ctx)
{
    m_notes = DeletedNotes(ctx.database);
    // stable_sort keeps notes whose titles differ only in case in the order DeletedNotes returned
    // them.
    std::stable_sort(m_notes.begin(), m_notes.end(),
                     [](const CNoteRecord* a, const CNoteRecord* b) { return LessIgnoringCase(a->m_title, b->m_title); });
    // The list is a child of the dialog passed in, so that dialog owns and destroys it.
    m_list = new wxCheckListBox(&dialog, IDC_NOTES, wxDefaultPosition, dialog.FromDIP(wxSize(320, 220)));
    for (const CNoteRecord* note : m_notes)
        m_list->Append(wxString::FromUTF8(note->m_title));
}

std::vector<const CNoteRecord*> CDeletedNotesList::Checked() const
{
    std::vector<const CNoteRecord*> checked;
    // Row i of the list is m_notes[i]. Nothing reorders either one after construction, and Checked
    // relies on that.
    for (unsigned i = 0; i < m_list->GetCount(); ++i)
        if (m_list->IsChecked(i))
            checked.push_back(m_notes[i]);
    return checked;
}

bool CDeletedNotesList::AnyChecked() const
{
    for (unsigned i = 0; i < m_list->GetCount(); ++i)
        if (m_list->IsChecked(i))
            return true;
    return false;
}

void CDeletedNotesList::CheckAll()
{
    // Check sends no wxEVT_CHECKLISTBOX, so callers must update their buttons themselves
    // afterwards.
    for (unsigned i = 0; i < m_list->GetCount(); ++i)
        m_list->Check(i);
}

namespace {

// Wraps a list in a "Deleted Notes" box and lets it grow with the box.
wxSizer* GroupAround(wxDialog& dialog, wxWindow* list)
{
    auto* group = new wxStaticBoxSizer(wxVERTICAL, &dialog, "Deleted Notes");
    group->Add(list, 1, wxEXPAND | wxALL, dialog.FromDIP(6));
    return group;
}

} // namespace

// --- Restore Deleted Notes ------------------------------------------------

CRestoreDeletedNotes::CRestoreDeletedNotes(wxWindow* parent, CAppContext& ctx)
    : wxDialog(parent, wxID_ANY, "Restore Deleted Notes"), m_ctx(ctx), m_notes(*this, ctx)
{
    m_restore = new wxButton(this, wxID_OK, "&Restore");
    m_restore->SetDefault();
    // Restore stays disabled until the check-list handler sees a checked note.
    m_restore->Disable();
    auto* close = new wxButton(this, wxID_CANCEL, "&Close");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_restore, 0, wxRIGHT, FromDIP(8));
    buttons->Add(close);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(GroupAround(*this, m_notes.List()), 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
    column->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(12));
    SetSizerAndFit(column);
    CentreOnParent();
    m_notes.List()->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent&) { m_restore->Enable(m_notes.AnyChecked()); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRestore(); }, wxID_OK);
    m_notes.List()->SetFocus();
}

void CRestoreDeletedNotes::OnRestore()
{
    CNoteDatabase& db = m_ctx.database;
    // UndeleteNotes' result decides the outcome. On failure, CheckStoreWrite reports it and the
    // dialog stays open.
    if (!m_ctx.CheckStoreWrite(UndeleteNotes(db, m_notes.Checked()), db.DatabasePath()))
        return; // nothing changed; the user was told why
    // Exactly the notes brought back are listed, under "Search".
    if (m_ctx.noteTab)
        m_ctx.noteTab->ShowSearchResults();
    SetReturnCode(wxID_OK);
    EndDialog(wxID_OK);
}

// --- Purge Deleted Notes and Files -----------------------------------------

CDlgPurgeNotes::CDlgPurgeNotes(wxWindow* parent, CAppContext& ctx)
    : wxDialog(parent, wxID_ANY, "Purge Deleted Notes and Files"), m_ctx(ctx), m_notes(*this, ctx)
{
    auto* close = new wxButton(this, wxID_CANCEL, "&Close");
    close->SetDefault();
    m_selectAll = new wxButton(this, IDC_SELECT_ALL, "&Select All");
    // Select All can be used only when there are deleted notes.
    m_selectAll->Enable(!m_notes.Empty());
    m_purge = new wxButton(this, wxID_OK, "&Purge Notes");
    m_purge->Disable();
    auto* files = new wxButton(this, IDC_PURGE_FILES, "Purge &Files");
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    const int gap = FromDIP(4);
    buttons->Add(close, 0, wxEXPAND | wxBOTTOM, gap * 3);
    buttons->Add(m_selectAll, 0, wxEXPAND | wxBOTTOM, gap);
    buttons->Add(m_purge, 0, wxEXPAND | wxBOTTOM, gap);
    buttons->Add(files, 0, wxEXPAND | wxBOTTOM, gap * 3);
    wxButton* help = NewHelpButton(*ctx.help, this, 1116, DialogHelp(188));
    buttons->Add(help, 0, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(GroupAround(*this, m_notes.List()), 1, wxEXPAND | wxALL, FromDIP(12));
    row->Add(buttons, 0, wxTOP | wxRIGHT | wxBOTTOM, FromDIP(12));
    SetSizerAndFit(row);
    CentreOnParent();
    m_notes.List()->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent&) { m_purge->Enable(m_notes.AnyChecked()); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // CheckAll sends no list event, so the Purge button is enabled here directly.
        m_notes.CheckAll();
        m_purge->Enable(m_notes.AnyChecked());
    }, IDC_SELECT_ALL);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPurgeNotes(); }, wxID_OK);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnPurgeFiles(); }, IDC_PURGE_FILES);
    m_notes.List()->SetFocus();
}

void CDlgPurgeNotes::OnPurgeNotes()
{
    // An empty list ends the dialog as cancelled, without asking.
    if (m_notes.Empty()) {
        SetReturnCode(wxID_CANCEL);
        EndDialog(wxID_CANCEL);
        return;
    }
    // Any answer but Yes ends the dialog as cancelled, with nothing deleted.
    if (m_ctx.messages.ShowMessage("Permanently delete notes, and all embedded files?", "Message", MsgButtons::YesNo,
                                   MsgIcon::Question) != MsgResult::Yes) {
        SetReturnCode(wxID_CANCEL);
        EndDialog(wxID_CANCEL);
        return;
    }
    CNoteDatabase& db = m_ctx.database;
    CPurgeResult result;
    {
        // The busy cursor covers only PurgeNotes, so it is gone before any message box appears.
        wxBusyCursor busy;
        result = PurgeNotes(db, m_notes.Checked());
    }
    // Unreadable pages are reported with their own description before the general write check, and
    // the dialog stays open.
    if (result.status == CPurgeResult::Status::PageUnreadable) {
        m_ctx.messages.ShowMessage(DescribeUnreadPages(result), "Error", MsgButtons::Ok, MsgIcon::Error);
        return; // nothing deleted
    }
    if (!m_ctx.CheckStoreWrite(bool(result), db.DatabasePath()))
        return; // nothing deleted; the user was told why
    // Counts are refreshed only after a successful purge.
    db.ShowCounts(db.TabNoteCount());
    m_ctx.messages.ShowMessage("Note and file purging completed", "Message", MsgButtons::Ok, MsgIcon::Information);
    SetReturnCode(wxID_OK);
    EndDialog(wxID_OK);
}

void CDlgPurgeNotes::OnPurgeFiles()
{
    CNoteDatabase& db = m_ctx.database;
    CPurgeResult result;
    {
        wxBusyCursor busy;
        // Purge Files ignores the check list: CollectBinFiles gathers the files from the database
        // itself.
        result = PurgeBinFiles(db, CollectBinFiles(db));
    }
    // A failure shows DescribeUnreadPages' text and leaves the dialog open.
    if (!result) {
        m_ctx.messages.ShowMessage(DescribeUnreadPages(result), "Error", MsgButtons::Ok, MsgIcon::Error);
        return; // nothing deleted
    }
    m_ctx.messages.ShowMessage("File purging completed", "Message", MsgButtons::Ok, MsgIcon::Information);
    SetReturnCode(wxID_OK);
    EndDialog(wxID_OK);
}
