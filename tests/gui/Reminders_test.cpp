// Reminders in the real window, with the program's clock in the test's hand:
// a reminder set through the "Schedule Event" dialog's controls, the clock
// moved past it, then the popup, the waiting list, the blinking tray, the
// "Search" tab, the calendar, the sound on SDL's disk driver and the e-mail
// on a real SMTP server; the alarm file and the note database byte for byte.
#include <gtest/gtest.h>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/display.h>
#include <wx/calctrl.h>
#include <wx/generic/calctrlg.h>
#include <wx/stattext.h>
#include <wx/taskbar.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "ui/base/AppContext.h"
#include "ui/app/MainFrame.h"
#include "ui/app/TrayIcon.h"
#include "ui/dialogs/DateTimeEdit.h"
#include "ui/dialogs/DlgAlarm.h"
#include "ui/dialogs/FileChooser.h"
#include "ui/views/Cal.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/NotePane.h"
#include "ui/views/NoteTab.h"
#include "platform/Clock.h"
#include "platform/SoundPlayer.h"
#include "platform/TextCodec.h"
#include "reminders/AlarmList.h"
#include "ui/reminders/ReminderWindow.h"
#include "ui/reminders/TBalloon.h"
#include "store/NoteDatabase.h"
#include "tests/gui/DialogDriving.h"
#include "tests/gui/GuiTestUtil.h"
#include "tests/reminders/SmtpTestServer.h"
#include "ui/views/NoteTitle.h"

namespace {

// What a click on the button or flat button `id` inside `parent` does.
void Click(wxWindow& parent, int id)
{
    wxWindow* button = parent.FindWindow(id);
    ASSERT_NE(button, nullptr) << "no button " << id;
    ASSERT_TRUE(button->IsEnabled()) << "button " << id << " is disabled";
    wxCommandEvent click(wxEVT_BUTTON, id);
    click.SetEventObject(button);
    button->ProcessWindowEvent(click);
}

void Choose(wxChoice& choice, int index)
{
    choice.SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice.GetId());
    event.SetInt(index);
    event.SetEventObject(&choice);
    choice.ProcessWindowEvent(event);
}

void Tick(wxCheckListBox& list, unsigned item, bool on)
{
    list.Check(item, on);
    wxCommandEvent event(wxEVT_CHECKLISTBOX, list.GetId());
    event.SetInt(static_cast<int>(item));
    event.SetEventObject(&list);
    list.ProcessWindowEvent(event);
}

bool Enabled(wxWindow& dialog, int id)
{
    wxWindow* w = dialog.FindWindow(id);
    return w && w->IsEnabled();
}

int64_t Utc(int year, int month, int day, int hour, int minute)
{
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    return static_cast<int64_t>(::timegm(&tm));
}

// `moment` in a strftime format, in the tests' time zone (UTC).
std::string Formatted(const std::string& format, int64_t moment)
{
    const std::time_t t = static_cast<std::time_t>(moment);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    char buffer[200];
    return std::string(buffer, std::strftime(buffer, sizeof buffer, format.c_str(), &tm));
}

// The program's clock, fixed at `now` until the test moves it; the system's again afterwards.
class CTestClock {
public:
    explicit CTestClock(int64_t now) : clock(now) { SetDefaultClock(&clock); }
    ~CTestClock() { SetDefaultClock(nullptr); }
    CFixedClock clock;
};

// What SDL plays goes to a file (its disk driver) instead of a sound card.
class CSoundToFile {
public:
    CSoundToFile() : file(dir / "played.raw")
    {
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
    }
    ~CSoundToFile()
    {
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
    }
    CTempDir dir;
    std::string file;
};

// One line of the alarm file as the fixtures write it.
std::string AlarmLine(long long id, int type, int notify, int64_t oneTime, int hour, int minute, int weekdays,
                      int64_t handled, const std::string& email, const std::string& sound)
{
    auto two = [](int n) { return n < 10 ? std::to_string(n) + " " : std::to_string(n); };
    return std::to_string(id) + "," + two(type) + "," + two(notify) + "," + std::to_string(oneTime) + ",0 ," +
           two(hour) + "," + two(minute) + "," + two(weekdays) + "," + std::to_string(handled) + "," + email + "," +
           sound + "\r\n";
}

