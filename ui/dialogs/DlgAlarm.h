#pragma once
#include <string>
#include <wx/dialog.h>

#include "store/AlarmRecord.h"

class CAppContext;
class CDateTimeEdit;
class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxDatePickerCtrl;
class wxStaticBox;
class wxTextCtrl;

// "Schedule Event": the reminder of one note, one time (perhaps every year)
// or daily on chosen weekdays, with its popup, sound and e-mail. Works on a
// copy of the note's reminder: Save checks the copy and only then puts it in
// place and writes the note database and the alarm file; Cancel, or a Save
// that was refused, leaves the reminder as it was.
class CDlgAlarm : public wxDialog {
public:
    enum {
        IDC_TYPE = 1068, IDC_ONE_TIME_GROUP = 1081, IDC_ONE_TIME = 1064, IDC_DATE_PICK = 1088,
        IDC_REPEAT_YEARLY = 1024, IDC_DAILY_GROUP = 1082, IDC_DAILY_TIME = 1065, IDC_WEEKDAYS = 1078,
        IDC_NOTIFY_GROUP = 1083, IDC_NOTIFY = 1079, IDC_EMAIL_GROUP = 1084, IDC_EMAIL = 1040, IDC_TEST = 1023,
        IDC_SOUND_GROUP = 1085, IDC_SOUND = 1041, IDC_CHOOSE_SOUND = 1090, IDC_RESET_SOUND = 1020,
        IDC_PLAY = 1021, IDC_STOP = 1022, IDC_HELP = 1116,
    };
    static constexpr int kHelpContext = 0x200B7; // DialogHelp(183)

    // `note` is the note whose reminder is set; it must outlive the dialog.
    CDlgAlarm(wxWindow* parent, CAppContext& ctx, const CNoteRecord& note);

    wxChoice* TypeChoice() const { return m_type; }
    CDateTimeEdit* OneTimeEdit() const { return m_oneTime; }
    wxDatePickerCtrl* DatePick() const { return m_datePick; }
    wxCheckBox* RepeatYearly() const { return m_repeat; }
    CDateTimeEdit* DailyTimeEdit() const { return m_dailyTime; }
    wxCheckListBox* Weekdays() const { return m_weekdays; }
    wxCheckListBox* Notifications() const { return m_notify; }
    wxTextCtrl* EmailEdit() const { return m_email; }
    wxTextCtrl* SoundEdit() const { return m_sound; }
    // The reminder as the dialog edits it (not yet the note's).
    const CAlarmRecord& Edited() const { return m_edit; }

    // The rules of the event type and of the notifications, run whenever
    // either changes.
    void ApplyTypeRules();
    void ApplyNotificationRules();

private:
    void OnDatePicked();
    void OnChooseSound();
    void OnTestMail();
    void OnSave();
    // Reads the controls into `record`; false (and told why) when a check fails.
    bool ReadControls(CAlarmRecord& record);

    CAppContext& m_ctx;
    const CNoteRecord& m_note;
    CAlarmRecord* m_listed = nullptr; // the note's reminder in the alarm list, if it has one
    CAlarmRecord m_edit;              // the copy the controls edit

    wxChoice* m_type = nullptr;
    wxStaticBox* m_oneTimeGroup = nullptr;
    CDateTimeEdit* m_oneTime = nullptr;
    wxDatePickerCtrl* m_datePick = nullptr;
    wxCheckBox* m_repeat = nullptr;
    wxStaticBox* m_dailyGroup = nullptr;
    CDateTimeEdit* m_dailyTime = nullptr;
    wxCheckListBox* m_weekdays = nullptr;
    wxStaticBox* m_notifyGroup = nullptr;
    wxCheckListBox* m_notify = nullptr;
    wxStaticBox* m_emailGroup = nullptr;
    wxTextCtrl* m_email = nullptr;
    wxButton* m_test = nullptr;
    wxStaticBox* m_soundGroup = nullptr;
    wxTextCtrl* m_sound = nullptr;
    wxButton* m_chooseSound = nullptr;
    wxButton* m_resetSound = nullptr;
    wxButton* m_play = nullptr;
    wxButton* m_stop = nullptr;
};
