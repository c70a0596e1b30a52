/*
 * Runs the Backup Notes and Restore Notes dialogs. Each one starts a worker thread that calls the
 * archive core and reports into a CBackupProgressShare guarded by a mutex. A wxTimer on the UI
 * thread reads that share every kPollMs to move the gauge and the file name, and when it sees done
 * it joins the worker, shows the outcome and ends the dialog. Both the dialog and the thread's
 * lambda hold the share through shared_ptr. Restore also waits until its window is shown, takes
 * the notes off screen, stops the reminder tick and refuses store writes. Afterwards it either
 * reloads the store or puts the earlier refusal back. RestoreNotesCommand runs the warning, the
 * file choice, the modal dialog and, if asked, a deferred exit.
 */
#include "ui/dialogs/BackupDialogs.h"

#include <cstdio>
#include <mutex>
#include <optional>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include <wx/frame.h>
#include "ui/views/ViewSet.h"
#include "backup/BackupArchive.h"
#include "backup/BackupName.h"
#include "backup/RestoreArchive.h"
#include "ui/dialogs/FileChooser.h"
#include "ui/dialogs/FolderChooser.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/NotePane.h"
#include "ui/views/NoteTab.h"
#include "platform/Clock.h"
#include "platform/UserMessages.h"
#include "store/NoteDatabase.h"

// What the worker tells the dialog: the file it is at and, at the end, the
// outcome. The worker only stores; the dialog's timer reads, so the work
// never waits for the window.
struct CBackupProgressShare : public IBackupProgress {
    // Guards every field below: OnFile and the Run functions write them on the worker thread,
    // while ShowProgress and OnDone read them on the UI thread.
    std::mutex mutex;
    std::string name;
    // Holds -1 and 0 until the first OnFile call, and ShowProgress leaves the widgets alone while
    // count is 0.
    int index = -1;
    int count = 0;
    // Set under the same lock as the result, so once the UI thread sees done, the matching
    // optional is already filled.
    bool done = false;
    // A share serves a single run, so only one of these two optionals is ever filled: backup by
    // RunBackup, restore by RunRestore.
    std::optional<CBackupResult> backup;
    std::optional<CRestoreResult> restore;

    // Runs on the worker thread once per file. ShowProgress treats `at` as zero-based.
    void OnFile(const std::string& entryName, int at, int total) override
    {
        std::lock_guard lock(mutex);
        name = entryName;
        index = at;
        count = total;
    }
};

namespace {

// Polling interval while a worker runs; the restore dialog checks every 100 ms before it starts.
constexpr int kPollMs = 50;

// The backup core, called from here only.
void RunBackup(CBackupProgressShare& share, const std::string& storageFolder, const std::string& archive)
{
    // The core runs without the lock held. Only the final store of the result and done takes the
    // lock, so progress reads are never blocked for long.
    CBackupResult result = BackupStorageFolder(storageFolder, archive, share);
    std::lock_guard lock(share.mutex);
    share.backup = std::move(result);
    share.done = true;
}

// The restore core, called from here only.
void RunRestore(CBackupProgressShare& share, const std::string& storageFolder, const std::string& archive)
{
    CRestoreResult result = RestoreStorageFolder(storageFolder, archive, share);
    std::lock_guard lock(share.mutex);
    share.restore = std::move(result);
    share.done = true;
}

BackupMessages DescribeBackup(const CBackupResult& result)
{
    return DescribeBackupResult(result);
}

BackupMessages DescribeRestore(const CRestoreResult& result)
{
    return DescribeRestoreResult(result);
}

// Shows each message as its own OK box, in list order; an empty list shows nothing.
void Tell(IUserMessages& messages, const BackupMessages& list)
{
    for (const CBackupMessage& m : list)
        messages.ShowMessage(m.text, m.caption, MsgButtons::Ok, m.icon);
}

// Moves the bar and the file name to what the worker reached; false when
// the worker has not finished yet.
bool ShowProgress(CBackupProgressShare& share, wxGauge& gauge, wxStaticText& current, int& shownMax)
{
    // Copies the fields under the lock and updates the widgets after it is released, so the
    // worker's OnFile never waits on painting.
    std::string name;
    int index = -1, count = 0;
    bool done = false;
    {
        std::lock_guard lock(share.mutex);
        name = share.name;
        index = share.index;
        count = share.count;
        done = share.done;
    }
    if (count > 0) {
        if (gauge.GetRange() != count)
            gauge.SetRange(count);
        // Shows the number of files reached, capped at count. For example, index 4 with count 10
        // sets the bar to 5.
        gauge.SetValue(std::min(count, index + 1));
        // Never goes down, so ShownProgress reports the highest value the bar has shown.
        shownMax = std::max(shownMax, index + 1);
        const wxString text = wxString::FromUTF8(name);
        // Comparing first avoids a relabel and repaint when the same file is still current.
        if (current.GetLabel() != text)
            current.SetLabel(text);
    }
    return done;
}

wxStaticBoxSizer* Group(wxDialog& dialog, const wxString& label)
{
    return new wxStaticBoxSizer(wxVERTICAL, &dialog, label);
}

// EndModal is only for a modal dialog, so a modeless one is hidden instead. The return code is set
// either way, so GetReturnCode gives the result in both cases.
void EndOrHide(wxDialog& dialog, int code)
{
    dialog.SetReturnCode(code);
    if (dialog.IsModal())
        dialog.EndModal(code);
    else
        dialog.Hide();
}

} // namespace

