/*
 * Holds one moment, cut to whole minutes, and shows it in a strftime format in a text control with
 * an up-down button beside it. ShowValue writes the text one conversion at a time and records each
 * part's character span in m_fields. Step, FieldAt, ReplaceField and OnChar all work on those
 * spans, which hold only while m_fieldsKnown is true. ReadText parses the text back through
 * ReadLocaleTime and, only when that succeeds, updates m_value and rewrites the text; the spin
 * button and arrow keys read first, so a step starts from what was typed. The free functions build
 * the format strings an edit can be given.
 */
#include "ui/dialogs/DateTimeEdit.h"

#include <algorithm>
#include <cctype>
#include <clocale>
#include <cstring>
#include <ctime>
#include <wx/intl.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>

#include "platform/Clock.h"
#include "platform/LocaleFormats.h"

namespace {

// One strftime conversion of `tm`.
std::string FormatOne(const std::string& conversion, const std::tm& tm)
{
    // When the result does not fit in the 128 bytes, strftime returns 0 and the piece comes back
    // empty.
    char buffer[128];
    const size_t n = std::strftime(buffer, sizeof buffer, conversion.c_str(), &tm);
    return std::string(buffer, n);
}

// How many digits fill a number part of the text; 0 for a part written in words.
int DigitsOf(char conversion)
{
    // The counts match the widths strftime writes: %Y four digits, %j three, %u and %w one, the
    // others two. OnChar moves on to the next part once that many digits have been typed.
    switch (conversion) {
    case 'Y': case 'G': return 4;
    case 'j': return 3;
    case 'u': case 'w': return 1;
    case 'd': case 'e': case 'm': case 'y': case 'C': case 'g': case 'H': case 'I': case 'k': case 'l': case 'M':
    case 'S': return 2;
    default: return 0;
    }
}

} // namespace

std::string TimeFormatWithoutSeconds(const std::string& time)
{
    // Only the first %S found is removed. Example: "%H:%M:%S" finds %S at 6; the ':' before it
    // starts the cut at 5, leaving "%H:%M". "%r" expands to "%I:%M:%S %p" and becomes "%I:%M %p".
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
            // Copying the pair together keeps "%%T" as a literal percent sign followed by T rather
            // than expanding it.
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
    // A '%', letter or digit just before the seconds is kept; any other character, such as ':' or
    // '.', counts as their separator and is erased with them.
    format.erase(from, seconds + 2 - from);
    return format;
}

std::string OneTimePickerFormat(const std::string& longDate, const std::string& time)
{
    // Four spaces separate date from time, for example "%A, %B %d, %Y    %H:%M".
    return longDate + "    " + TimeFormatWithoutSeconds(time);
}

std::string LocaleLongDateFormat()
{
    const wxString format = wxLocale::GetInfo(wxLOCALE_LONG_DATE_FMT, wxLOCALE_CAT_DATE);
    // An empty answer from wxLocale falls back to weekday, month name, day and four-digit year.
    return format.empty() ? std::string("%A, %B %d, %Y") : std::string(format.utf8_str());
}

std::string LocaleTimeFormat()
{
    const std::string format = LocaleTimeOfDayFormat();
    // Falls back to 24-hour time with seconds when no format is reported.
    return format.empty() ? std::string("%H:%M:%S") : format;
}

