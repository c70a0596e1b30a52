/*
 * Keeps a list box and a vector of tab records in step, so that row i of the list always stands
 * for m_records[i]. CDlgTabConfig lists the database's tabs. CDlgAddTab is opened from it and
 * calls back AppendTab, ReplaceTab, RecordAt and HoldsIgnoringCase to add a tab, which takes or
 * makes the tag of its name, or to rename one. Additions, renames, deletions and moves go to the
 * database's tab list, are saved, and are mirrored on the tab strip. CDialogNoteTag checks a
 * note's tags in a list sorted ignoring case and writes the checked ids into the note's tag slots.
 * AssignNoteToTabs runs that dialog and reloads the shown tab when the note has left it.
 */
#include "ui/dialogs/TabDialogs.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "ui/views/NoteTab.h"
#include "ui/views/QuillnoteView.h"
#include "platform/UserMessages.h"
#include "store/NoteDatabase.h"
#include "ui/base/HelpBook.h"
#include "tools/HelpMap.h"

namespace {

// Names are held as UTF-8 std::string and shown as wxString; Wide and Narrow convert between the
// two.
wxString Wide(const std::string& text)
{
    return wxString::FromUTF8(text);
}

std::string Narrow(const wxString& text)
{
    return std::string(text.utf8_str());
}

// The tab strip may need another row (or one row less) for its names.
void RelayoutView(CAppContext& ctx)
{
    // With no view there is nothing to lay out; otherwise the view is laid out again at its
    // current client size.
    if (ctx.view) {
        const wxSize size = ctx.view->GetClientSize();
        ctx.view->DoLayout(size.x, size.y);
    }
}

} // namespace

bool LessIgnoringCase(const std::string& a, const std::string& b)
{
    // CmpNoCase compares without letter case, so "apple" sorts before "Banana", although a plain
    // byte comparison would put 'B' first.
    return Wide(a).CmpNoCase(Wide(b)) < 0;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    // "Work" and "WORK" count as equal here, which is how the dialogs refuse a duplicate name.
    return Wide(a).CmpNoCase(Wide(b)) == 0;
}

// --- Tab Management ------------------------------------------------------

CDlgTabConfig::CDlgTabConfig(wxWindow* parent, CAppContext& ctx)
    : wxDialog(parent, wxID_ANY, "Tab Management"), m_ctx(ctx)
{
    // Rows are appended in the database's tab order, and AppendTab pushes each record alongside,
    // which keeps the list and m_records parallel from the start.
    m_list = new wxListBox(this, IDC_TABS, wxDefaultPosition, FromDIP(wxSize(220, 200)), 0, nullptr, wxLB_SINGLE);
    for (const CTabRecord& tab : ctx.database.Tabs())
        AppendTab(tab.m_name, &tab);
    // Strip items from 2 on map to list rows from 0, so a selected strip item 3 selects row 1.
    // Items 0 and 1, or an index past the list's end, select nothing.
    if (ctx.noteTab && ctx.noteTab->SelectedIndex() > 1 && ctx.noteTab->SelectedIndex() - 2 < static_cast<int>(m_list->GetCount()))
        m_list->SetSelection(ctx.noteTab->SelectedIndex() - 2);

    // Close carries wxID_CANCEL, so it and Escape end the modal dialog without a handler of its
    // own.
    auto* close = new wxButton(this, wxID_CANCEL, "&Close");
    close->SetDefault();
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    const int gap = FromDIP(4);
    // The triple gaps split the buttons into groups: Close, then Add/Rename/Delete, then Up/Down,
    // then Help.
    buttons->Add(close, 0, wxEXPAND | wxBOTTOM, gap * 3);
    buttons->Add(new wxButton(this, IDC_ADD, "&Add"), 0, wxEXPAND | wxBOTTOM, gap);
    buttons->Add(new wxButton(this, IDC_RENAME, "&Rename"), 0, wxEXPAND | wxBOTTOM, gap);
    buttons->Add(new wxButton(this, IDC_DELETE, "&Delete"), 0, wxEXPAND | wxBOTTOM, gap * 3);
    buttons->Add(new wxButton(this, IDC_UP, "&Up"), 0, wxEXPAND | wxBOTTOM, gap);
    buttons->Add(new wxButton(this, IDC_DOWN, "D&own"), 0, wxEXPAND | wxBOTTOM, gap * 3);
    wxButton* help = NewHelpButton(*ctx.help, this, 1116, DialogHelp(166));
    buttons->Add(help, 0, wxEXPAND);

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, "&Tabs:"), 0, wxBOTTOM, gap);
    left->Add(m_list, 1, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(left, 1, wxEXPAND | wxALL, FromDIP(12));
    row->Add(buttons, 0, wxTOP | wxRIGHT | wxBOTTOM, FromDIP(12));
    SetSizerAndFit(row);
    CentreOnParent();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, IDC_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRename(); }, IDC_RENAME);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, IDC_DELETE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnMove(-1); }, IDC_UP);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnMove(+1); }, IDC_DOWN);
    // A double-click on a row does the same as the Rename button.
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnRename(); });
    m_list->SetFocus();
}

