/*
 * Lets the user schedule a reminder for one note: an event type, a one-time date and time with
 * yearly repeat, or a daily time with weekdays, plus the kinds of notification with their email
 * address and WAV sound. The constructor fills the controls from the alarm that ctx.alarms holds
 * for the note, or from a new record. ApplyTypeRules and ApplyNotificationRules then enable only
 * the groups that the type and the checked notifications need. On Save, ReadControls validates the
 * controls into a copy of m_edit. OnSave then updates the listed alarm in place or inserts a new
 * one, marks the note in the database, and saves both the database and the alarm list.
 */
#include "ui/dialogs/DlgAlarm.h"

#include "ui/base/HelpBook.h"
#include "tools/HelpMap.h"

#include <ctime>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/datectrl.h>
#include <wx/dateevt.h>
#include <wx/filefn.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/base/AppContext.h"
#include "ui/dialogs/DateTimeEdit.h"
#include "ui/dialogs/FileChooser.h"
#include "platform/Clock.h"
#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "platform/UserMessages.h"
#include "reminders/AlarmList.h"
#include "reminders/ReminderMail.h"
#include "ui/reminders/ReminderWindow.h"
#include "store/NoteDatabase.h"

namespace {

// The position of each entry is the event type stored in m_eventType. It is compared with
// CAlarmRecord::EventOneTime and EventDaily.
const char* const kTypes[] = {"Disabled", "One Time", "Daily"};
// Sunday comes first, so it is bit 0 of m_weekdays and Saturday is bit 6.
const char* const kWeekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
// Entry i becomes bit 1 << i of m_notify. ApplyNotificationRules reads index 1 as sound and index
// 2 as email.
const char* const kNotifications[] = {"Message Window", "Play Sound", "Send eMail"};

// The local date and time of `moment`.
std::tm Local(int64_t moment)
{
    std::tm tm{};
    // If the conversion fails, the day is set to 1 because a zeroed tm has day 0, which mktime
    // would roll back to the last day of the previous month. With day 1, the fallback is midnight
    // on 1 January 1900.
    if (!ToLocalTime(moment, tm))
        tm.tm_mday = 1;
    return tm;
}

int64_t FromLocal(std::tm tm)
{
    // Seconds are dropped so stored times fall on whole minutes. An isdst of -1 lets mktime work
    // out daylight saving from the date itself.
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    return static_cast<int64_t>(std::mktime(&tm));
}

uint8_t CheckedBits(const wxCheckListBox& list)
{
    uint8_t bits = 0;
    // Only the first eight entries fit in the byte. For example, checking Monday and Wednesday
    // sets bits 1 and 3, giving 0x0A.
    for (unsigned i = 0; i < list.GetCount() && i < 8; ++i)
        if (list.IsChecked(i))
            bits |= static_cast<uint8_t>(1u << i);
    return bits;
}

void CheckBits(wxCheckListBox& list, uint8_t bits)
{
    for (unsigned i = 0; i < list.GetCount() && i < 8; ++i)
        list.Check(i, (bits >> i) & 1u);
}

// Returns the local calendar date of the moment at midnight. tm_mon is 0-based like
// wxDateTime::Month, and tm_year counts from 1900.
wxDateTime DateOf(int64_t moment)
{
    const std::tm tm = Local(moment);
    return wxDateTime(static_cast<wxDateTime::wxDateTime_t>(tm.tm_mday), static_cast<wxDateTime::Month>(tm.tm_mon),
                      tm.tm_year + 1900);
}

} // namespace