// A reminder put in the store before the window opens.
void AddReminder(CWindowFixture& window, long long id, int type, int notify, int64_t oneTime, int64_t handled,
                 uint8_t weekdays = 0, int hour = 0, const std::string& email = {})
{
    auto record = std::make_unique<CAlarmRecord>();
    record->m_noteId = id;
    record->m_eventType = type;
    record->m_notify = static_cast<uint8_t>(notify);
    record->m_oneTime = oneTime;
    record->m_handledUntil = handled;
    record->m_weekdays = weekdays;
    record->m_hour = static_cast<uint8_t>(hour);
    record->m_email = email;
    record->m_sound = "alarm.wav";
    CAlarmList& alarms = window.PreparedAlarms();
    ASSERT_NE(alarms.InsertAlarm(std::move(record)), nullptr);
    ASSERT_TRUE(alarms.SaveAlarms());
    window.PreparedStore().SetNoteAlarm(*window.PreparedStore().FindNoteById(id), type, nullptr);
    ASSERT_TRUE(window.PreparedStore().WriteDatabase());
}

CReminderWindow& Reminders()
{
    return *Ctx().reminders;
}

std::string AlarmFile(const CWindowFixture& window)
{
    return ReadBytes(window.Store() + "/alarms.db");
}

// The database text with the note `title`'s reminder type (its last field) set to `type`.
std::string WithReminderType(std::string text, const std::string& title, int type)
{
    // A line starts with the title, padded with blanks.
    size_t at = text.rfind(title + " ", 0) == 0 ? 0 : text.find("\n" + title + " ");
    EXPECT_NE(at, std::string::npos) << title << " not in " << text;
    const size_t end = text.find("\r\n", at);
    const size_t field = text.rfind(',', end);
    return text.replace(field + 1, end - field - 1, std::to_string(type) + " ");
}

CTBalloon* PopupFor(const std::string& title)
{
    for (CTBalloon* popup : Reminders().Popups())
        if (popup->Text() == "Quillnote Reminder\r\n\r\n" + title)
            return popup;
    return nullptr;
}

// Waits until the tick has checked the reminders twice more (a change of
// them, as a test's clock moving on is not, makes the next tick check).
bool TwoMoreChecks()
{
    for (int i = 0; i < 2; ++i) {
        const int checks = Reminders().Checks();
        Reminders().RemindersChanged();
        if (!PumpUntil([checks] { return Reminders().Checks() > checks; }, 30000))
            return false;
    }
    return true;
}

} // namespace

