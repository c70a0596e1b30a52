#pragma once
#include <string>
#include <utility>
#include <vector>
#include <wx/dialog.h>

class CAppContext;
class wxListBox;
class wxTextCtrl;

// "Tag Configuration": the tags sorted by name, added, renamed and deleted.
// The list is the working copy: after each change the store's tag list is
// rebuilt from it, in its order, and written.
class CDialogTagConfig : public wxDialog {
public:
    enum { IDC_TAGS = 1041, IDC_RENAME = 1042, IDC_DELETE = 1043, IDC_ADD = 1044 };

    CDialogTagConfig(wxWindow* parent, CAppContext& ctx);

    wxListBox* TagList() const { return m_list; }
    std::vector<std::string> Names() const;

    // For Add Tag(s) / Rename Tag.
    bool HoldsIgnoringCase(const std::string& name) const;
    // Puts the tag in its sorted place; returns that place.
    int Insert(const std::string& name, int32_t id);
    void Remove(int index);
    int32_t IdAt(int index) const { return m_items[index].second; }

private:
    void OnAdd();
    void OnRename();
    void OnDelete();
    void UpdateButtons();
    void RebuildTags();

    CAppContext& m_ctx;
    wxListBox* m_list = nullptr;
    std::vector<std::pair<std::string, int32_t>> m_items; // parallel to the list
};

// "Add Tag(s)" (stays open for more names until Close) or "Rename Tag".
class CDlgAddTag : public wxDialog {
public:
    enum { IDC_NAME = 1040 };

    // Rename mode when `oldIndex` >= 0: the list item being renamed.
    CDlgAddTag(CDialogTagConfig& config, CAppContext& ctx, int oldIndex = -1);

    wxTextCtrl* NameEdit() const { return m_name; }
    // The new name a rename handed back.
    const std::string& NewName() const { return m_newName; }

private:
    void OnApply();

    CDialogTagConfig& m_config;
    CAppContext& m_ctx;
    int m_oldIndex;
    wxTextCtrl* m_name = nullptr;
    std::string m_newName;
};