CDlgAlarm::CDlgAlarm(wxWindow* parent, CAppContext& ctx, const CNoteRecord& note)
    : wxDialog(parent, wxID_ANY, "Schedule Event"), m_ctx(ctx), m_note(note)
{
    const int gap = FromDIP(6);
    m_type = new wxChoice(this, IDC_TYPE);
    for (const char* type : kTypes)
        m_type->Append(type);

    auto* oneTimeBox = new wxStaticBoxSizer(wxVERTICAL, this, "One Time Event");
    m_oneTimeGroup = oneTimeBox->GetStaticBox();
    m_oneTimeGroup->SetId(IDC_ONE_TIME_GROUP);
    m_oneTime = new CDateTimeEdit(m_oneTimeGroup, IDC_ONE_TIME,
                                  OneTimePickerFormat(LocaleLongDateFormat(), LocaleTimeFormat()));
    m_datePick = new wxDatePickerCtrl(m_oneTimeGroup, IDC_DATE_PICK, wxDefaultDateTime, wxDefaultPosition,
                                      wxDefaultSize, wxDP_DROPDOWN);
    m_repeat = new wxCheckBox(m_oneTimeGroup, IDC_REPEAT_YEARLY, "Repeat &Yearly");
    auto* oneTimeRow = new wxBoxSizer(wxHORIZONTAL);
    oneTimeRow->Add(m_oneTime, 1, wxEXPAND | wxRIGHT, gap);
    oneTimeRow->Add(m_datePick, 0, wxALIGN_CENTER_VERTICAL);
    oneTimeBox->Add(oneTimeRow, 0, wxEXPAND | wxALL, gap);
    oneTimeBox->Add(m_repeat, 0, wxLEFT | wxRIGHT | wxBOTTOM, gap);

    auto* dailyBox = new wxStaticBoxSizer(wxVERTICAL, this, "Daily Event");
    m_dailyGroup = dailyBox->GetStaticBox();
    m_dailyGroup->SetId(IDC_DAILY_GROUP);
    // The daily edit holds a full moment, but only its hour and minute are read back, and it shows
    // them as 12-hour time with AM/PM.
    m_dailyTime = new CDateTimeEdit(m_dailyGroup, IDC_DAILY_TIME, "%I:%M %p");
    m_weekdays = new wxCheckListBox(m_dailyGroup, IDC_WEEKDAYS);
    for (const char* day : kWeekdays)
        m_weekdays->Append(day);
    dailyBox->Add(m_dailyTime, 0, wxALL, gap);
    dailyBox->Add(m_weekdays, 1, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, gap);

    auto* notifyBox = new wxStaticBoxSizer(wxVERTICAL, this, "Notification Type");
    m_notifyGroup = notifyBox->GetStaticBox();
    m_notifyGroup->SetId(IDC_NOTIFY_GROUP);
    m_notify = new wxCheckListBox(m_notifyGroup, IDC_NOTIFY);
    for (const char* kind : kNotifications)
        m_notify->Append(kind);
    notifyBox->Add(m_notify, 1, wxEXPAND | wxALL, gap);

    auto* emailBox = new wxStaticBoxSizer(wxHORIZONTAL, this, "Email Address");
    m_emailGroup = emailBox->GetStaticBox();
    m_emailGroup->SetId(IDC_EMAIL_GROUP);
    m_email = new wxTextCtrl(m_emailGroup, IDC_EMAIL);
    m_email->SetMinSize(wxSize(FromDIP(220), -1));
    m_test = new wxButton(m_emailGroup, IDC_TEST, "&Test");
    emailBox->Add(m_email, 1, wxALIGN_CENTER_VERTICAL | wxALL, gap);
    emailBox->Add(m_test, 0, wxALIGN_CENTER_VERTICAL | wxTOP | wxBOTTOM | wxRIGHT, gap);

    auto* soundBox = new wxStaticBoxSizer(wxVERTICAL, this, "Audio File Name (.wav file)");
    m_soundGroup = soundBox->GetStaticBox();
    m_soundGroup->SetId(IDC_SOUND_GROUP);
    // The field is read-only. Only the "..." chooser and Reset change it, both through
    // ChangeValue, which raises no text event.
    m_sound = new wxTextCtrl(m_soundGroup, IDC_SOUND, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_READONLY);
    m_chooseSound = new wxButton(m_soundGroup, IDC_CHOOSE_SOUND, "...", wxDefaultPosition, wxDefaultSize,
                                 wxBU_EXACTFIT);
    m_chooseSound->SetToolTip("Choose a WAV file");
    m_resetSound = new wxButton(m_soundGroup, IDC_RESET_SOUND, "&Reset");
    m_play = new wxButton(m_soundGroup, IDC_PLAY, "&Play");
    m_stop = new wxButton(m_soundGroup, IDC_STOP, "&Stop");
    auto* soundRow = new wxBoxSizer(wxHORIZONTAL);
    soundRow->Add(m_sound, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    soundRow->Add(m_chooseSound, 0, wxALIGN_CENTER_VERTICAL);
    auto* soundButtons = new wxBoxSizer(wxHORIZONTAL);
    soundButtons->Add(m_resetSound, 0, wxRIGHT, gap);
    soundButtons->Add(m_play, 0, wxRIGHT, gap);
    soundButtons->Add(m_stop, 0);
    soundBox->Add(soundRow, 0, wxEXPAND | wxALL, gap);
    soundBox->Add(soundButtons, 0, wxLEFT | wxRIGHT | wxBOTTOM, gap);

    // Left: the kind of event and its time; right: how it is told.
    auto* typeRow = new wxBoxSizer(wxHORIZONTAL);
    typeRow->Add(new wxStaticText(this, wxID_ANY, "&Event:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, gap);
    typeRow->Add(m_type, 1);
    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(typeRow, 0, wxEXPAND | wxBOTTOM, gap);
    left->Add(oneTimeBox, 0, wxEXPAND | wxBOTTOM, gap);
    left->Add(dailyBox, 1, wxEXPAND);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(notifyBox, 0, wxEXPAND | wxBOTTOM, gap);
    right->Add(emailBox, 0, wxEXPAND | wxBOTTOM, gap);
    right->Add(soundBox, 0, wxEXPAND);
    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(left, 1, wxEXPAND | wxRIGHT, FromDIP(12));
    columns->Add(right, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    auto* save = new wxButton(this, wxID_OK, "&Save");
    save->SetDefault();
    wxButton* help = NewHelpButton(*ctx.help, this, IDC_HELP, DialogHelp(183));
    buttons->Add(help, 0);
    buttons->AddStretchSpacer();
    buttons->Add(save, 0, wxRIGHT, gap);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(columns, 1, wxEXPAND | wxALL, FromDIP(12));
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12));
    SetSizerAndFit(column);
    CentreOnParent();

    // The controls from the note's reminder, or from a new one.
    const int64_t now = m_ctx.alarms.Clock().Now();
    // FindAlarm gives the listed record or null. The pointer is kept so that OnSave can overwrite
    // that record in place.
    m_listed = m_ctx.alarms.FindAlarm(note.m_noteId);
    if (m_listed) {
        m_edit = *m_listed;
        // The copy drops its due times, because OnSave keeps the listed record's own due times
        // instead.
        m_edit.m_dueTimes.clear();
        // The daily time is shown on today's date with the stored hour and minute. For example, a
        // stored 7:05 appears as today at 07:05 AM.
        std::tm daily = Local(now);
        daily.tm_hour = m_edit.m_hour;
        daily.tm_min = m_edit.m_minute;
        m_dailyTime->SetValue(FromLocal(daily));
        m_repeat->SetValue(m_edit.m_repeatYearly);
        m_oneTime->SetValue(m_edit.m_oneTime);
        m_datePick->SetValue(DateOf(m_edit.m_oneTime));
        m_email->ChangeValue(wxString::FromUTF8(m_edit.m_email));
        CheckBits(*m_weekdays, m_edit.m_weekdays);
        CheckBits(*m_notify, m_edit.m_notify);
    } else {
        // A new reminder takes its type from the note, the default sound, the current time for
        // both edits, and only "Message Window" checked.
        m_edit = CAlarmRecord();
        m_edit.m_noteId = note.m_noteId;
        m_edit.m_eventType = note.m_hasAlarm;
        m_edit.m_sound = CReminderWindow::kDefaultSound;
        m_dailyTime->SetValue(now);
        m_oneTime->SetValue(now);
        m_datePick->SetValue(DateOf(now));
        m_notify->Check(0, true);
    }
    m_sound->ChangeValue(wxString::FromUTF8(m_edit.m_sound));
    // A note value outside 0..2 shows as Disabled.
    m_type->SetSelection(note.m_hasAlarm >= 0 && note.m_hasAlarm <= 2 ? note.m_hasAlarm : 0);
    // This is called before any handler is bound, so the first state of the controls already
    // matches the type.
    ApplyTypeRules();

    m_type->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { ApplyTypeRules(); });
    m_notify->Bind(wxEVT_CHECKLISTBOX, [this](wxCommandEvent&) { ApplyNotificationRules(); });
    // This enables Test whenever the address has text. ApplyNotificationRules applies the same
    // rule when email is checked.
    m_email->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { m_test->Enable(!m_email->IsEmpty()); });
    m_datePick->Bind(wxEVT_DATE_CHANGED, [this](wxDateEvent&) { OnDatePicked(); });
    m_chooseSound->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnChooseSound(); });
    m_resetSound->Bind(wxEVT_BUTTON,
                       [this](wxCommandEvent&) { m_sound->ChangeValue(CReminderWindow::kDefaultSound); });
    m_play->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        // Nothing is played when no reminder window exists, and the result of playing is ignored.
        if (m_ctx.reminders)
            (void)m_ctx.reminders->PlayStoreSound(std::string(m_sound->GetValue().utf8_str()));
    });
    m_stop->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (m_ctx.reminders)
            m_ctx.reminders->StopSound();
    });
    m_test->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnTestMail(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnSave(); }, wxID_OK);
    m_type->SetFocus();
}