TEST(Reminders, OneTimeReminderSetInTheDialogPopsUpBlinksAndListsItsNoteUnderSearch)
{
    const int64_t now = Utc(2026, 3, 4, 10, 0);
    CTestClock clock(now);
    CSoundToFile sound;
    CWindowFixture window;
    const long long plan = window.AddStoreNote("Plan", "<p>Call the plumber</p>");
    const long long other = window.AddStoreNote("Other");
    AddReminder(window, other, 1, 1, now + 120, now - 60);
    window.Open();
    ASSERT_EQ(ShownTitle(), "Plan");
    const std::string databaseBefore = ReadBytes(window.Store() + "/Quillnote.db");
    ASSERT_EQ(EncodeUtf16File(DecodeUtf16File(databaseBefore)), databaseBefore);

    std::string format;
    CFillDialog<CDlgAlarm> fill([&](CDlgAlarm& dialog) {
        // A note without a reminder: disabled, the popup ticked, the default
        // sound, both pickers at the program's time.
        EXPECT_EQ(dialog.GetTitle(), "Schedule Event");
        EXPECT_EQ(dialog.TypeChoice()->GetSelection(), 0);
        EXPECT_EQ(dialog.TypeChoice()->GetString(2), "Daily");
        EXPECT_TRUE(dialog.Notifications()->IsChecked(0));
        EXPECT_FALSE(dialog.Notifications()->IsChecked(1));
        EXPECT_EQ(dialog.SoundEdit()->GetValue(), "alarm.wav");
        EXPECT_EQ(dialog.OneTimeEdit()->GetValue(), now);
        EXPECT_EQ(dialog.DailyTimeEdit()->GetValue(), now);
        EXPECT_EQ(dialog.DailyTimeEdit()->Text()->GetValue(), "10:00 AM");
        EXPECT_EQ(dialog.DatePick()->GetValue().GetDay(), 4);
        for (int id : {CDlgAlarm::IDC_ONE_TIME, CDlgAlarm::IDC_WEEKDAYS, CDlgAlarm::IDC_NOTIFY, CDlgAlarm::IDC_EMAIL,
                       CDlgAlarm::IDC_PLAY, CDlgAlarm::IDC_REPEAT_YEARLY})
            EXPECT_FALSE(Enabled(dialog, id)) << id;

        Choose(*dialog.TypeChoice(), 2);
        EXPECT_TRUE(Enabled(dialog, CDlgAlarm::IDC_WEEKDAYS));
        EXPECT_FALSE(Enabled(dialog, CDlgAlarm::IDC_ONE_TIME));
        Choose(*dialog.TypeChoice(), 1);
        EXPECT_TRUE(Enabled(dialog, CDlgAlarm::IDC_ONE_TIME));
        EXPECT_TRUE(Enabled(dialog, CDlgAlarm::IDC_NOTIFY));
        EXPECT_FALSE(Enabled(dialog, CDlgAlarm::IDC_WEEKDAYS));
        EXPECT_FALSE(Enabled(dialog, CDlgAlarm::IDC_PLAY));
        EXPECT_FALSE(Enabled(dialog, CDlgAlarm::IDC_EMAIL));

        // Two minutes ahead, typed in the picker's own format (no seconds).
        format = dialog.OneTimeEdit()->Format();
        EXPECT_EQ(format.find("%S"), std::string::npos) << format;
        dialog.OneTimeEdit()->Text()->SetValue(Formatted(format, now + 120));
        Tick(*dialog.Notifications(), 1, true);
        EXPECT_TRUE(Enabled(dialog, CDlgAlarm::IDC_PLAY));
        EXPECT_TRUE(Enabled(dialog, CDlgAlarm::IDC_STOP));
        Click(dialog, wxID_OK);
        EXPECT_EQ(dialog.GetReturnCode(), wxID_OK);
    });
    wxTEST_DIALOG(Click(*ShownTitleBar(), CNoteTitle::IdAlarm), fill);

    // The files: the new reminder after the other one, handled up to the
    // moment it was saved; the note marked as carrying a one-time reminder.
    EXPECT_EQ(AlarmFile(window), Utf16Bytes(AlarmLine(other, 1, 1, now + 120, 0, 0, 0, now - 60, "", "alarm.wav") +
                                            AlarmLine(plan, 1, 3, now + 120, 10, 0, 0, now, "", "alarm.wav")));
    EXPECT_EQ(ReadBytes(window.Store() + "/Quillnote.db"),
              EncodeUtf16File(WithReminderType(DecodeUtf16File(databaseBefore), "Plan", 1)));
    auto* label = dynamic_cast<wxStaticText*>(ShownTitleBar()->FindWindow(CNoteTitle::IdAlarmLabel));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabel(), "Alarm: 03/04/2026 10:02:00 AM");
    auto* calendar = dynamic_cast<CCal*>(Ctx().calendar);
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->ShownMonthMask(), 1u << 3);

    // Nothing rings before its time.
    ASSERT_TRUE(TwoMoreChecks());
    EXPECT_FALSE(Reminders().Scheduler().HasPendingReminders());

    clock.clock.Advance(150);
    ASSERT_TRUE(PumpUntil([] { return Reminders().Scheduler().PendingReminders().size() == 2; }, 30000));
    EXPECT_EQ(Reminders().Scheduler().PendingReminders(), (std::vector<NoteId>{other, plan}));
    // Both popups rise in the corner of the work area, the second beside the first.
    CTBalloon* first = PopupFor("Other");
    CTBalloon* second = PopupFor("Plan");
    ASSERT_TRUE(first && second);
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_EQ(first->Right(), area.GetRight() + 1 - 10);
    EXPECT_EQ(second->Right(), first->Right() - 10);
    EXPECT_TRUE(PumpUntil([first, second] { return first->ShownHeight() == 70 && second->ShownHeight() == 70; },
                          30000));
    EXPECT_TRUE(first->IsShown());
    EXPECT_EQ(first->GetRect(), wxRect(first->Right() - 300, area.GetBottom() + 1 - 70, 300, 70));
    EXPECT_EQ(first->DisplayMs(), 8000);
    // The tray icon alternates between its two waiting icons.
    EXPECT_TRUE(PumpUntil([] { return Reminders().TrayIconShown() == 1; }, 30000));
    EXPECT_TRUE(PumpUntil([] { return Reminders().TrayIconShown() == 2; }, 30000));
    EXPECT_TRUE(PumpUntil([] { return Reminders().TrayIconShown() == 1; }, 30000));
    EXPECT_EQ(Reminders().TrayTip(), "Quillnote Pending Reminders");
    // Both are handled up to their due time in the file, and no longer shown as set.
    EXPECT_EQ(AlarmFile(window), Utf16Bytes(AlarmLine(other, 1, 1, now + 120, 0, 0, 0, now + 120, "", "alarm.wav") +
                                            AlarmLine(plan, 1, 3, now + 120, 10, 0, 0, now + 120, "", "alarm.wav")));
    EXPECT_EQ(label->GetLabel(), "  ");
    // The sound was played.
    EXPECT_TRUE(PumpUntil([&sound] { return ReadBytes(sound.file).size() > 1000; }, 30000));

    // A click on a popup shows the window with both notes under "Search".
    wxUIActionSimulator mouse;
    const wxRect shown = second->GetScreenRect();
    mouse.MouseMove(shown.x + shown.width / 2, shown.y + shown.height / 2);
    mouse.MouseClick();
    ASSERT_TRUE(PumpUntil([] { return !Reminders().Scheduler().HasPendingReminders(); }, 30000));
    EXPECT_EQ(Ctx().noteTab->SelectedIndex(), CNoteTab::kSearch);
    EXPECT_EQ(SidebarTitles(), "Plan|Other");
    EXPECT_EQ(Reminders().TrayIconShown(), 0);
    EXPECT_EQ(Reminders().TrayTip(), "Quillnote");
    EXPECT_TRUE(window.frame->IsShown());
    // The clicked popup falls at once, the other after its time.
    EXPECT_TRUE(PumpUntil([] { return PopupFor("Plan") == nullptr; }, 30000));
    EXPECT_TRUE(PumpUntil([] { return Reminders().Popups().empty(); }, 30000));

    // Nothing rings twice.
    clock.clock.Advance(3600);
    ASSERT_TRUE(TwoMoreChecks());
    EXPECT_FALSE(Reminders().Scheduler().HasPendingReminders());
}

