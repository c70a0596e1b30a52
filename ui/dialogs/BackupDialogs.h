#pragma once
#include <memory>
#include <string>
#include <thread>
#include <wx/dialog.h>
#include <wx/timer.h>

class CAppContext;
class IUserMessages;
class wxButton;
class wxGauge;
class wxStaticText;
class wxTextCtrl;
struct CBackupProgressShare;

// "Backup Notes": proposes an archive named with the time stamp on the
// desktop, lets the user choose another folder, and writes the storage
// folder into it on a worker thread while the dialog shows each file's name
// and a progress bar; the window keeps repainting meanwhile.
class CDlgBackup : public wxDialog {
public:
    enum { IDC_PATH = 1096, IDC_BROWSE = 1097, IDC_PROGRESS = 1098, IDC_CURRENT = 1099 };

    // `messages` tells the outcome; it must outlive the dialog.
    CDlgBackup(wxWindow* parent, CAppContext& ctx, IUserMessages& messages);
    ~CDlgBackup() override;

    wxTextCtrl* PathEdit() const { return m_path; }
    wxGauge* Progress() const { return m_gauge; }
    wxStaticText* CurrentFile() const { return m_current; }
    // What the Backup button does; the dialog closes itself when the work ends.
    void StartBackup();
    bool Running() const { return m_worker.joinable(); }
    // Files added so far, as last shown; the highest the bar reached.
    int ShownProgress() const { return m_shownMax; }

private:
    void OnBrowse();
    void OnPoll();
    void OnDone();

    CAppContext& m_ctx;
    IUserMessages& m_messages;
    wxTextCtrl* m_path = nullptr;
    wxButton* m_backup = nullptr;
    wxButton* m_browse = nullptr;
    wxButton* m_cancel = nullptr;
    wxStaticText* m_current = nullptr;
    wxGauge* m_gauge = nullptr;
    wxTimer m_poll;
    int m_shownMax = 0;
    std::shared_ptr<CBackupProgressShare> m_share;
    std::thread m_worker;
};

// "Restore Notes": a progress window without buttons. Once shown it
// replaces the storage folder's files with the archive's on a worker
// thread, then reloads everything and closes itself. A corrupt archive
// changes nothing and says why.
class CDlgRestoreNotes : public wxDialog {
public:
    enum { IDC_PROGRESS = 1098, IDC_CURRENT = 1099 };

    CDlgRestoreNotes(wxWindow* parent, CAppContext& ctx, IUserMessages& messages, std::string archivePath);
    ~CDlgRestoreNotes() override;

    wxGauge* Progress() const { return m_gauge; }
    int ShownProgress() const { return m_shownMax; }
    bool Running() const { return m_worker.joinable(); }
    // Asked to close from outside (the program's end) while files are being
    // moved, the dialog stays until they are; it closes itself then.
    void EndModal(int code) override;

private:
    void Start();
    void OnPoll();
    void OnDone();

    CAppContext& m_ctx;
    IUserMessages& m_messages;
    std::string m_archive;
    bool m_pending = true;
    wxStaticText* m_current = nullptr;
    wxGauge* m_gauge = nullptr;
    wxTimer m_poll;
    int m_shownMax = 0;
    std::shared_ptr<CBackupProgressShare> m_share;
    std::thread m_worker;
    std::string m_refusedBefore; // why the store was read-only before the restore, if it was
};

// The Restore Notes command: the warning, the archive's choice, the progress
// window and the reload.
void RestoreNotesCommand(CAppContext& ctx);