void CDlgAlarm::ApplyTypeRules()
{
    const int type = m_type->GetSelection();
    const bool oneTime = type == CAlarmRecord::EventOneTime;
    const bool daily = type == CAlarmRecord::EventDaily;
    const bool any = oneTime || daily;
    // Only the group for the selected type is usable, so Disabled (0) turns both groups off.
    for (wxWindow* w : {static_cast<wxWindow*>(m_oneTimeGroup), static_cast<wxWindow*>(m_oneTime),
                        static_cast<wxWindow*>(m_datePick), static_cast<wxWindow*>(m_repeat)})
        w->Enable(oneTime);
    for (wxWindow* w : {static_cast<wxWindow*>(m_dailyGroup), static_cast<wxWindow*>(m_dailyTime),
                        static_cast<wxWindow*>(m_weekdays)})
        w->Enable(daily);
    m_notifyGroup->Enable(any);
    m_notify->Enable(any);
    m_emailGroup->Enable(any);
    // For an active type, the checked notifications decide the sound and email controls. For
    // Disabled, those controls are turned off directly.
    if (any) {
        ApplyNotificationRules();
        return;
    }
    for (wxWindow* w : {static_cast<wxWindow*>(m_email), static_cast<wxWindow*>(m_chooseSound),
                        static_cast<wxWindow*>(m_resetSound), static_cast<wxWindow*>(m_play),
                        static_cast<wxWindow*>(m_stop)})
        w->Disable();
}

