/*
 * Shows one moment as local time in a strftime format, inside a text edit with a vertical spin
 * button, and keeps that moment in m_value to the minute. ShowValue writes the text one conversion
 * at a time and records in m_fields where each conversion's characters sit. Step finds the field
 * that holds the caret, changes the matching std::tm member and lets mktime carry any overflow.
 * ReadText parses the text back with strptime, starting from the current value, and runs before
 * every step and every GetValue so that typed text is never passed over. The free functions build
 * picker formats from the locale's formats.
 */
#include "dialogs/DateTimeEdit.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstring>
#include <ctime>
#include <langinfo.h>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "platform/Clock.h"

namespace {

// One strftime conversion of `tm`.
std::string FormatOne(const std::string& conversion, const std::tm& tm)
{
    // strftime returns 0 when the result would not fit in 128 bytes, so an overlong conversion
    // shows as nothing.
    char buffer[128];
    const size_t n = std::strftime(buffer, sizeof buffer, conversion.c_str(), &tm);
    return std::string(buffer, n);
}

} // namespace

// The first pass expands %T and %r so that their seconds can be seen, and copies every other
// conversion as a pair. Only the first %S is then removed. For example, "%r" becomes "%I:%M:%S
// %p"; %S sits at 6, the ':' before it is not alphanumeric, so ":%S" is erased, giving "%I:%M %p".
std::string TimeFormatWithoutSeconds(const std::string& time)
{
    std::string format;
    // The composite conversions written out, so that their seconds can go.
    for (size_t i = 0; i < time.size(); ++i) {
        if (time[i] == '%' && i + 1 < time.size()) {
            const char c = time[i + 1];
            if (c == 'T') {
                format += "%H:%M:%S";
                ++i;
                continue;
            }
            if (c == 'r') {
                format += "%I:%M:%S %p";
                ++i;
                continue;
            }
            format += time.substr(i, 2);
            ++i;
            continue;
        }
        format += time[i];
    }
    const size_t seconds = format.find("%S");
    if (seconds == std::string::npos)
        return format;
    // The separator before the seconds goes with them.
    const size_t from = seconds > 0 && format[seconds - 1] != '%' && !std::isalnum(static_cast<unsigned char>(format[seconds - 1]))
                            ? seconds - 1
                            : seconds;
    format.erase(from, seconds + 2 - from);
    return format;
}

std::string OneTimePickerFormat(const std::string& longDate, const std::string& time)
{
    // Four blanks set the date apart from the time.
    return longDate + "    " + TimeFormatWithoutSeconds(time);
}

std::string LocaleLongDateFormat()
{
    const wxString format = wxLocale::GetInfo(wxLOCALE_LONG_DATE_FMT, wxLOCALE_CAT_DATE);
    // When wxWidgets has no long date format, a fixed English-order format stands in.
    return format.empty() ? std::string("%A, %B %d, %Y") : std::string(format.utf8_str());
}

std::string LocaleTimeFormat()
{
    const char* format = ::nl_langinfo(T_FMT);
    // This is the C library's time format for the current LC_TIME; an empty or null answer falls
    // back to 24-hour time.
    return format && *format ? std::string(format) : std::string("%H:%M:%S");
}

CDateTimeEdit::CDateTimeEdit(wxWindow* parent, int textId, const std::string& format)
    : wxPanel(parent, wxID_ANY), m_format(format)
{
    m_text = new wxTextCtrl(this, textId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            wxTE_RIGHT | wxTE_PROCESS_ENTER);
    m_spin = new wxSpinButton(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    // The wide range keeps the button from reaching an end. Only its up and down events are used,
    // never its position.
    m_spin->SetRange(-1000000, 1000000);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_text, 1, wxALIGN_CENTER_VERTICAL);
    row->Add(m_spin, 0, wxEXPAND);
    SetSizer(row);
    m_spin->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent& event) { OnSpin(event, 1); });
    m_spin->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent& event) { OnSpin(event, -1); });
    m_text->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        // Skip lets the control's own focus handling go on.
        event.Skip();
        ReadText();
    });
    m_text->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { ReadText(); });
    // Up and Down step the part at the caret, as the spin button does. The event is not skipped,
    // so the caret does not move.
    m_text->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_UP || event.GetKeyCode() == WXK_DOWN) {
            ReadText();
            Step(event.GetKeyCode() == WXK_UP ? 1 : -1);
            return;
        }
        event.Skip();
    });
    // The edit starts on the current time. Its minimum width is the shown text plus four wide
    // letters of room.
    SetValue(DefaultClock().Now());
    const wxSize best = m_text->GetTextExtent(m_text->GetValue() + "MMMM");
    m_text->SetMinSize(wxSize(best.x, -1));
}