// Reads the list box itself, so the result reflects moves and renames already made in the dialog.
std::vector<std::string> CDlgTabConfig::Names() const
{
    std::vector<std::string> names;
    for (unsigned i = 0; i < m_list->GetCount(); ++i)
        names.push_back(Narrow(m_list->GetString(i)));
    return names;
}

// Every new row must come through here, so that m_records gets its entry at the same index as the
// list.
void CDlgTabConfig::AppendTab(const std::string& name, const CTabRecord* record)
{
    m_list->Append(Wide(name));
    m_records.push_back(record);
}

// Only the shown text changes; the record pointer at `index` stays in place.
void CDlgTabConfig::ReplaceTab(int index, const std::string& name)
{
    m_list->SetString(static_cast<unsigned>(index), Wide(name));
}

const CTabRecord* CDlgTabConfig::RecordAt(int index) const
{
    // An index out of range gives nullptr, which Rename treats as nothing to do.
    return index >= 0 && index < static_cast<int>(m_records.size()) ? m_records[index] : nullptr;
}

bool CDlgTabConfig::HoldsIgnoringCase(const std::string& name) const
{
    for (unsigned i = 0; i < m_list->GetCount(); ++i)
        if (EqualIgnoringCase(Narrow(m_list->GetString(i)), name))
            return true;
    return false;
}

void CDlgTabConfig::OnAdd()
{
    // AppendTab is called from inside the modal dialog once the new tab is saved, so the list is
    // already up to date when ShowModal returns.
    CDlgAddTab dialog(*this, m_ctx);
    dialog.ShowModal();
    RelayoutView(m_ctx);
}

void CDlgTabConfig::OnRename()
{
    const int index = m_list->GetSelection();
    if (index == wxNOT_FOUND)
        return;
    // Passing the selected name and its row puts the dialog in rename mode instead of add mode.
    CDlgAddTab dialog(*this, m_ctx, Narrow(m_list->GetString(static_cast<unsigned>(index))), index);
    dialog.ShowModal();
    RelayoutView(m_ctx);
}

void CDlgTabConfig::OnDelete()
{
    const int index = m_list->GetSelection();
    if (index == wxNOT_FOUND)
        return;
    const std::string name = Narrow(m_list->GetString(static_cast<unsigned>(index)));
    // Any answer other than Yes leaves the tab untouched.
    if (m_ctx.messages.ShowMessage("Delete tab [" + name + "]?", "Message", MsgButtons::YesNo, MsgIcon::Warning) !=
        MsgResult::Yes)
        return;
    CNoteDatabase& db = m_ctx.database;
    // The lookup has to come before DeleteTab, since after it the tab is gone whether or not the
    // write succeeded.
    const bool found = db.Tabs().Find(name) != nullptr;
    const bool written = m_ctx.CheckStoreWrite(db.DeleteTab(name), db.SettingsPath());
    // The row leaves the list only when the tab existed and its deletion was written; the strip
    // drops its item in every case.
    if (found && written) {
        m_list->Delete(static_cast<unsigned>(index));
        // The record is erased at the same index, which keeps m_records parallel to the rows.
        m_records.erase(m_records.begin() + index);
    }
    if (m_ctx.noteTab)
        m_ctx.noteTab->DeleteTabItem(name);
    RelayoutView(m_ctx);
}

void CDlgTabConfig::OnMove(int step)
{
    const int index = m_list->GetSelection();
    const int count = static_cast<int>(m_list->GetCount());
    const int to = index + step;
    // This returns when nothing is selected, when there are fewer than two tabs, or when the move
    // would pass either end. For example, row 0 with step -1 gives `to` = -1 and is ignored.
    if (index == wxNOT_FOUND || count < 2 || to < 0 || to >= count)
        return;
    const wxString name = m_list->GetString(static_cast<unsigned>(index));
    // Deleting and reinserting moves the row. With rows A, B, C, index 1 and step +1, the list
    // becomes A, C and then A, C, B, and swapping records 1 and 2 matches that.
    m_list->Delete(static_cast<unsigned>(index));
    m_list->Insert(name, static_cast<unsigned>(to));
    std::swap(m_records[index], m_records[to]);
    // The moved row stays selected, so pressing Up or Down again keeps moving the same tab.
    m_list->SetSelection(to);
    if (m_ctx.noteTab) {
        if (step < 0)
            m_ctx.noteTab->MoveTabItemLeft(Narrow(name));
        else
            m_ctx.noteTab->MoveTabItemRight(Narrow(name));
    }
    // The new order is written at once after every single step.
    WriteOrder();
}