void CDlgAlarm::ApplyNotificationRules()
{
    // Everything is turned off first and then re-enabled per checked entry, so unchecking an entry
    // disables its controls. This also turns the email group off again after ApplyTypeRules
    // enabled it.
    for (wxWindow* w : {static_cast<wxWindow*>(m_chooseSound), static_cast<wxWindow*>(m_resetSound),
                        static_cast<wxWindow*>(m_play), static_cast<wxWindow*>(m_stop),
                        static_cast<wxWindow*>(m_email), static_cast<wxWindow*>(m_test),
                        static_cast<wxWindow*>(m_soundGroup), static_cast<wxWindow*>(m_emailGroup)})
        w->Disable();
    if (m_notify->IsChecked(1))
        for (wxWindow* w : {static_cast<wxWindow*>(m_soundGroup), static_cast<wxWindow*>(m_chooseSound),
                            static_cast<wxWindow*>(m_resetSound), static_cast<wxWindow*>(m_play),
                            static_cast<wxWindow*>(m_stop)})
            w->Enable();
    if (m_notify->IsChecked(2)) {
        m_emailGroup->Enable();
        m_email->Enable();
        m_test->Enable(!m_email->IsEmpty());
    }
}

void CDlgAlarm::OnDatePicked()
{
    // Only the date of the one-time moment is replaced, and its time of day is kept. For example,
    // 14:30 on 3 March with 10 April picked gives 14:30 on 10 April. An invalid pick changes
    // nothing.
    const wxDateTime picked = m_datePick->GetValue();
    if (!picked.IsValid())
        return;
    std::tm tm = Local(m_oneTime->GetValue());
    tm.tm_mday = picked.GetDay();
    tm.tm_mon = static_cast<int>(picked.GetMonth());
    tm.tm_year = picked.GetYear() - 1900;
    m_oneTime->SetValue(FromLocal(tm));
}