TEST(Reminders, RefusedSaveThenCancelLeavesTheReminderAsItWas)
{
    const int64_t now = Utc(2026, 3, 4, 10, 0);
    CTestClock clock(now);
    CSoundToFile sound;
    CWindowFixture window;
    const long long id = window.AddStoreNote("Gym");
    // Daily on Monday and Wednesday at 07:00, popup only.
    AddReminder(window, id, 2, 1, now - 86400, now - 3600, 0b0001010, 7);
    window.Open();
    const std::string alarmsBefore = AlarmFile(window);
    const std::string databaseBefore = ReadBytes(window.Store() + "/Quillnote.db");
    const CAlarmRecord before = *Ctx().alarms.FindAlarm(id);
    ASSERT_FALSE(before.m_dueTimes.empty());

    CFillDialog<CDlgAlarm> fill([&](CDlgAlarm& dialog) {
        EXPECT_EQ(dialog.TypeChoice()->GetSelection(), 2);
        EXPECT_EQ(dialog.DailyTimeEdit()->Text()->GetValue(), "07:00 AM");
        EXPECT_TRUE(dialog.Weekdays()->IsChecked(1));
        EXPECT_TRUE(dialog.Weekdays()->IsChecked(3));
        EXPECT_FALSE(dialog.Weekdays()->IsChecked(2));
        EXPECT_TRUE(Enabled(dialog, CDlgAlarm::IDC_WEEKDAYS));
        EXPECT_FALSE(Enabled(dialog, CDlgAlarm::IDC_ONE_TIME));

        // Every change below is refused in turn, with the dialog left open.
        Tick(*dialog.Weekdays(), 5, true);
        dialog.DailyTimeEdit()->Text()->SetValue("08:30 PM");
        Tick(*dialog.Notifications(), 2, true);
        EXPECT_TRUE(Enabled(dialog, CDlgAlarm::IDC_EMAIL));
        EXPECT_FALSE(Enabled(dialog, CDlgAlarm::IDC_TEST)); // nothing typed yet
        for (const char* address : {"someone", "someone@example", "", "example.org"}) {
            dialog.EmailEdit()->SetValue(address);
            EXPECT_EQ(Enabled(dialog, CDlgAlarm::IDC_TEST), *address != '\0');
            Click(dialog, wxID_OK);
            EXPECT_NE(dialog.GetReturnCode(), wxID_OK) << address;
        }
        dialog.EmailEdit()->SetValue("a.b@c"); // a full stop and an at sign pass, in any order
        Tick(*dialog.Notifications(), 1, true);
        dialog.SoundEdit()->ChangeValue("missing.wav");
        Click(dialog, wxID_OK);
        EXPECT_NE(dialog.GetReturnCode(), wxID_OK);
        WriteBytes(window.Store() + "/wav/bell,two.wav", "RIFF");
        dialog.SoundEdit()->ChangeValue("bell,two.wav");
        Click(dialog, wxID_OK);
        EXPECT_NE(dialog.GetReturnCode(), wxID_OK);
        // The live reminder has not changed meanwhile.
        EXPECT_EQ(Ctx().alarms.FindAlarm(id)->m_weekdays, 0b0001010);
        Click(dialog, wxID_CANCEL);
    });
    const std::string invalid = "The provided email address appears to be invalid";
    wxTEST_DIALOG(Click(*ShownTitleBar(), CNoteTitle::IdAlarm), fill,
                  CExpectMessageHolding("Error Message", {invalid}), CExpectMessageHolding("Error Message", {invalid}),
                  CExpectMessageHolding("Error Message", {invalid}), CExpectMessageHolding("Error Message", {invalid}),
                  CExpectMessageHolding("Error Message", {"Please correct the path to the audio file"}),
                  CExpectMessageHolding("Error Message", {"WAV file name contains a comma"}));

    const CAlarmRecord* after = Ctx().alarms.FindAlarm(id);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->m_eventType, before.m_eventType);
    EXPECT_EQ(after->m_notify, before.m_notify);
    EXPECT_EQ(after->m_weekdays, before.m_weekdays);
    EXPECT_EQ(after->m_hour, before.m_hour);
    EXPECT_EQ(after->m_minute, before.m_minute);
    EXPECT_EQ(after->m_email, before.m_email);
    EXPECT_EQ(after->m_sound, before.m_sound);
    EXPECT_EQ(after->m_handledUntil, before.m_handledUntil);
    EXPECT_EQ(after->m_dueTimes, before.m_dueTimes);
    EXPECT_EQ(AlarmFile(window), alarmsBefore);
    EXPECT_EQ(ReadBytes(window.Store() + "/Quillnote.db"), databaseBefore);

    // Saved "Disabled": the reminder stays in the file with type 0 and is no longer shown.
    CFillDialog<CDlgAlarm> disable([](CDlgAlarm& dialog) {
        Choose(*dialog.TypeChoice(), 0);
        EXPECT_FALSE(Enabled(dialog, CDlgAlarm::IDC_WEEKDAYS));
        EXPECT_FALSE(Enabled(dialog, CDlgAlarm::IDC_NOTIFY));
        Click(dialog, wxID_OK);
    });
    wxTEST_DIALOG(Click(*ShownTitleBar(), CNoteTitle::IdAlarm), disable);
    EXPECT_EQ(AlarmFile(window), Utf16Bytes(AlarmLine(id, 0, 1, before.m_oneTime, 7, 0, 0b0001010, now - 3600, "",
                                                      "alarm.wav")));
    EXPECT_EQ(ReadBytes(window.Store() + "/Quillnote.db"),
              EncodeUtf16File(WithReminderType(DecodeUtf16File(databaseBefore), "Gym", 0)));
    EXPECT_EQ(dynamic_cast<CCal*>(Ctx().calendar)->ShownMonthMask(), 0u);
}

