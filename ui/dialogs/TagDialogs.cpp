/*
 * Edits the tag list through a copy held in the dialog: m_items holds (name, id) pairs sorted
 * ignoring case and parallel to the list box. CDlgAddTag adds or renames entries in that copy
 * through Insert, Remove and IdAt. After an add, or a rename that ends with OK, RebuildTags
 * replaces the database's tags with the copy and writes the tags file. Deleting also removes the
 * tag from notes and tabs. The tab strip is reselected after renames and deletions so that it
 * shows the new state.
 */
#include "ui/dialogs/TagDialogs.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/base/AppContext.h"
#include "ui/dialogs/TabDialogs.h"
#include "ui/views/NoteTab.h"
#include "platform/UserMessages.h"
#include "store/NoteDatabase.h"

namespace {

std::string Narrow(const wxString& text)
{
    return std::string(text.utf8_str());
}

} // namespace

// --- Tag Configuration ----------------------------------------------------

CDialogTagConfig::CDialogTagConfig(wxWindow* parent, CAppContext& ctx)
    : wxDialog(parent, wxID_ANY, "Tag Configuration"), m_ctx(ctx)
{
    // Rows come in through Insert, so the list is sorted ignoring case even when the database's
    // tags are not.
    m_list = new wxListBox(this, IDC_TAGS, wxDefaultPosition, FromDIP(wxSize(220, 220)), 0, nullptr, wxLB_SINGLE);
    for (const CTagRecord& tag : ctx.database.Tags())
        Insert(tag.m_name, tag.m_id);

    auto* close = new wxButton(this, wxID_CANCEL, "&Close");
    close->SetDefault();
    const int gap = FromDIP(4);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(close, 0, wxEXPAND | wxBOTTOM, gap * 3);
    buttons->Add(new wxButton(this, IDC_ADD, "&Add"), 0, wxEXPAND | wxBOTTOM, gap);
    buttons->Add(new wxButton(this, IDC_RENAME, "&Rename"), 0, wxEXPAND | wxBOTTOM, gap);
    buttons->Add(new wxButton(this, IDC_DELETE, "&Delete"), 0, wxEXPAND);
    // Rename and Delete start disabled; UpdateButtons enables them once a row is selected.
    FindWindow(IDC_RENAME)->Disable();
    FindWindow(IDC_DELETE)->Disable();

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(new wxStaticText(this, wxID_ANY, "Available Tags:"), 0, wxBOTTOM, gap);
    left->Add(m_list, 1, wxEXPAND);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(left, 1, wxEXPAND | wxALL, FromDIP(12));
    row->Add(buttons, 0, wxTOP | wxRIGHT | wxBOTTOM, FromDIP(12));
    SetSizerAndFit(row);
    CentreOnParent();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnAdd(); }, IDC_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnRename(); }, IDC_RENAME);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnDelete(); }, IDC_DELETE);
    m_list->Bind(wxEVT_LISTBOX, [this](wxCommandEvent&) { UpdateButtons(); });
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnRename(); });
    m_list->SetFocus();
}

std::vector<std::string> CDialogTagConfig::Names() const
{
    std::vector<std::string> names;
    // Reads m_items, which always holds the same names in the same order as the list box.
    for (const auto& item : m_items)
        names.push_back(item.first);
    return names;
}

bool CDialogTagConfig::HoldsIgnoringCase(const std::string& name) const
{
    return std::any_of(m_items.begin(), m_items.end(),
                       [&name](const auto& item) { return EqualIgnoringCase(item.first, name); });
}

int CDialogTagConfig::Insert(const std::string& name, int32_t id)
{
    // upper_bound with a case-insensitive less finds the first item after `name`. With "apple" and
    // "Cherry", inserting "banana" lands at index 1, and a name equal ignoring case goes after the
    // existing one.
    auto at = std::upper_bound(m_items.begin(), m_items.end(), name,
                               [](const std::string& n, const auto& item) { return LessIgnoringCase(n, item.first); });
    const int index = static_cast<int>(at - m_items.begin());
    m_items.insert(at, {name, id});
    // The list box gets the same index, which keeps it parallel to m_items.
    m_list->Insert(wxString::FromUTF8(name), static_cast<unsigned>(index));
    return index;
}

void CDialogTagConfig::Remove(int index)
{
    // Only the copy changes here; the database follows when RebuildTags runs.
    m_items.erase(m_items.begin() + index);
    m_list->Delete(static_cast<unsigned>(index));
}

void CDialogTagConfig::UpdateButtons()
{
    // The buttons are enabled only when the list is not empty and a row is selected.
    const bool any = !m_items.empty() && m_list->GetSelection() != wxNOT_FOUND;
    FindWindow(IDC_RENAME)->Enable(any);
    FindWindow(IDC_DELETE)->Enable(any);
}