void CDlgTabConfig::WriteOrder()
{
    // The tab list takes the list box's order; records the list does not
    // hold (none, normally) keep their place at the end.
    m_ctx.database.Tabs().Reorder(m_records);
    (void)m_ctx.SaveTabs(); // a failure is told, and the next save writes this too
}

// --- New Tab / Rename Tab -------------------------------------------------

CDlgAddTab::CDlgAddTab(CDlgTabConfig& config, CAppContext& ctx, const std::string& oldName, int index)
    : wxDialog(&config, wxID_ANY, index < 0 ? "New Tab" : "Rename Tab"), m_config(config), m_ctx(ctx),
      m_oldName(oldName), m_index(index)
{
    // A negative index means add mode; otherwise the dialog renames list row `index`.
    const bool adding = index < 0;
    m_name = new wxTextCtrl(this, IDC_NAME, Wide(oldName));
    m_name->SetMinSize(wxSize(FromDIP(240), -1));
    // Kept for the settings it stands for: a new tab always makes (or takes)
    // the tag of its name.
    m_matchingTag = new wxCheckBox(this, IDC_MATCHING_TAG, "Create matching tag");
    // The box is checked in add mode but disabled and hidden, so the user can never change it.
    m_matchingTag->SetValue(adding);
    m_matchingTag->Enable(false);
    m_matchingTag->Hide();

    auto* apply = new wxButton(this, wxID_OK, adding ? "&Add" : "Rename");
    // As the default button, Add or Rename is pressed by Enter.
    apply->SetDefault();
    auto* close = new wxButton(this, wxID_CANCEL, "&Close");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(apply, 0, wxRIGHT, FromDIP(8));
    buttons->Add(close);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, "Tab &Name:"), 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
    column->Add(m_name, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(12) / 3);
    column->Add(m_matchingTag, 0, wxLEFT | wxRIGHT, FromDIP(12));
    column->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(12));
    SetSizerAndFit(column);
    CentreOnParent();
    // Binding wxID_OK replaces the default handler, so the dialog ends only where OnApply calls
    // EndDialog.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnApply(); }, wxID_OK);
    m_name->SetFocus();
    m_name->SelectAll();
}

void CDlgAddTab::OnApply()
{
    const std::string name = Narrow(m_name->GetValue());
    // An empty name shows an error and keeps the dialog open for another try.
    if (name.empty()) {
        m_ctx.messages.ShowMessage("Error, empty tab name is invalid", "Message", MsgButtons::Ok, MsgIcon::Information);
        m_name->SetFocus();
        return;
    }
    // An unchanged name passes as a rename to itself. Any other name the list already holds,
    // ignoring case, ends the dialog as cancelled.
    if (name != m_oldName && m_config.HoldsIgnoringCase(name)) {
        m_ctx.messages.ShowMessage("Error, tab already exists", "Message", MsgButtons::Ok, MsgIcon::Information);
        SetReturnCode(wxID_CANCEL);
        EndDialog(wxID_CANCEL);
        return;
    }
    if (m_index < 0)
        Add(name);
    else
        Rename(name);
    SetReturnCode(wxID_OK);
    EndDialog(wxID_OK);
}

void CDlgAddTab::Add(const std::string& name)
{
    CNoteDatabase& db = m_ctx.database;
    // The tab lists the notes carrying the tag of its name: an existing one
    // (whatever its letter case), or a new one.
    const CTagList& tags = db.Tags();
    // An existing tag matches when its name is equal ignoring letter case, so a tab "work" takes
    // the tag "Work".
    auto same = std::find_if(tags.begin(), tags.end(),
                             [&name](const CTagRecord& tag) { return EqualIgnoringCase(tag.m_name, name); });
    // The slots start zero-filled and only slot 0 is set.
    TagSlots slots{};
    if (same != tags.end()) {
        slots[0] = same->m_id;
    } else {
        // A new tag is added and the tags file written before the tab that refers to it is
        // created.
        slots[0] = db.Tags().Add(name).m_id;
        m_ctx.CheckStoreWrite(db.WriteTags(), db.SettingsPath());
    }
    const CTabRecord* record = &db.Tabs().Add(name, slots);
    // When the save fails, the dialog's list and the strip are left without the new tab.
    if (!m_ctx.SaveTabs())
        return; // kept in memory for the next write
    m_config.AppendTab(name, record);
    CNoteTab* strip = m_ctx.noteTab;
    if (!strip)
        return;
    // The layout is redone before the click, so the strip's rows already hold the new name when
    // the tab is selected.
    strip->AddTabItem(name);
    RelayoutView(m_ctx);
    // The new tab is shown with a first note that carries its tag.
    strip->ClickTab(strip->ItemCount() - 1);
    // Off only while the notes are read-only: the new tab then shows none.
    if (m_ctx.commands)
        (void)m_ctx.commands->Run(ID_NEW);
}

