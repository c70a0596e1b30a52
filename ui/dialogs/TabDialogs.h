#pragma once
#include <string>
#include <vector>
#include <wx/dialog.h>

class CAppContext;
class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxListBox;
class wxTextCtrl;
struct CNoteRecord;
struct CTabRecord;

// "Tab Management": the user tabs in their order, added, renamed, deleted
// and moved; the tab strip follows each change and the settings file is
// rewritten.
class CDlgTabConfig : public wxDialog {
public:
    enum { IDC_TABS = 1049, IDC_UP = 1050, IDC_DOWN = 1051, IDC_ADD = 1052, IDC_RENAME = 1053, IDC_DELETE = 1055 };

    CDlgTabConfig(wxWindow* parent, CAppContext& ctx);

    wxListBox* TabList() const { return m_list; }
    // The names the list holds, in its order.
    std::vector<std::string> Names() const;

    // For the New Tab / Rename Tab dialog.
    void AppendTab(const std::string& name, const CTabRecord* record);
    void ReplaceTab(int index, const std::string& name);
    const CTabRecord* RecordAt(int index) const;
    // True when the list holds `name` ignoring letter case.
    bool HoldsIgnoringCase(const std::string& name) const;

private:
    void OnAdd();
    void OnRename();
    void OnDelete();
    void OnMove(int step);
    void WriteOrder();

    CAppContext& m_ctx;
    wxListBox* m_list = nullptr;
    std::vector<const CTabRecord*> m_records; // parallel to the list's items
};

// "New Tab" or "Rename Tab": asks for a tab name and applies it.
class CDlgAddTab : public wxDialog {
public:
    enum { IDC_NAME = 1057, IDC_MATCHING_TAG = 1058 };

    // Add mode when `index` < 0; otherwise renames list item `index` (`oldName`).
    CDlgAddTab(CDlgTabConfig& config, CAppContext& ctx, const std::string& oldName = {}, int index = -1);

    wxTextCtrl* NameEdit() const { return m_name; }

private:
    void OnApply();
    void Add(const std::string& name);
    void Rename(const std::string& name);

    CDlgTabConfig& m_config;
    CAppContext& m_ctx;
    std::string m_oldName;
    int m_index;
    wxTextCtrl* m_name = nullptr;
    wxCheckBox* m_matchingTag = nullptr;
};

// "Assign Note to Tab(s)": the tags a note carries, checked in a list of
// every tag; Update gives the note the checked ones (five at most).
class CDialogNoteTag : public wxDialog {
public:
    enum { IDC_TAGS = 1055 };

    CDialogNoteTag(wxWindow* parent, CAppContext& ctx, const CNoteRecord& note);

    wxCheckListBox* TagList() const { return m_list; }

private:
    void OnUpdate();

    CAppContext& m_ctx;
    const CNoteRecord& m_note;
    wxCheckListBox* m_list = nullptr;
    std::vector<int32_t> m_ids; // parallel to the list's items
};

// What the title bar's Tabs button does for `note`: the dialog, then, when
// the note left the tab shown, that tab again without it. True unless cancelled.
bool AssignNoteToTabs(CAppContext& ctx, wxWindow* parent, const CNoteRecord& note);

// Sorts names as a sorted list box does: ignoring letter case.
bool LessIgnoringCase(const std::string& a, const std::string& b);
bool EqualIgnoringCase(const std::string& a, const std::string& b);
