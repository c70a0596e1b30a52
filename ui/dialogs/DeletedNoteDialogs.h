#pragma once
#include <vector>
#include <wx/dialog.h>

class CAppContext;
class wxButton;
class wxCheckListBox;
struct CNoteRecord;

// "Recover Note Database": a warning, Recover, and Cancel as the default
// button. Recover rebuilds the note list from the note files and shows
// "All Notes".
class CDialogRecoverNote : public wxDialog {
public:
    CDialogRecoverNote(wxWindow* parent, CAppContext& ctx);

private:
    void OnRecover();
    CAppContext& m_ctx;
};

// The check list of deleted notes both bin dialogs share, sorted by title.
class CDeletedNotesList {
public:
    enum { IDC_NOTES = 1094 };
    CDeletedNotesList(wxDialog& dialog, CAppContext& ctx);

    wxCheckListBox* List() const { return m_list; }
    std::vector<const CNoteRecord*> Checked() const;
    bool AnyChecked() const;
    bool Empty() const { return m_notes.empty(); }
    void CheckAll();

private:
    wxCheckListBox* m_list = nullptr;
    std::vector<const CNoteRecord*> m_notes; // parallel to the list
};

// "Restore Deleted Notes": the checked notes come back and are listed under "Search".
class CRestoreDeletedNotes : public wxDialog {
public:
    CRestoreDeletedNotes(wxWindow* parent, CAppContext& ctx);
    wxCheckListBox* NoteList() const { return m_notes.List(); }

private:
    void OnRestore();
    CAppContext& m_ctx;
    CDeletedNotesList m_notes;
    wxButton* m_restore = nullptr;
};

// "Purge Deleted Notes and Files": the checked notes go for good with their
// files; Purge Files removes the bin folder's files no live note uses.
class CDlgPurgeNotes : public wxDialog {
public:
    enum { IDC_SELECT_ALL = 1095, IDC_PURGE_FILES = 3 };
    CDlgPurgeNotes(wxWindow* parent, CAppContext& ctx);
    wxCheckListBox* NoteList() const { return m_notes.List(); }

private:
    void OnPurgeNotes();
    void OnPurgeFiles();
    CAppContext& m_ctx;
    CDeletedNotesList m_notes;
    wxButton* m_purge = nullptr;
    wxButton* m_selectAll = nullptr;
};
