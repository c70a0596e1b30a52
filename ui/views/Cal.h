#pragma once
#include <array>
#include <cstdint>
#include <wx/calctrl.h>
#include <wx/generic/calctrlg.h>

class CAppContext;

// The month calendar below the sidebar: the days that carry a reminder are
// bold, and a click on a day lists the notes whose reminders fall on it
// under "Search".
class CCal : public wxGenericCalendarCtrl {
public:
    // Months whose day masks are kept: the one shown and its neighbours are used.
    static constexpr int kMaskCount = 12;

    CCal(wxWindow* parent, CAppContext& ctx);

    // Reads the reminder days of the months in view again and shows them.
    void RefreshDayStates();
    // The first month of the range the masks start at: the month before the
    // one shown (its last days may show in the first week).
    void FirstMonthOfRange(int& month, int& year) const;
    // Bit n set: day n + 1 of the i-th month from the first of the range is bold.
    uint32_t DayMask(int i) const { return m_dayStates[static_cast<size_t>(i)]; }
    // The month shown carries the middle mask of the three.
    uint32_t ShownMonthMask() const { return m_dayStates[1]; }
    // What a click on a day does.
    void ShowDay(const wxDateTime& date);

private:
    void OnPageChanged(wxCalendarEvent& event);
    void OnLeftDown(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void ShowDayLater(const wxDateTime& date);

    CAppContext& m_ctx;
    std::array<uint32_t, kMaskCount> m_dayStates{};
};
