#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <wx/panel.h>

class wxSpinButton;
class wxKeyEvent;
class wxSpinEvent;
class wxTextCtrl;

// A moment shown in local time in a strftime format, with an up-down button
// that steps the part of the text at the caret (day, month, year, hour,
// minute, AM/PM), as the platform's date-time pickers do. Digits typed into
// a number part replace that part (two digits fill an hour and move on to
// the minutes), "a" or "p" chooses AM or PM. The text is read back in the
// same format when the edit loses the focus or Enter is pressed; text that
// does not read stays as typed, and the edit then holds no valid moment.
class CDateTimeEdit : public wxPanel {
public:
    // `textId` is the edit's identifier (the panel's is wxID_ANY).
    CDateTimeEdit(wxWindow* parent, int textId, const std::string& format);

    // Shows `moment`, its seconds cut to 0.
    void SetValue(int64_t moment);
    // The moment shown (after reading what was typed), seconds 0; the last
    // valid one when the text does not read.
    int64_t GetValue();
    // Reads what was typed: false when the text is no moment in the format.
    bool IsValid();
    const std::string& Format() const { return m_format; }
    // The last valid moment written in the format.
    std::string FormattedValue() const;
    // One step up (`delta` 1) or down (-1) of the part at the caret.
    void Step(int delta);

    wxTextCtrl* Text() const { return m_text; }
    wxSpinButton* Spin() const { return m_spin; }

private:
    struct CField {
        long from = 0, to = 0; // characters of the text
        char conversion = 0;   // the strftime letter
    };
    void ShowValue();
    bool ReadText();
    void OnSpin(wxSpinEvent& event, int delta);
    void OnChar(wxKeyEvent& event);
    // The part that holds the characters from `from` to `to`; -1 when none holds them all.
    int FieldAt(long from, long to) const;
    // Puts `text` in place of part `field`, the caret after it.
    void ReplaceField(int field, const std::string& text);

    std::string m_format;
    int64_t m_value = 0;
    std::vector<CField> m_fields;  // where each part stands in the text
    bool m_fieldsKnown = false;    // false once the text was changed other than part by part
    bool m_settingText = false;
    int m_typingField = -1;        // the part digits are being typed into
    long m_typingCaret = -1;       // where the caret was left after the last one
    std::string m_typed;
    wxTextCtrl* m_text = nullptr;
    wxSpinButton* m_spin = nullptr;
};

// The one-time picker's format: the long date, four blanks, then the time
// without its seconds (the separator before the seconds is cut with them).
std::string OneTimePickerFormat(const std::string& longDate, const std::string& time);
// The time format without its seconds: "%H:%M:%S" gives "%H:%M", "%r" gives
// "%I:%M %p", "%T" gives "%H:%M".
std::string TimeFormatWithoutSeconds(const std::string& time);
// The user's long date and time formats, as strftime formats.
std::string LocaleLongDateFormat();
std::string LocaleTimeFormat();