// --- Backup Notes ------------------------------------------------------------

CDlgBackup::CDlgBackup(wxWindow* parent, CAppContext& ctx, IUserMessages& messages)
    : wxDialog(parent, wxID_ANY, "Backup Notes"), m_ctx(ctx), m_messages(messages), m_poll(this)
{
    const int gap = FromDIP(6);
    auto* pathGroup = Group(*this, "Backup File Path && Name");
    // The default archive path comes from the store's clock, converted through the file-name
    // encoding. The field is read-only, so only Browse can change it.
    m_path = new wxTextCtrl(pathGroup->GetStaticBox(), IDC_PATH,
                            wxString(DefaultBackupArchivePath(ctx.database.Clock().Now()).c_str(), *wxConvFileName),
                            wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    m_path->SetMinSize(wxSize(FromDIP(480), -1));
    m_browse = new wxButton(pathGroup->GetStaticBox(), IDC_BROWSE, "...", wxDefaultPosition, wxDefaultSize,
                            wxBU_EXACTFIT);
    auto* pathRow = new wxBoxSizer(wxHORIZONTAL);
    pathRow->Add(m_path, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    pathRow->Add(m_browse, 0, wxALIGN_CENTER_VERTICAL);
    pathGroup->Add(pathRow, 0, wxEXPAND | wxALL, gap);

    auto* currentGroup = Group(*this, "Current File");
    m_current = new wxStaticText(currentGroup->GetStaticBox(), IDC_CURRENT, wxEmptyString, wxDefaultPosition,
                                 wxDefaultSize, wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
    currentGroup->Add(m_current, 0, wxEXPAND | wxALL, gap);

    auto* statusGroup = Group(*this, "Backup Status");
    m_gauge = new wxGauge(statusGroup->GetStaticBox(), IDC_PROGRESS, 100);
    statusGroup->Add(m_gauge, 0, wxEXPAND | wxALL, gap);

    m_backup = new wxButton(this, wxID_OK, "Backup");
    m_backup->SetDefault();
    m_cancel = new wxButton(this, wxID_CANCEL, "Cancel");
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->AddStretchSpacer();
    buttons->Add(m_backup, 0, wxRIGHT, FromDIP(8));
    buttons->Add(m_cancel);

    auto* column = new wxBoxSizer(wxVERTICAL);
    const int margin = FromDIP(12);
    column->Add(pathGroup, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, margin);
    column->Add(currentGroup, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, margin);
    column->Add(statusGroup, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, margin);
    column->Add(buttons, 0, wxEXPAND | wxALL, margin);
    SetSizerAndFit(column);
    CentreOnParent();

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnBrowse(); }, IDC_BROWSE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { StartBackup(); }, wxID_OK);
    // Has no id filter: m_poll is owned by this dialog, so its ticks arrive here.
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { OnPoll(); });
    // The archive is being written: the dialog stays until it is done.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& event) {
        // While the worker runs, closing is vetoed when it can be. When it cannot, the window
        // closes and the destructor waits for the worker.
        if (Running() && event.CanVeto())
            event.Veto();
        else
            event.Skip();
    });
    // Swallows Escape only while the worker runs, so before the backup starts Escape still cancels
    // the dialog.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (!(Running() && event.GetKeyCode() == WXK_ESCAPE))
            event.Skip();
    });
    m_backup->SetFocus();
}

CDlgBackup::~CDlgBackup()
{
    // A std::thread that is destroyed while still joinable calls std::terminate, so the worker is
    // joined first.
    if (m_worker.joinable())
        m_worker.join();
}

void CDlgBackup::OnBrowse()
{
    // Converted to the file-system encoding with surrounding blanks stripped, so the chooser opens
    // near the current path.
    const std::string text = std::string(m_path->GetValue().Strip(wxString::both).fn_str());
    const std::optional<std::string> folder = BrowseForFolder(m_ctx, BackupChooserStartFolder(text), this);
    // If the chooser is cancelled, the path stays as it was. A chosen folder gets a new
    // time-stamped archive name.
    if (folder)
        m_path->SetValue(wxString(BackupArchivePath(*folder, m_ctx.database.Clock().Now()).c_str(), *wxConvFileName));
}