CDateTimeEdit::CDateTimeEdit(wxWindow* parent, int textId, const std::string& format)
    : wxPanel(parent, wxID_ANY), m_format(format)
{
    m_text = new wxTextCtrl(this, textId, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                            wxTE_RIGHT | wxTE_PROCESS_ENTER);
    m_spin = new wxSpinButton(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_VERTICAL);
    // The button's position is never read, only its up and down events; the wide range keeps it
    // from reaching an end, where it would stop sending them.
    m_spin->SetRange(-1000000, 1000000);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(m_text, 1, wxALIGN_CENTER_VERTICAL);
    row->Add(m_spin, 0, wxEXPAND);
    SetSizer(row);
    m_spin->Bind(wxEVT_SPIN_UP, [this](wxSpinEvent& event) { OnSpin(event, 1); });
    m_spin->Bind(wxEVT_SPIN_DOWN, [this](wxSpinEvent& event) { OnSpin(event, -1); });
    // Skip lets the control finish losing the focus as usual. The text is read whether or not it
    // parses.
    m_text->Bind(wxEVT_KILL_FOCUS, [this](wxFocusEvent& event) {
        event.Skip();
        ReadText();
    });
    m_text->Bind(wxEVT_TEXT_ENTER, [this](wxCommandEvent&) { ReadText(); });
    m_text->Bind(wxEVT_KEY_DOWN, [this](wxKeyEvent& event) {
        // Arrow keys are not skipped, so the caret stays put. The text is read first, and nothing
        // steps while it does not parse.
        if (event.GetKeyCode() == WXK_UP || event.GetKeyCode() == WXK_DOWN) {
            if (ReadText())
                Step(event.GetKeyCode() == WXK_UP ? 1 : -1);
            return;
        }
        // All of the text selected, as on entering the field with Tab: what
        // is typed goes into its first part (seen here, before the toolkit
        // takes the selection away for the character).
        long from = 0, to = 0;
        m_text->GetSelection(&from, &to);
        const wxChar typed = event.GetUnicodeKey();
        // Only a plain letter or digit (Shift allowed) moves the caret, and only while the part
        // spans are current.
        if (m_fieldsKnown && !m_fields.empty() && from == 0 && to > 0 && to == m_text->GetLastPosition() &&
            (event.GetModifiers() & ~wxMOD_SHIFT) == 0 && typed != WXK_NONE && wxIsalnum(typed))
            m_text->SetInsertionPoint(m_fields.front().from);
        event.Skip();
    });
    m_text->Bind(wxEVT_CHAR, &CDateTimeEdit::OnChar, this);
    // Text changed other than part by part (pasted, deleted, typed over a
    // selection of several parts): the parts' places are known again once it reads.
    m_text->Bind(wxEVT_TEXT, [this](wxCommandEvent& event) {
        event.Skip();
        // Every ChangeValue made by this class sets m_settingText, so only the user's edits clear
        // m_fieldsKnown. Once it is cleared, FieldAt returns -1 and OnChar falls back to ordinary
        // typing.
        if (!m_settingText)
            m_fieldsKnown = false;
    });
    SetValue(DefaultClock().Now());
    // Four extra M widths leave room for values wider than the current one, such as a longer month
    // name.
    const wxSize best = m_text->GetTextExtent(m_text->GetValue() + "MMMM");
    m_text->SetMinSize(wxSize(best.x, -1));
}

void CDateTimeEdit::SetValue(int64_t moment)
{
    // mktime normalises the local fields with the seconds zeroed, and tm_isdst -1 lets it choose
    // daylight saving. Without a local time, the seconds are cut arithmetically instead.
    std::tm tm{};
    if (ToLocalTime(moment, tm)) {
        tm.tm_sec = 0;
        tm.tm_isdst = -1;
        m_value = static_cast<int64_t>(std::mktime(&tm));
    } else {
        m_value = moment - moment % 60;
    }
    ShowValue();
}

int64_t CDateTimeEdit::GetValue()
{
    ReadText();
    return m_value;
}

std::string CDateTimeEdit::FormattedValue() const
{
    std::tm tm{};
    // Empty when the value has no local time.
    return ToLocalTime(m_value, tm) ? FormatOne(m_format, tm) : std::string();
}

bool CDateTimeEdit::IsValid()
{
    return ReadText();
}

