#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <wx/panel.h>

class wxSpinButton;
class wxSpinEvent;
class wxTextCtrl;

// A moment shown in local time in a strftime format, with an up-down button
// that steps the part of the text at the caret (day, month, year, hour,
// minute, AM/PM), as the platform's date-time pickers do. Typed text is
// read back in the same format when the edit loses the focus or Enter is
// pressed; text that does not read brings the last good value back.
class CDateTimeEdit : public wxPanel {
public:
    // `textId` is the edit's identifier (the panel's is wxID_ANY).
    CDateTimeEdit(wxWindow* parent, int textId, const std::string& format);

    // Shows `moment`, its seconds cut to 0.
    void SetValue(int64_t moment);
    // The moment shown (after reading what was typed), seconds 0.
    int64_t GetValue();
    const std::string& Format() const { return m_format; }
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

    std::string m_format;
    int64_t m_value = 0;
    std::vector<CField> m_fields;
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