void CDlgAddTab::Rename(const std::string& name)
{
    CNoteDatabase& db = m_ctx.database;
    // The record is found by the row's index in the parallel vector; a null result ends the
    // rename.
    const CTabRecord* record = m_config.RecordAt(m_index);
    if (!record)
        return;
    db.Tabs().Rename(*record, name);
    m_config.ReplaceTab(m_index, name);
    // Every non-zero tag slot of the tab is renamed, and the old name is passed along with each
    // id.
    for (int32_t id : record->m_tagIds)
        if (id != 0)
            m_ctx.CheckStoreWrite(db.RenameTag(m_oldName, id, name), db.SettingsPath());
    (void)m_ctx.SaveTabs(); // a failure is told, and the next save writes this too
    // The strip finds its item by the old name, so m_oldName, not the new one, identifies it.
    if (m_ctx.noteTab)
        m_ctx.noteTab->RenameTabItem(m_oldName, name);
}

// --- Assign Note to Tab(s) ------------------------------------------------

CDialogNoteTag::CDialogNoteTag(wxWindow* parent, CAppContext& ctx, const CNoteRecord& note)
    : wxDialog(parent, wxID_ANY, "Assign Note to Tab(s)"), m_ctx(ctx), m_note(note)
{
    std::vector<const CTagRecord*> tags;
    for (const CTagRecord& tag : ctx.database.Tags())
        tags.push_back(&tag);
    // stable_sort keeps the database order between names that are equal ignoring case, such as
    // "Work" and "work".
    std::stable_sort(tags.begin(), tags.end(),
                     [](const CTagRecord* a, const CTagRecord* b) { return LessIgnoringCase(a->m_name, b->m_name); });
    m_list = new wxCheckListBox(this, IDC_TAGS, wxDefaultPosition, FromDIP(wxSize(240, 200)));
    for (const CTagRecord* tag : tags) {
        const unsigned item = static_cast<unsigned>(m_list->Append(Wide(tag->m_name)));
        // m_ids is filled in step with the rows, so row i's tag id is m_ids[i].
        m_ids.push_back(tag->m_id);
        // A tag with id 0 is never shown as checked.
        if (tag->m_id != 0 && note.HasTag(tag->m_id))
            m_list->Check(item);
    }
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, "&Available Tabs:"), 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
    column->Add(m_list, 1, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(4));
    auto* buttons = new wxStdDialogButtonSizer;
    auto* update = new wxButton(this, wxID_OK, "&Update");
    update->SetDefault();
    buttons->AddButton(update);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    column->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(12));
    SetSizerAndFit(column);
    CentreOnParent();
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnUpdate(); }, wxID_OK);
    m_list->SetFocus();
}

void CDialogNoteTag::OnUpdate()
{
    TagSlots slots{};
    size_t used = 0;
    // Checked ids are copied in list order until every slot is used; any tag checked after the
    // slots are full is dropped.
    for (unsigned i = 0; i < m_list->GetCount() && used < slots.size(); ++i)
        if (m_list->IsChecked(i))
            slots[used++] = m_ids[i];
    // Slots left unfilled stay 0.
    m_ctx.database.SetNoteTags(m_note, slots);
    (void)m_ctx.SaveDatabase(); // a failure is told, and the next save writes this too
    SetReturnCode(wxID_OK);
    EndDialog(wxID_OK);
}

bool AssignNoteToTabs(CAppContext& ctx, wxWindow* parent, const CNoteRecord& note)
{
    {
        // The dialog sits in its own block, so it is closed and destroyed before the tab strip is
        // checked.
        CDialogNoteTag dialog(parent, ctx, note);
        if (dialog.ShowModal() != wxID_OK)
            return false;
    }
    // A note taken out of the user tab shown leaves its list.
    if (ctx.noteTab && !ctx.noteTab->NoteBelongsToCurrentTab(note))
        ctx.noteTab->ReloadKeepingNote();
    return true;
}
