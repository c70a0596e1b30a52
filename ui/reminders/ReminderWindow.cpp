#include "ui/reminders/ReminderWindow.h"

#include "platform/Clock.h"
#include "platform/DataFiles.h"

#include <cstdio>
#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/stdpaths.h>

#include "ui/base/AppContext.h"
#include "ui/base/AppEvents.h"
#include <wx/frame.h>
#include <wx/taskbar.h>
#include "ui/base/AppCommands.h"
#include "ui/base/CommandIds.h"
#include "ui/views/Cal.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/NoteTab.h"
#include "platform/FileSystem.h"
#include "platform/SoundPlayer.h"
#include "platform/wx/HtmlEngine.h"
#include "platform/wx/WxUserMessages.h"
#include "reminders/MailWorkers.h"
#include "reminders/ReminderMail.h"
#include "ui/base/Icons.h"
#include "ui/views/NoteTitle.h"

namespace {

// The main window shown again with the reminded notes, but never inside a
// script call's event loop: the notes listed change under the one loading.
void RestoreWhenNoScriptRuns(CAppContext& ctx)
{
    if (!ctx.mainFrame)
        return;
    // The context goes with the main window: while that is there, so is it.
    CHtmlEngine::CallWhenNoScriptRuns(ctx.mainFrame, [&ctx] {
        if (ctx.commands)
            (void)ctx.commands->Run(ID_SHOW_WINDOW); // always there with the window
    });
}

bool SameNameIgnoringCase(const std::string& a, const std::string& b)
{
    return wxString::FromUTF8(a).CmpNoCase(wxString::FromUTF8(b)) == 0;
}

} // namespace

CReminderWindow::CReminderWindow(CAppContext& ctx)
    : m_ctx(ctx), m_workerMessages(std::make_unique<CPostedUserMessages>()),
      m_workers(std::make_unique<CMailWorkers>()),
      m_mail(std::make_unique<CReminderMail>(ctx.database, *m_workers, *m_workerMessages)),
      m_testWorkers(std::make_unique<CMailWorkers>()),
      m_testMail(std::make_unique<CReminderMail>(ctx.database, *m_testWorkers, *m_workerMessages)),
      m_sound(MakeSdlSoundPlayer())
{
    CReminderServices services;
    services.notifier = this;
    services.mailer = m_mail.get();
    services.messages = &ctx.messages;
    m_scheduler = std::make_unique<CAlarmScheduler>(ctx.alarms, ctx.database, services);
}

CReminderWindow::~CReminderWindow()
{
    m_sound->Stop();
    // A test of the server has no one left to tell: it stops (a server that
    // never answers held the end of the program for its whole timeout).
    m_testWorkers->StopAll();
    m_testWorkers->WaitAll();
    // The e-mails under way are finished before the program goes.
    m_workers->WaitAll();
}

bool CReminderWindow::SendTestMail(const std::string& server, const std::string& user)
{
    return m_testMail->SendTestMail(server, user);
}

int CReminderWindow::OnTick(int counter)
{
    using namespace std::chrono;
    int next = CHTMLListBox::kIdleMs;
    // `counter` is the count after this tick's increment: the tray blinks
    // when the count before it was even.
    if (m_scheduler->HasPendingReminders()) {
        if ((counter - 1) % 2 == 0)
            SetTray(m_trayIcon == 1 ? 2 : 1, kPendingTip);
        next = CHTMLListBox::kTickMs;
    }
    const steady_clock::time_point now = steady_clock::now();
    const int64_t wall = m_ctx.alarms.Clock().Now(); // the clock the scheduler fires by
    if (now >= m_nextLook) {
        m_nextLook = now + seconds(1);
        // Without a change of the reminders, nothing fires before the next
        // due time; the clock going back, or a minute gone by, looks again.
        if (wall >= m_nextDue || wall < m_lastNow || now - m_dueFound >= minutes(1)) {
            CheckAlarms();
            m_nextDue = m_scheduler->NextDueTime();
            m_dueFound = now;
        }
        m_lastNow = wall;
    }
    if (m_nextDue != INT64_MAX) {
        const int64_t wait = std::max<int64_t>(m_nextDue - wall, 1) * 1000;
        next = static_cast<int>(std::min<int64_t>(next, wait));
    }
    m_sound->Poll();
    if (m_sound->Playing())
        next = CHTMLListBox::kTickMs;
    return next;
}

std::vector<NoteId> CReminderWindow::CheckAlarms()
{
    ++m_checks;
    std::vector<NoteId> fired = m_scheduler->CheckAlarms();
    if (fired.empty())
        return fired;
    if (!m_scheduler->AlarmFileWritten() && m_ctx.mainFrame) {
        // Told after the tick, so that the check never waits for the user.
        CAppContext& ctx = m_ctx;
        m_ctx.mainFrame->CallAfter([&ctx] { ctx.CheckAlarmWrite(false); });
    }
    // A reminder that ran out of due times is no longer shown as set.
    if (m_ctx.noteList)
        for (NoteListEntry* entry : m_ctx.noteList->VisibleEntries())
            if (entry->titleBar)
                entry->titleBar->UpdateIndicators();
    RemindersChanged();
    for (NoteId id : fired)
        ReportAppEvent("reminder " + std::to_string(id));
    return fired;
}