void CDateTimeEdit::SetValue(int64_t moment)
{
    std::tm tm{};
    if (ToLocalTime(moment, tm)) {
        tm.tm_sec = 0;
        // -1 lets mktime decide whether daylight saving applies to that local time.
        tm.tm_isdst = -1;
        m_value = static_cast<int64_t>(std::mktime(&tm));
    } else {
        // When local time cannot be had, the seconds are cut arithmetically instead.
        m_value = moment - moment % 60;
    }
    ShowValue();
}

int64_t CDateTimeEdit::GetValue()
{
    ReadText();
    return m_value;
}

void CDateTimeEdit::ShowValue()
{
    std::tm tm{};
    if (!ToLocalTime(m_value, tm))
        return;
    // The text piece by piece, so that each part's place is known.
    std::string text;
    // The fields are rebuilt every time the text is shown, so they always match it.
    m_fields.clear();
    for (size_t i = 0; i < m_format.size(); ++i) {
        if (m_format[i] != '%' || i + 1 >= m_format.size()) {
            text += m_format[i];
            continue;
        }
        size_t end = i + 1;
        // Flag and modifier characters are taken into the conversion, so "%-d" is one field whose
        // letter is 'd'.
        while (end < m_format.size() && std::strchr("#-_0^EO", m_format[end]))
            ++end;
        // A format that ends in flags with no letter loses that tail.
        if (end >= m_format.size())
            break;
        const std::string conversion = m_format.substr(i, end + 1 - i);
        const std::string piece = FormatOne(conversion, tm);
        CField field;
        // Positions are counted in wxString characters, not UTF-8 bytes, because the caret is in
        // those units. With "%d.%m" on 5 March, "05" spans 0–2 and "03" spans 3–5.
        field.from = static_cast<long>(wxString::FromUTF8(text).length());
        text += piece;
        field.to = static_cast<long>(wxString::FromUTF8(text).length());
        field.conversion = m_format[end];
        m_fields.push_back(field);
        i = end;
    }
    const long caret = m_text->GetInsertionPoint();
    // ChangeValue sends no text event. The caret is kept, clamped to the new text's length.
    m_text->ChangeValue(wxString::FromUTF8(text));
    m_text->SetInsertionPoint(std::min(caret, m_text->GetLastPosition()));
}

bool CDateTimeEdit::ReadText()
{
    const std::string text(m_text->GetValue().utf8_str());
    std::tm tm{};
    if (!ToLocalTime(m_value, tm))
        return false;
    // strptime fills in only what the format names, so it starts from the current value's fields.
    std::tm read = tm;
    const char* end = ::strptime(text.c_str(), m_format.c_str(), &read);
    // Text left over after the format counts as unreadable too.
    if (!end || *end != '\0') {
        ShowValue(); // the last good value comes back
        return false;
    }
    read.tm_sec = 0;
    read.tm_isdst = -1;
    const std::time_t moment = std::mktime(&read);
    if (moment == static_cast<std::time_t>(-1)) {
        ShowValue();
        return false;
    }
    m_value = static_cast<int64_t>(moment);
    ShowValue();
    return true;
}

void CDateTimeEdit::Step(int delta)
{
    const long caret = m_text->GetInsertionPoint();
    char conversion = 0;
    for (const CField& field : m_fields)
        if (caret >= field.from && caret <= field.to) {
            conversion = field.conversion;
            break;
        }
    if (!conversion) // the caret outside every part: the minutes move
        conversion = 'M';
    std::tm tm{};
    if (!ToLocalTime(m_value, tm))
        return;
    switch (conversion) {
    // mktime normalises the result, so day 31 + 1 in January becomes 1 February. Weekday and
    // day-of-year parts move by days.
    case 'd': case 'e': case 'a': case 'A': case 'j': case 'u': case 'w': tm.tm_mday += delta; break;
    case 'm': case 'b': case 'B': case 'h': tm.tm_mon += delta; break;
    case 'Y': case 'y': case 'C': case 'G': case 'g': tm.tm_year += delta; break;
    case 'H': case 'I': case 'k': case 'l': tm.tm_hour += delta; break;
    // AM/PM moves the time by 12 hours.
    case 'p': case 'P': tm.tm_hour += 12 * delta; break;
    default: tm.tm_min += delta; break;
    }
    tm.tm_sec = 0;
    tm.tm_isdst = -1;
    const std::time_t moment = std::mktime(&tm);
    if (moment == static_cast<std::time_t>(-1))
        return;
    m_value = static_cast<int64_t>(moment);
    ShowValue();
    // The caret goes back to the same index, because field widths may change.
    m_text->SetInsertionPoint(caret);
}

void CDateTimeEdit::OnSpin(wxSpinEvent&, int delta)
{
    // The text is read first, so an unconfirmed edit is what gets stepped.
    ReadText();
    Step(delta);
}