void CDialogTagConfig::RebuildTags()
{
    CNoteDatabase& db = m_ctx.database;
    std::vector<CTagRecord> tags;
    // The tags are rebuilt in the dialog's sorted order, so the database takes that order too.
    for (const auto& [name, id] : m_items)
        tags.push_back({name, id});
    db.Tags().Replace(tags);
    m_ctx.CheckStoreWrite(db.WriteTags(), db.SettingsPath());
}

void CDialogTagConfig::OnAdd()
{
    CDlgAddTag dialog(*this, m_ctx);
    dialog.ShowModal();
    // RebuildTags runs even when no tag was added, and the tags file is written again.
    RebuildTags();
    UpdateButtons();
}

void CDialogTagConfig::OnRename()
{
    const int index = m_list->GetSelection();
    if (index == wxNOT_FOUND)
        return;
    CDlgAddTag dialog(*this, m_ctx, index);
    if (dialog.ShowModal() == wxID_OK) {
        RebuildTags();
        // Tabs named after the tag show it with the notes it lists.
        if (m_ctx.noteTab)
            m_ctx.noteTab->SelectTab(true);
    }
    UpdateButtons();
}

void CDialogTagConfig::OnDelete()
{
    const int index = m_list->GetSelection();
    if (index == wxNOT_FOUND)
        return;
    // The pair is copied before Remove erases it from m_items.
    const auto [name, id] = m_items[static_cast<size_t>(index)];
    if (m_ctx.messages.ShowMessage("Delete tag [" + name + "]?", "Message", MsgButtons::YesNo, MsgIcon::Warning) !=
        MsgResult::Yes)
        return;
    Remove(index);
    RebuildTags();
    UpdateButtons();
    CNoteDatabase& db = m_ctx.database;
    // The notes and the tabs lose the tag; both files are rewritten.
    m_ctx.CheckStoreWrite(db.RemoveTagEverywhere(id), db.LastFailure().rfind(db.SettingsPath(), 0) == 0
                                                          ? db.SettingsPath()
                                                          : db.DatabasePath());
    if (m_ctx.noteTab)
        m_ctx.noteTab->SelectTab(true);
}

// --- Add Tag(s) / Rename Tag ----------------------------------------------

CDlgAddTag::CDlgAddTag(CDialogTagConfig& config, CAppContext& ctx, int oldIndex)
    : wxDialog(&config, wxID_ANY, oldIndex < 0 ? "Add Tag(s)" : "Rename Tag"), m_config(config), m_ctx(ctx),
      m_oldIndex(oldIndex)
{
    const bool adding = oldIndex < 0;
    // In rename mode the box starts with the name at that row.
    m_name = new wxTextCtrl(this, IDC_NAME,
                            adding ? wxString() : wxString::FromUTF8(config.Names()[static_cast<size_t>(oldIndex)]));
    m_name->SetMinSize(wxSize(FromDIP(240), -1));
    auto* apply = new wxButton(this, wxID_OK, adding ? "&Add" : "&Rename");
    apply->SetDefault();
    auto* close = new wxButton(this, wxID_CANCEL, adding ? "&Close" : "&Cancel");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(apply, 0, wxRIGHT, FromDIP(8));
    buttons->Add(close);
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(new wxStaticText(this, wxID_ANY, "Please enter tag name"), 0, wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
    column->Add(m_name, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(4));
    column->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(12));
    SetSizerAndFit(column);
    CentreOnParent();
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnApply(); }, wxID_OK);
    m_name->SetFocus();
    m_name->SelectAll();
}

void CDlgAddTag::OnApply()
{
    const std::string name = Narrow(m_name->GetValue());
    // An empty name is ignored and the dialog stays open.
    if (name.empty())
        return;
    // Any name the list already holds, ignoring case, is refused and the dialog stays open.
    if (m_config.HoldsIgnoringCase(name)) {
        m_ctx.messages.ShowMessage("Error, tag already exists", "Message", MsgButtons::Ok, MsgIcon::Information);
        m_name->SetFocus();
        return;
    }
    // In add mode each name takes a fresh id at once, and the dialog stays open for the next name.
    if (m_oldIndex < 0) {
        // Ready for the next name.
        m_config.Insert(name, m_ctx.database.Tags().TakeNextId());
        m_name->Clear();
        m_name->SetFocus();
        return;
    }
    // The id is kept while the row is removed and reinserted, so the renamed tag may move to
    // another row.
    const int32_t id = m_config.IdAt(m_oldIndex);
    m_config.Remove(m_oldIndex);
    m_config.Insert(name, id);
    m_newName = name;
    SetReturnCode(wxID_OK);
    EndDialog(wxID_OK);
}