TEST(Reminders, WeekdayReminderDayIsBoldAndAClickOnItListsItsNote)
{
    // Wednesday 4 March 2026, 10:00: a reminder on Mondays and Wednesdays at
    // 09:00 is next due on Monday the 9th and Wednesday the 11th, and shows
    // on the day it rings next.
    const int64_t now = Utc(2026, 3, 4, 10, 0);
    CTestClock clock(now);
    CWindowFixture window;
    const long long gym = window.AddStoreNote("Gym");
    window.AddStoreNote("Shopping");
    AddReminder(window, gym, 2, 1, 0, now - 3600, 0b0001010, 9);
    window.Open();
    auto* calendar = dynamic_cast<CCal*>(Ctx().calendar);
    ASSERT_NE(calendar, nullptr);
    EXPECT_EQ(calendar->GetDate().GetMonth(), wxDateTime::Mar);
    int month = 0, year = 0;
    calendar->FirstMonthOfRange(month, year);
    EXPECT_EQ(month, 2);
    EXPECT_EQ(year, 2026);
    EXPECT_EQ(calendar->DayMask(0), 0u);
    EXPECT_EQ(calendar->ShownMonthMask(), 1u << 8);
    EXPECT_EQ(calendar->DayMask(2), 0u);
    ASSERT_NE(calendar->GetAttr(9), nullptr);
    EXPECT_EQ(calendar->GetAttr(9)->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_EQ(calendar->GetAttr(11), nullptr);

    // A real click on the 9th.
    wxPoint target;
    for (int y = 0; y < calendar->GetClientSize().y && target == wxPoint(); y += 4)
        for (int x = 0; x < calendar->GetClientSize().x; x += 4) {
            wxDateTime date;
            if (calendar->HitTest(wxPoint(x, y), &date) == wxCAL_HITTEST_DAY && date.GetDay() == 9 &&
                date.GetMonth() == wxDateTime::Mar) {
                target = wxPoint(x + 3, y + 3);
                break;
            }
        }
    ASSERT_NE(target, wxPoint());
    wxUIActionSimulator mouse;
    const wxPoint screen = calendar->ClientToScreen(target);
    mouse.MouseMove(screen.x, screen.y);
    mouse.MouseClick();
    ASSERT_TRUE(PumpUntil([] { return Ctx().noteTab->SelectedIndex() == CNoteTab::kSearch; }, 30000));
    EXPECT_EQ(SidebarTitles(), "Gym");

    // A day without a reminder says so; the Search tab keeps its notes.
    wxTEST_DIALOG(calendar->ShowDay(wxDateTime(11, wxDateTime::Mar, 2026)),
                  CExpectMessageHolding("Message", {"Unable to find alarm for 03/2026"}));
    EXPECT_EQ(SidebarTitles(), "Gym");

    // Another month shown: its own days.
    calendar->SetDate(wxDateTime(1, wxDateTime::Apr, 2026));
    wxCalendarEvent turned(calendar, calendar->GetDate(), wxEVT_CALENDAR_PAGE_CHANGED);
    calendar->ProcessWindowEvent(turned);
    calendar->FirstMonthOfRange(month, year);
    EXPECT_EQ(month, 3);
    EXPECT_EQ(calendar->DayMask(0), 1u << 8);
    EXPECT_EQ(calendar->ShownMonthMask(), 0u);
    EXPECT_EQ(calendar->GetAttr(9), nullptr);
    // The note the Search tab shows has loaded before the window closes.
    EXPECT_TRUE(PumpUntil(ShownNoteLoaded, 30000));
}

TEST(Reminders, ReminderDueWhileClosedRingsAtStartMailsTheNoteAndTheTrayAnnouncesIt)
{
    const int64_t now = Utc(2026, 3, 4, 10, 0);
    CTestClock clock(now);
    CSmtpTestServer server("capture");
    CWindowFixture window;
    const long long plan = window.AddStoreNote("Plan", "<p>Call the plumber</p>");
    const long long call = window.AddStoreNote("Call");
    CNoteDatabase& db = window.PreparedStore();
    db.Settings().SetSmtpServer(server.Address());
    db.Settings().SetSmtpUser("Quillnote <quillnote@example.org>");
    ASSERT_TRUE(db.WriteSettings());
    // Both came due an hour ago, while the program was not running.
    AddReminder(window, plan, 1, 4, now - 3600, now - 7200, 0, 0, "Ann <ann@example.org>");
    AddReminder(window, call, 1, 0, now - 3600, now - 7200);
    window.Open();

    // Both ring at the first check; the mail goes while the window goes on ticking.
    ASSERT_TRUE(PumpUntil([] { return Reminders().Scheduler().PendingReminders().size() == 2; }, 30000));
    const int ticked = Ctx().noteList->TickCount();
    ASSERT_TRUE(PumpUntil([&server] { return server.Mails().size() == 1; }, 60000));
    EXPECT_TRUE(PumpUntil([ticked] { return Ctx().noteList->TickCount() > ticked; }, 30000));
    const nlohmann::json mail = ParseMail(server.Mails().front());
    EXPECT_EQ(mail["subject"], "Quillnote - Plan");
    EXPECT_NE(mail.dump().find("Call the plumber"), std::string::npos) << mail.dump();
    EXPECT_EQ(Envelope(server.Mails().front())["rcptTos"], nlohmann::json::array({"ann@example.org"}));
    EXPECT_TRUE(Reminders().Popups().empty()); // neither asked for a popup

    // A double click on the tray icon brings them up, and says so.
    CTrayIcon* tray = window.frame->Tray();
    ASSERT_NE(tray, nullptr);
    wxTaskBarIconEvent doubleClick(wxEVT_TASKBAR_LEFT_DCLICK, tray);
    wxTEST_DIALOG(tray->ProcessEvent(doubleClick), CExpectMessageHolding("Message", {"You have unread Alarm(s)"}));
    EXPECT_FALSE(Reminders().Scheduler().HasPendingReminders());
    EXPECT_EQ(Ctx().noteTab->SelectedIndex(), CNoteTab::kSearch);
    EXPECT_EQ(SidebarTitles(), "Plan|Call");
    EXPECT_EQ(Reminders().TrayIconShown(), 0);

    // Once seen, a double click only shows the window.
    tray->ProcessEvent(doubleClick);
    EXPECT_EQ(server.Mails().size(), 1u);

    // The dialog's Test button asks first, then mails the note to the address typed.
    ASSERT_TRUE(PumpUntil(ShownNoteLoaded, 30000));
    ASSERT_EQ(ShownTitle(), "Plan");
    CFillDialog<CDlgAlarm> test([](CDlgAlarm& dialog) {
        EXPECT_TRUE(dialog.Notifications()->IsChecked(2));
        EXPECT_EQ(dialog.EmailEdit()->GetValue(), "Ann <ann@example.org>");
        dialog.EmailEdit()->SetValue("bob@example.org");
        Click(dialog, CDlgAlarm::IDC_TEST); // answered No: nothing is sent
        Click(dialog, CDlgAlarm::IDC_TEST);
        Click(dialog, wxID_CANCEL);
    });
    wxTEST_DIALOG(Click(*ShownTitleBar(), CNoteTitle::IdAlarm), test,
                  CExpectMessageHolding("SMTP Email", {"Would you like to send a test email?"}, wxID_NO),
                  CExpectMessageHolding("SMTP Email", {"Would you like to send a test email?"}, wxID_YES));
    ASSERT_TRUE(PumpUntil([&server] { return server.Mails().size() == 2; }, 60000));
    EXPECT_EQ(Envelope(server.Mails().back())["rcptTos"], nlohmann::json::array({"bob@example.org"}));
    EXPECT_EQ(ParseMail(server.Mails().back())["subject"], "Quillnote - Plan");
}

TEST(Reminders, SoundReachesTheAudioDeviceSampleForSample)
{
    CSoundToFile capture;
    const std::string wav = CReminderWindow::DefaultSoundFile();
    ASSERT_FALSE(wav.empty()) << "alarm.wav is not beside the test program";
    const std::string bytes = ReadBytes(wav);
    // The samples: the "data" chunk of the RIFF file.
    ASSERT_EQ(bytes.substr(0, 4), "RIFF");
    std::string samples;
    for (size_t at = 12; at + 8 <= bytes.size();) {
        const uint32_t size = static_cast<uint8_t>(bytes[at + 4]) | static_cast<uint8_t>(bytes[at + 5]) << 8 |
                              static_cast<uint8_t>(bytes[at + 6]) << 16 |
                              static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 7])) << 24;
        if (bytes.compare(at, 4, "data") == 0) {
            samples = bytes.substr(at + 8, size);
            break;
        }
        at += 8 + size + (size & 1);
    }
    ASSERT_GT(samples.size(), 20000u);

    {
        std::unique_ptr<ISoundPlayer> player = MakeSdlSoundPlayer();
        std::string error;
        ASSERT_TRUE(player->Play(wav, error)) << error;
        EXPECT_TRUE(player->Playing());
        ASSERT_TRUE(PumpUntil([&player] { return !player->Playing(); }, 30000));
        player->Poll();
    }
    const std::string played = ReadBytes(capture.file);
    ASSERT_GE(played.size(), samples.size());
    size_t differs = 0;
    while (differs < samples.size() && played[differs] == samples[differs])
        ++differs;
    EXPECT_EQ(differs, samples.size()) << "of " << played.size() << " bytes played";
    EXPECT_TRUE(played.compare(0, samples.size(), samples) == 0) << "the samples played differ from the file's";
    EXPECT_EQ(played.find_first_not_of('\0', samples.size()), std::string::npos) << "only silence after the sound";

    // Stopped at once: less than the whole sound reaches the device.
    {
        std::unique_ptr<ISoundPlayer> player = MakeSdlSoundPlayer();
        std::string error;
        ASSERT_TRUE(player->Play(wav, error)) << error;
        player->Stop();
        EXPECT_FALSE(player->Playing());
    }
    EXPECT_LT(ReadBytes(capture.file).size(), samples.size());

    // A missing file and one that is no WAV are refused with their reason.
    CTempDir dir;
    WriteBytes(dir / "broken.wav", "RIFF....WAVEfmt nonsense");
    std::unique_ptr<ISoundPlayer> player = MakeSdlSoundPlayer();
    for (const std::string& path : {dir / "missing.wav", dir / "broken.wav"}) {
        std::string error;
        EXPECT_FALSE(player->Play(path, error));
        EXPECT_NE(error.find(path), std::string::npos) << error;
        EXPECT_FALSE(player->Playing());
    }
}