void CDlgAlarm::OnChooseSound()
{
    CFileChoice choice;
    choice.caption = "Open";
    choice.filter = "Audio Files (*.wav)|*.wav";
    // Only the first chosen file is used.
    const std::vector<std::string> chosen = ChooseFiles(m_ctx, this, choice);
    if (chosen.empty())
        return;
    const std::string& path = chosen.front();
    // The field stores only the file name, which must contain "wav" or "WAV". The file itself is
    // copied into the "wav" folder inside the storage folder.
    const std::string name(TrimWhite(LastPathComponent(path)));
    if (name.empty() || (name.find("wav") == std::string::npos && name.find("WAV") == std::string::npos))
        return;
    m_sound->ChangeValue(wxString::FromUTF8(name));
    const std::string folder = JoinPath(m_ctx.database.StorageFolder(), "wav");
    const std::string target = JoinPath(folder, name);
    // No copy is made when the chosen file already is the target; the comparison ignores case.
    if (wxString::FromUTF8(path).CmpNoCase(wxString::FromUTF8(target)) == 0)
        return;
    // Copied whole under another name first, so that a failed copy leaves the old sound.
    (void)wxMkdir(wxString::FromUTF8(folder));
    const wxString temporary = wxString::FromUTF8(target) + ".part";
    // The temporary copy overwrites any earlier ".part" file. It is removed only when renaming it
    // onto the target fails.
    if (wxCopyFile(wxString::FromUTF8(path), temporary, true) && !wxRenameFile(temporary, wxString::FromUTF8(target)))
        wxRemoveFile(temporary);
}

void CDlgAlarm::OnTestMail()
{
    // The test mail goes only after a Yes. It is sent for this note to the address as currently
    // typed, and only when a reminder window exists.
    if (m_ctx.messages.ShowMessage("Would you like to send a test email?", "SMTP Email", MsgButtons::YesNo,
                                   MsgIcon::Question) != MsgResult::Yes)
        return;
    if (m_ctx.reminders)
        m_ctx.reminders->Mail().SendReminderMail(m_note, std::string(m_email->GetValue().utf8_str()));
}