void CDlgBackup::StartBackup()
{
    // Guards against a second start while a worker exists.
    if (Running())
        return;
    m_backup->Disable();
    m_browse->Disable();
    // With Cancel disabled, closing vetoed and Escape swallowed, OnDone is the only way the dialog
    // ends during a run.
    m_cancel->Disable();
    // The note being typed goes into the archive as it stands.
    if (m_ctx.noteList && m_ctx.noteList->m_currentPane)
        m_ctx.noteList->m_currentPane->Save(false);
    // Each run gets a fresh share, so no file name or result from an earlier run can leak into
    // this one.
    m_share = std::make_shared<CBackupProgressShare>();
    // Read on the UI thread before the thread starts. The lambda captures the folder and the
    // archive by value and the share by shared_ptr.
    const std::string archive(m_path->GetValue().fn_str());
    m_worker = std::thread(
        [share = m_share, folder = m_ctx.database.StorageFolder(), archive] { RunBackup(*share, folder, archive); });
    m_poll.Start(kPollMs);
}

void CDlgBackup::OnPoll()
{
    // m_share is empty until StartBackup, so early ticks do nothing.
    if (m_share && ShowProgress(*m_share, *m_gauge, *m_current, m_shownMax))
        OnDone();
}

void CDlgBackup::OnDone()
{
    // The timer stops first so no later tick can call OnDone again. The join returns quickly
    // because done is set just before the worker returns.
    m_poll.Stop();
    m_worker.join();
    m_current->SetLabel(wxEmptyString);
    CBackupResult result;
    {
        std::lock_guard lock(m_share->mutex);
        // Filled for certain, because done was seen only after RunBackup stored it.
        result = std::move(*m_share->backup);
    }
    Tell(m_messages, DescribeBackup(result));
    // The dialog returns wxID_OK only when the backup succeeded.
    EndOrHide(*this, result.status == BackupStatus::Succeeded ? wxID_OK : wxID_CANCEL);
}

// --- Restore Notes -------------------------------------------------------------

CDlgRestoreNotes::CDlgRestoreNotes(wxWindow* parent, CAppContext& ctx, IUserMessages& messages, std::string archive)
    : wxDialog(parent, wxID_ANY, "Restore Notes", wxDefaultPosition, wxDefaultSize, wxCAPTION),
      m_ctx(ctx), m_messages(messages), m_archive(std::move(archive)), m_poll(this)
{
    const int gap = FromDIP(6);
    auto* currentGroup = Group(*this, "Current File");
    m_current = new wxStaticText(currentGroup->GetStaticBox(), IDC_CURRENT, wxEmptyString, wxDefaultPosition,
                                 wxSize(FromDIP(380), -1), wxST_ELLIPSIZE_MIDDLE | wxST_NO_AUTORESIZE);
    currentGroup->Add(m_current, 0, wxEXPAND | wxALL, gap);
    auto* statusGroup = Group(*this, "Restore Status");
    m_gauge = new wxGauge(statusGroup->GetStaticBox(), IDC_PROGRESS, 100);
    statusGroup->Add(m_gauge, 0, wxEXPAND | wxALL, gap);
    auto* column = new wxBoxSizer(wxVERTICAL);
    const int margin = FromDIP(12);
    column->Add(currentGroup, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, margin);
    column->Add(statusGroup, 0, wxEXPAND | wxALL, margin);
    SetSizerAndFit(column);
    CentreOnParent();

    // The work starts once the window is on screen, so that it paints first.
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        if (m_pending) {
            if (IsShown())
                Start();
            return;
        }
        OnPoll();
    });
    // With only a caption and the close always vetoed when it can be, the dialog ends only through
    // EndOrHide in OnDone.
    Bind(wxEVT_CLOSE_WINDOW, [](wxCloseEvent& event) {
        if (event.CanVeto())
            event.Veto(); // it closes itself when done
        else
            event.Skip();
    });
    // Escape is always swallowed, so the keyboard cannot cancel a restore.
    Bind(wxEVT_CHAR_HOOK, [](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_ESCAPE)
            event.Skip();
    });
    m_poll.Start(100);
}

// Clears restoreRunning here as well, so the flag does not stay set if the dialog is destroyed
// without reaching OnDone.
CDlgRestoreNotes::~CDlgRestoreNotes()
{
    if (m_worker.joinable())
        m_worker.join();
    m_ctx.restoreRunning = false;
}