// Typing "09" into the hour of a daily time gave "0093:54 AM", and Save then
// kept 3:54 without a word: typed text that did not read was silently put back.
TEST(Reminders, TypingIntoATimeGivesWhatWasTypedAndSaveRefusesATimeItCannotRead)
{
    CTestClock clock(Utc(2026, 3, 4, 3, 54));
    CWindowFixture window;
    const long long id = window.AddStoreNote("Walk");
    window.Open();
    auto* dialog = new CDlgAlarm(window.frame, Ctx(), *ShownPane()->Record());
    struct CDestroyAtEnd {
        wxDialog* dialog;
        ~CDestroyAtEnd() { dialog->Destroy(); }
    } destroyAtEnd{dialog};
    Choose(*dialog->TypeChoice(), 2);
    Tick(*dialog->Weekdays(), 1, true);
    dialog->Show();
    wxTextCtrl* daily = dialog->DailyTimeEdit()->Text();
    ASSERT_EQ(daily->GetValue(), "03:54 AM");
    // Keys go where the pointer is on a display without a window manager.
    wxUIActionSimulator keys;
    keys.MouseMove(daily->GetScreenRect().GetLeftTop() + wxPoint(4, 4));
    daily->SetFocus();
    ASSERT_TRUE(PumpUntil([daily] { return wxWindow::FindFocus() == daily; }, 3000));
    PumpFor(300);

    struct Case {
        long caret;        // where the user put the caret
        const char* keys;  // what was typed there
        const char* shown; // what the field shows then
    } cases[] = {
        {1, "09", "09:54 AM"}, // inside the hour: the hour is typed over
        {3, "30", "09:30 AM"}, // at the start of the minutes
        {0, "7", "7:30 AM"},   // a one-digit hour, left as typed
        {0, "11", "11:30 AM"},
        {7, "p", "11:30 PM"},  // a or p chooses the half of the day
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        daily->SetInsertionPoint(c.caret);
        keys.Text(c.keys);
        EXPECT_TRUE(PumpUntil([&] { return daily->GetValue() == c.shown; }, 3000)) << daily->GetValue();
    }
    Click(*dialog, wxID_OK);
    const CAlarmRecord* saved = Ctx().alarms.FindAlarm(id);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(saved->m_hour, 23);
    EXPECT_EQ(saved->m_minute, 30);

    // A time that cannot be: kept as typed, and Save says so and keeps the dialog.
    dialog->Show();
    PumpFor(300);
    keys.MouseMove(daily->GetScreenRect().GetLeftTop() + wxPoint(4, 4));
    daily->SetFocus();
    ASSERT_TRUE(PumpUntil([daily] { return wxWindow::FindFocus() == daily; }, 3000));
    PumpFor(300);
    daily->SelectAll(); // as entering the field with Tab leaves it: typing starts at the hour
    keys.Text("13");
    ASSERT_TRUE(PumpUntil([daily] { return daily->GetValue() == "13:30 PM"; }, 3000)) << daily->GetValue();
    dialog->OneTimeEdit()->SetFocus(); // leaving the field keeps what was typed
    PumpFor(200);
    EXPECT_EQ(daily->GetValue(), "13:30 PM");
    CExpectMessageHolding refused("Error Message", {"13:30 PM"});
    wxTEST_DIALOG(Click(*dialog, wxID_OK), refused);
    EXPECT_TRUE(dialog->IsShown());
    EXPECT_EQ(daily->GetValue(), "13:30 PM");
    EXPECT_EQ(Ctx().alarms.FindAlarm(id)->m_hour, 23);
}

TEST(Reminders, PickerFormatsDropTheSeconds)
{
    struct {
        const char* time;
        const char* expected;
    } cases[] = {
        {"%H:%M:%S", "%H:%M"}, {"%r", "%I:%M %p"}, {"%T", "%H:%M"}, {"%I:%M:%S %p", "%I:%M %p"},
        {"%Hh%Mm", "%Hh%Mm"}, {"%H.%M.%S", "%H.%M"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TimeFormatWithoutSeconds(c.time), c.expected) << c.time;
    EXPECT_EQ(OneTimePickerFormat("%A, %B %d, %Y", "%H:%M:%S"), "%A, %B %d, %Y    %H:%M");
}