bool CReminderWindow::ShowPendingReminders()
{
    if (!m_scheduler->MarkPendingInSearch())
        return false;
    SetTray(0, "Quillnote");
    if (m_ctx.noteTab)
        m_ctx.noteTab->ShowSearchResults();
    return true;
}

void CReminderWindow::RemindersChanged()
{
    m_nextDue = INT64_MIN;
    m_nextLook = {};
    if (m_ctx.noteList)
        m_ctx.noteList->WakeTick();
    if (auto* calendar = dynamic_cast<CCal*>(m_ctx.calendar))
        calendar->RefreshDayStates();
}

void CReminderWindow::ShowPopup(const std::string& text, int displayMs, NoteId noteId)
{
    CAppContext& ctx = m_ctx;
    auto* popup = new CTBalloon(ctx.mainFrame, text, displayMs, noteId, static_cast<int>(Popups().size()),
                                [&ctx] { RestoreWhenNoScriptRuns(ctx); });
    m_popups.emplace_back(popup);
}

std::vector<CTBalloon*> CReminderWindow::Popups() const
{
    std::vector<CTBalloon*> open;
    for (const wxWeakRef<CTBalloon>& popup : m_popups)
        if (popup)
            open.push_back(popup.get());
    return open;
}

void CReminderWindow::PlaySound(const std::string& path)
{
    const std::string file = wxFileExists(wxString::FromUTF8(path)) ? path : DefaultSoundFile();
    std::string error;
    if (file.empty())
        error = "the sound file " + path + " is missing and the default sound is not installed";
    else if (m_sound->Play(file, error))
        return;
    // Told after the tick, so that reminders go on being checked.
    Tell("Unable to play the reminder sound:\n" + error, "Alarm Error");
}

bool CReminderWindow::PlayStoreSound(const std::string& name)
{
    const std::string file = SoundFile(name);
    std::string error;
    if (file.empty())
        error = "the sound file " + name + " is not in " + JoinPath(m_ctx.database.StorageFolder(), "wav");
    else if (m_sound->Play(file, error)) {
        if (m_ctx.noteList)
            m_ctx.noteList->WakeTick(); // its end is polled on the tick
        return true;
    }
    m_ctx.messages.ShowMessage("Unable to play the sound:\n" + error, "Error Message", MsgButtons::Ok,
                               MsgIcon::Error);
    return false;
}

void CReminderWindow::StopSound()
{
    m_sound->Stop();
}

std::string CReminderWindow::SoundFile(const std::string& name) const
{
    const std::string inStore = JoinPath(JoinPath(m_ctx.database.StorageFolder(), "wav"), LastPathComponent(name));
    if (!name.empty() && wxFileExists(wxString::FromUTF8(inStore)))
        return inStore;
    // A missing file plays the default sound.
    return DefaultSoundFile();
}

bool CReminderWindow::SoundAvailable(const std::string& name) const
{
    const std::string inStore = JoinPath(JoinPath(m_ctx.database.StorageFolder(), "wav"), name);
    if (!name.empty() && wxFileExists(wxString::FromUTF8(inStore)))
        return true;
    // The default sound is shipped beside the program rather than in each store.
    return SameNameIgnoringCase(name, kDefaultSound) && !DefaultSoundFile().empty();
}

std::string CReminderWindow::DefaultSoundFile()
{
    return FindDataFile(std::string("sounds/") + kDefaultSound);
}

void CReminderWindow::SetTray(int icon, const std::string& tip)
{
    m_trayIcon = icon;
    m_trayTip = tip;
    wxTaskBarIcon* tray = m_ctx.tray;
    if (!tray)
        return;
    static const Icon icons[] = {Icon::App, Icon::AppPendingA, Icon::AppPendingB};
    wxBitmapBundle& bundle = m_trayIcons[static_cast<size_t>(icon)];
    if (!bundle.IsOk())
        bundle = IconBundle(icons[icon], 22);
    tray->SetIcon(bundle, wxString::FromUTF8(tip));
}

void CReminderWindow::Tell(const std::string& text, const std::string& caption)
{
    std::fprintf(stderr, "quillnote: %s\n", text.c_str());
    if (!m_ctx.mainFrame)
        return;
    IUserMessages& messages = m_ctx.messages;
    m_ctx.mainFrame->CallAfter(
        [&messages, text, caption] { messages.ShowMessage(text, caption, MsgButtons::Ok, MsgIcon::Error); });
}
