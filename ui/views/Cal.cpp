#include "ui/views/Cal.h"

#include <wx/font.h>

#include "ui/base/AppContext.h"
#include "ui/views/NoteTab.h"
#include "platform/Clock.h"
#include "platform/wx/HtmlEngine.h"
#include "reminders/AlarmScheduler.h"

namespace {
// The range runs over the month before the one shown, that month and the next.
constexpr int kMonthsInRange = 3;
} // namespace

CCal::CCal(wxWindow* parent, CAppContext& ctx)
    : wxGenericCalendarCtrl(parent, wxID_ANY, wxDefaultDateTime, wxDefaultPosition, wxDefaultSize,
                            wxCAL_SEQUENTIAL_MONTH_SELECTION | wxCAL_SHOW_SURROUNDING_WEEKS | wxBORDER_NONE),
      m_ctx(ctx)
{
    // Today as the program's clock tells it.
    SetDate(wxDateTime(static_cast<time_t>(ctx.alarms.Clock().Now())));
    Bind(wxEVT_CALENDAR_PAGE_CHANGED, &CCal::OnPageChanged, this);
    Bind(wxEVT_LEFT_DOWN, &CCal::OnLeftDown, this);
    Bind(wxEVT_KEY_DOWN, &CCal::OnKeyDown, this);
}

void CCal::FirstMonthOfRange(int& month, int& year) const
{
    const wxDateTime shown = GetDate();
    month = static_cast<int>(shown.GetMonth()) + 1; // 1..12
    year = shown.GetYear();
    if (--month < 1) {
        month = 12;
        --year;
    }
}

void CCal::RefreshDayStates()
{
    int month = 0, year = 0;
    FirstMonthOfRange(month, year);
    // The answers need no pending list: a scheduler of the moment does.
    const CAlarmScheduler days(m_ctx.alarms, m_ctx.database);
    for (int i = 0; i < kMonthsInRange; ++i) {
        m_dayStates[static_cast<size_t>(i)] = days.GetAlarmDayState(month, year);
        if (++month > 12) {
            month = 1;
            ++year;
        }
    }
    // The control marks the days of the month it shows.
    const uint32_t shown = ShownMonthMask();
    const int daysInMonth = wxDateTime::GetNumberOfDays(GetDate().GetMonth(), GetDate().GetYear());
    for (int day = 1; day <= daysInMonth; ++day) {
        if (shown & (1u << (day - 1))) {
            auto* attr = new wxCalendarDateAttr();
            wxFont bold = GetFont();
            bold.SetWeight(wxFONTWEIGHT_BOLD);
            attr->SetFont(bold);
            SetAttr(static_cast<size_t>(day), attr);
        } else {
            ResetAttr(static_cast<size_t>(day));
        }
    }
    Refresh();
}

void CCal::OnPageChanged(wxCalendarEvent& event)
{
    event.Skip();
    RefreshDayStates();
}

void CCal::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    wxDateTime date;
    if (HitTest(event.GetPosition(), &date) != wxCAL_HITTEST_DAY || !date.IsValid())
        return;
    // After the control has taken the click (and perhaps turned the page).
    ShowDayLater(date);
}

void CCal::ShowDayLater(const wxDateTime& date)
{
    // Not in the middle of a script call, whose event loop this may run in:
    // the list of notes changes under the note being loaded.
    CHtmlEngine::CallWhenNoScriptRuns(this, [this, date] { ShowDay(date); });
}

void CCal::OnKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_RETURN || event.GetKeyCode() == WXK_NUMPAD_ENTER || event.GetKeyCode() == WXK_SPACE) {
        ShowDayLater(GetDate());
        return;
    }
    event.Skip();
}

void CCal::ShowDay(const wxDateTime& date)
{
    int day = 0, month = 0, year = 0;
    if (date.IsValid() && date.GetYear() >= 1900) {
        day = date.GetDay();
        month = static_cast<int>(date.GetMonth()) + 1;
        year = date.GetYear();
    }
    CAlarmScheduler days(m_ctx.alarms, m_ctx.database, [this] {
        CReminderServices services;
        services.messages = &m_ctx.messages;
        return services;
    }());
    if (!days.ShowAlarmsOnDay(day, month, year).empty() && m_ctx.noteTab)
        m_ctx.noteTab->ShowSearchResults();
}