bool CDlgAlarm::ReadControls(CAlarmRecord& record)
{
    // A time typed that is no time is said, never replaced by another.
    const int type = m_type->GetSelection();
    // Only the edit for the selected type is checked, so Disabled checks neither. For example,
    // "25:70 PM" in the daily edit is reported along with a correctly formatted sample of the
    // current value, and focus moves back to that edit.
    const struct {
        int type;
        CDateTimeEdit* edit;
        const char* what;
    } times[] = {{CAlarmRecord::EventOneTime, m_oneTime, "a date and time"},
                 {CAlarmRecord::EventDaily, m_dailyTime, "a time of day"}};
    for (const auto& t : times)
        if (type == t.type && !t.edit->IsValid()) {
            const std::string text(t.edit->Text()->GetValue().utf8_str());
            m_ctx.messages.ShowMessage("\"" + text + "\" is not " + t.what + ". Please correct it, written as in \"" +
                                           t.edit->FormattedValue() + "\".",
                                       "Error Message", MsgButtons::Ok, MsgIcon::Warning);
            t.edit->Text()->SetFocus();
            return false;
        }
    // Only the hour and minute of the daily edit are stored.
    const std::tm daily = Local(m_dailyTime->GetValue());
    record.m_hour = static_cast<uint8_t>(daily.tm_hour);
    record.m_minute = static_cast<uint8_t>(daily.tm_min);
    // wxNOT_FOUND (-1) is stored as 0, the Disabled type.
    record.m_eventType = std::max(0, m_type->GetSelection());
    record.m_repeatYearly = m_repeat->GetValue();
    record.m_oneTime = m_oneTime->GetValue();
    record.m_email = std::string(m_email->GetValue().utf8_str());
    record.m_weekdays = CheckedBits(*m_weekdays);
    const std::string sound(m_sound->GetValue().utf8_str());
    record.m_notify = CheckedBits(*m_notify);
    // With sound checked, the name must be one the reminder window reports as available. Without a
    // reminder window, it is always refused.
    if ((record.m_notify & CAlarmRecord::NotifySound) &&
        !(m_ctx.reminders && m_ctx.reminders->SoundAvailable(sound))) {
        m_ctx.messages.ShowMessage("Please correct the path to the audio file", "Error Message", MsgButtons::Ok,
                                   MsgIcon::Warning);
        return false;
    }
    if ((record.m_notify & CAlarmRecord::NotifyEmail) &&
        (record.m_email.find('.') == std::string::npos || record.m_email.find('@') == std::string::npos)) {
        m_ctx.messages.ShowMessage("The provided email address appears to be invalid", "Error Message",
                                   MsgButtons::Ok, MsgIcon::Warning);
        m_email->SetFocus();
        return false;
    }
    // A record without a handled-until time starts from now. A listed record keeps its own value.
    if (record.m_handledUntil == 0)
        record.m_handledUntil = m_ctx.alarms.Clock().Now();
    // This check comes after the others, so the copy may already be partly filled when it fails.
    // OnSave discards that copy.
    if (sound.find(',') != std::string::npos) {
        m_ctx.messages.ShowMessage("WAV file name contains a comma", "Error Message", MsgButtons::Ok,
                                   MsgIcon::Error);
        return false;
    }
    record.m_sound = sound;
    return true;
}

void CDlgAlarm::OnSave()
{
    // ReadControls works on a copy, so a refusal leaves m_edit untouched.
    CAlarmRecord record = m_edit;
    if (!ReadControls(record))
        return; // told why; the dialog stays with its values and the note's reminder as it was
    m_edit = record;

    CAlarmRecord* listed = m_listed;
    if (listed) {
        // The due times are moved out and restored around the assignment, because the record
        // copied from m_edit has none.
        std::vector<int64_t> due = std::move(listed->m_dueTimes);
        *listed = record;
        listed->m_dueTimes = std::move(due);
        (void)m_ctx.alarms.InsertAlarm(*listed); // recomputes its due times
    } else {
        // The alarm list takes ownership of the new record and returns a pointer to it, which may
        // be null.
        listed = m_ctx.alarms.InsertAlarm(std::make_unique<CAlarmRecord>(record));
    }
    if (listed)
        m_listed = listed;
    // The note is given the event type and the listed record, which may be null.
    m_ctx.database.SetNoteAlarm(m_note, record.m_eventType, listed);
    (void)m_ctx.SaveDatabase(); // a failure is told, and the next save writes this too
    // The result of saving the alarm list is passed to CheckAlarmWrite.
    m_ctx.CheckAlarmWrite(m_ctx.alarms.SaveAlarms());
    SetReturnCode(wxID_OK);
    EndDialog(wxID_OK);
}