void CDateTimeEdit::ShowValue()
{
    std::tm tm{};
    if (!ToLocalTime(m_value, tm))
        return;
    // The text piece by piece, so that each part's place is known.
    std::string text;
    m_fields.clear();
    for (size_t i = 0; i < m_format.size(); ++i) {
        // A '%' as the very last character is kept as plain text.
        if (m_format[i] != '%' || i + 1 >= m_format.size()) {
            text += m_format[i];
            continue;
        }
        size_t end = i + 1;
        // Flag characters are skipped, so the part records the letter after them: "%-d" is
        // formatted whole and stored as 'd'.
        while (end < m_format.size() && std::strchr("#-_0^EO", m_format[end]))
            ++end;
        // A format that ends in flags with no letter ends the text there.
        if (end >= m_format.size())
            break;
        const std::string conversion = m_format.substr(i, end + 1 - i);
        const std::string piece = FormatOne(conversion, tm);
        CField field;
        // Positions count wxString characters, not UTF-8 bytes, to match the text control's
        // positions.
        field.from = static_cast<long>(wxString::FromUTF8(text).length());
        text += piece;
        field.to = static_cast<long>(wxString::FromUTF8(text).length());
        field.conversion = m_format[end];
        m_fields.push_back(field);
        i = end;
    }
    const long caret = m_text->GetInsertionPoint();
    m_settingText = true;
    m_text->ChangeValue(wxString::FromUTF8(text));
    m_settingText = false;
    m_fieldsKnown = true;
    // A freshly written text ends any run of typed digits.
    m_typingField = -1;
    m_text->SetInsertionPoint(std::min(caret, m_text->GetLastPosition()));
}

bool CDateTimeEdit::ReadText()
{
    const std::string text(m_text->GetValue().utf8_str());
    std::tm tm{};
    if (!ToLocalTime(m_value, tm))
        return false;
    // Parsing starts from a copy of the current value's fields.
    std::tm read = tm;
    // What does not read stays as typed, for the user to mend: the dialog
    // that uses the value refuses it and says so.
    if (!ReadLocaleTime(text, m_format, read))
        return false;
    read.tm_sec = 0;
    read.tm_isdst = -1;
    const std::time_t moment = std::mktime(&read);
    // A time that mktime cannot represent counts as unreadable and leaves m_value as it was.
    if (moment == static_cast<std::time_t>(-1))
        return false;
    m_value = static_cast<int64_t>(moment);
    const long caret = m_text->GetInsertionPoint();
    // Rewriting the text in the format also makes the part spans current again.
    ShowValue();
    m_text->SetInsertionPoint(std::min(caret, m_text->GetLastPosition()));
    return true;
}

void CDateTimeEdit::Step(int delta)
{
    const long caret = m_text->GetInsertionPoint();
    char conversion = 0;
    // The span test includes both ends, so a caret just after a part's last character still steps
    // that part; the first matching part wins.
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
    // Weekday and day-of-year parts move the day. mktime then normalises overflow: January 31 plus
    // one month is February 31, which becomes March 3 (March 2 in a leap year). December plus one
    // month becomes January of the next year.
    case 'd': case 'e': case 'a': case 'A': case 'j': case 'u': case 'w': tm.tm_mday += delta; break;
    case 'm': case 'b': case 'B': case 'h': tm.tm_mon += delta; break;
    case 'Y': case 'y': case 'C': case 'G': case 'g': tm.tm_year += delta; break;
    case 'H': case 'I': case 'k': case 'l': tm.tm_hour += delta; break;
    // The AM/PM part moves twelve hours, crossing into the neighbouring day when needed.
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
    m_text->SetInsertionPoint(caret);
}

void CDateTimeEdit::OnSpin(wxSpinEvent&, int delta)
{
    if (ReadText())
        Step(delta);
}