void CDlgRestoreNotes::EndModal(int code)
{
    // Refuses while the worker runs. OnDone joins the worker before calling EndOrHide, so
    // Running() is false by then and the call goes through.
    if (Running())
        return;
    wxDialog::EndModal(code);
}

void CDlgRestoreNotes::Start()
{
    // Cleared first, so every later tick goes to OnPoll instead of calling Start again.
    m_pending = false;
    // Nothing of the old store may be written over the restored files: the
    // notes leave the screen (a changed one is saved first).
    if (m_ctx.noteTab)
        m_ctx.noteTab->RememberCurrentNote();
    ReleaseNoteViews(m_ctx);
    // Until the files are in place nothing writes to the store: no reminder
    // comes due (the tick stops), and a write asked for is refused.
    m_ctx.restoreRunning = true;
    if (m_ctx.noteList)
        m_ctx.noteList->StopTick();
    // Kept so that a failed restore puts back exactly the refusal that was in force before.
    m_refusedBefore = m_ctx.database.WritesRefused();
    m_ctx.database.RefuseWrites("a restore is under way");
    m_ctx.alarms.RefuseWrites("a restore is under way");
    m_share = std::make_shared<CBackupProgressShare>();
    // The worker gets its own copies of the storage folder and the archive path, and shares only
    // the progress object.
    m_worker = std::thread([share = m_share, folder = m_ctx.database.StorageFolder(), archive = m_archive] {
        RunRestore(*share, folder, archive);
    });
    // Restarts the running timer at kPollMs in place of the 100 ms wait.
    m_poll.Start(kPollMs);
}

void CDlgRestoreNotes::OnPoll()
{
    if (m_share && ShowProgress(*m_share, *m_gauge, *m_current, m_shownMax))
        OnDone();
}

void CDlgRestoreNotes::OnDone()
{
    m_poll.Stop();
    m_worker.join();
    CRestoreResult result;
    {
        std::lock_guard lock(m_share->mutex);
        result = std::move(*m_share->restore);
    }
    // Cleared before the reload and before any message is shown.
    m_ctx.restoreRunning = false;
    if (result.status == RestoreStatus::Completed) {
        // Reading the store again ends the refusal.
        ReloadStore(m_ctx, m_ctx.database.StorageFolder());
    } else {
        // The old files are still in place, so both stores go back to the refusal state saved in
        // Start.
        m_ctx.database.RefuseWrites(m_refusedBefore);
        m_ctx.alarms.RefuseWrites(m_refusedBefore);
        // Nothing changed: the notes come back as they were.
        if (m_ctx.noteTab)
            m_ctx.noteTab->SelectTab(true);
    }
    // The reminder tick stopped in Start resumes whether the restore succeeded or not.
    if (m_ctx.noteList)
        m_ctx.noteList->StartTick();
    const BackupMessages outcome = DescribeRestore(result);
    const int code = result.status == RestoreStatus::Completed ? wxID_OK : wxID_CANCEL;
    // When exitAfterRestore is set, the messages go to stderr instead of message boxes.
    if (m_ctx.exitAfterRestore) {
        // The program was asked to end: no message waits for an answer.
        for (const CBackupMessage& m : outcome)
            std::fprintf(stderr, "quillnote: %s\n", m.text.c_str());
        EndOrHide(*this, code);
        return;
    }
    Tell(m_messages, outcome);
    EndOrHide(*this, code);
}

void RestoreNotesCommand(CAppContext& ctx)
{
    const MsgResult answer = ctx.messages.ShowMessage(
        "Warning!\n\nThis operation will restore a previous backup.\n\nAll existing notes will be replaced with the "
        "notes from the backup!\n\nThis operation is not reversible!\n\nContinue with the restore?",
        "Warning Message", MsgButtons::YesNo, MsgIcon::Warning);
    // Any answer other than Yes leaves the notes untouched.
    if (answer != MsgResult::Yes)
        return;
    const std::vector<std::string> chosen =
        ChooseFiles(ctx, ctx.mainFrame, {"Restore Notes", "Backup Files (*.zip)|*.zip|All Files (*.*)|*.*", false});
    // An empty list means the user cancelled; otherwise only the first file chosen is used.
    if (chosen.empty())
        return;
    {
        // The scope destroys the dialog, which joins the worker and clears restoreRunning, before
        // any exit is queued.
        CDlgRestoreNotes dialog(ctx.mainFrame, ctx, ctx.messages, chosen.front());
        dialog.ShowModal();
    }
    if (ctx.exitAfterRestore) {
        // The end asked for during the restore, now that its dialog is gone.
        CAppCommands* commands = ctx.commands;
        // CallAfter runs ID_EXIT on a later event-loop pass, and the command's result is ignored.
        wxTheApp->CallAfter([commands] { (void)commands->Run(ID_EXIT); });
    }
}