int CDateTimeEdit::FieldAt(long from, long to) const
{
    if (!m_fieldsKnown)
        return -1;
    // A caret (from equal to to) may sit at a part's end, but a selection must start before it.
    // With parts 0..2 and 3..5, a caret at 2 finds part 0, the selection 3..5 finds part 1, and
    // 1..4 finds none.
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (from >= m_fields[i].from && to <= m_fields[i].to && (from < m_fields[i].to || from == to))
            return static_cast<int>(i);
    return -1;
}

void CDateTimeEdit::ReplaceField(int field, const std::string& text)
{
    // Precondition: field is a valid index into m_fields.
    CField& f = m_fields[static_cast<size_t>(field)];
    wxString value = m_text->GetValue();
    const wxString piece = wxString::FromUTF8(text);
    value.replace(static_cast<size_t>(f.from), static_cast<size_t>(f.to - f.from), piece);
    // Later parts shift by the change in length. Replacing "12" with "1" gives delta -1, which
    // moves every following span one character left.
    const long delta = static_cast<long>(piece.length()) - (f.to - f.from);
    f.to += delta;
    for (size_t i = static_cast<size_t>(field) + 1; i < m_fields.size(); ++i) {
        m_fields[i].from += delta;
        m_fields[i].to += delta;
    }
    m_settingText = true;
    m_text->ChangeValue(value);
    m_settingText = false;
    m_text->SetInsertionPoint(f.to);
}

void CDateTimeEdit::OnChar(wxKeyEvent& event)
{
    const wxChar typed = event.GetUnicodeKey();
    long from = 0, to = 0;
    m_text->GetSelection(&from, &to);
    // Ctrl, Alt and similar chords never go through the parts; Shift alone does.
    const int field = event.HasAnyModifiers() && !event.ShiftDown() ? -1 : FieldAt(from, to);
    // Control characters such as Backspace take the default path, which changes the text and so
    // clears m_fieldsKnown.
    if (field < 0 || typed == WXK_NONE || typed < ' ') {
        event.Skip();
        return;
    }
    const char conversion = m_fields[static_cast<size_t>(field)].conversion;
    const int digits = DigitsOf(conversion);
    if (digits > 0 && typed >= '0' && typed <= '9') {
        // A new run of digits starts where the caret was put.
        if (field != m_typingField || from != to || from != m_typingCaret)
            m_typed.clear();
        // A digit run continues only in the same part, with no selection and the caret where the
        // last digit left it. Example: in an hour showing "09", typing 1 then 2 shows "1", then
        // "12". At two digits the run ends and the caret jumps to the next part. Nothing is parsed
        // until ReadText runs.
        m_typed += static_cast<char>(typed);
        ReplaceField(field, m_typed);
        m_typingField = field;
        m_typingCaret = m_text->GetInsertionPoint();
        if (static_cast<int>(m_typed.size()) >= digits) {
            // The part is full: on to the next one.
            m_typed.clear();
            m_typingField = -1;
            if (static_cast<size_t>(field) + 1 < m_fields.size())
                m_text->SetInsertionPoint(m_fields[static_cast<size_t>(field) + 1].from);
        }
        return;
    }
    if (conversion == 'p' || conversion == 'P') {
        // "a" or "p": the half of the day, in the locale's words.
        std::tm tm{};
        // Hours 13 and 1 make strftime print the locale's PM and AM words, and the typed letter is
        // compared with the first letter of that word.
        tm.tm_hour = wxTolower(typed) == 'p' ? 13 : 1;
        const std::string half = FormatOne(conversion == 'p' ? "%p" : "%P", tm);
        if (!half.empty() && wxTolower(wxString::FromUTF8(half)[0]) == wxTolower(typed)) {
            ReplaceField(field, half);
            m_typingField = -1;
            return;
        }
        // Letters and digits that match neither word are dropped here; punctuation falls through.
        if (wxIsdigit(typed) || wxIsalpha(typed))
            return; // nothing else belongs there
    }
    if (digits > 0 && wxIsalpha(typed))
        return; // a number part takes no letters
    event.Skip();
}
