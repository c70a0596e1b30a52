#pragma once
#include <cstdint>
#include <optional>
#include <wx/dialog.h>

#include "notes/InsertHtml.h"

class wxChoice;
class wxColourPickerCtrl;
class wxCommandEvent;
class wxSpinCtrl;

// "Insert Table": rows, columns and border width, and the four colours,
// which a predefined format sets. "Insert Table" yields the table's spec.
class CDlgAddTable : public wxDialog {
public:
    enum {
        IDC_ROWS = 1091, IDC_COLUMNS = 1041, IDC_BORDER = 1042, IDC_FORMAT = 1120,
        IDC_HEADER_FONT = 1121, IDC_HEADER_BACKGROUND = 1122, IDC_BODY_FONT = 1116, IDC_BODY_BACKGROUND = 1022,
    };

    // `fontColor` and `backgroundColor` are the note colours of the settings
    // (0x00BBGGRR), which the formats after the second give the body.
    CDlgAddTable(wxWindow* parent, uint32_t fontColor, uint32_t backgroundColor);

    wxSpinCtrl* RowsEdit() const { return m_rows; }
    wxSpinCtrl* ColumnsEdit() const { return m_columns; }
    wxSpinCtrl* BorderEdit() const { return m_border; }
    wxChoice* FormatChoice() const { return m_format; }
    // The table as the controls stand now.
    CTableSpec Spec() const;
    // Sets the four colour buttons to a predefined format (an index of kTableFormats).
    void ApplyFormat(size_t format);

private:
    void OnFormat(wxCommandEvent& event);

    uint32_t m_fontColor;
    uint32_t m_backgroundColor;
    wxSpinCtrl* m_rows = nullptr;
    wxSpinCtrl* m_columns = nullptr;
    wxSpinCtrl* m_border = nullptr;
    wxChoice* m_format = nullptr;
    wxColourPickerCtrl* m_headerFont = nullptr;
    wxColourPickerCtrl* m_headerBackground = nullptr;
    wxColourPickerCtrl* m_bodyFont = nullptr;
    wxColourPickerCtrl* m_bodyBackground = nullptr;
};

// Shows the dialog; the table to build, or none when cancelled.
std::optional<CTableSpec> AskTable(wxWindow* parent, uint32_t fontColor, uint32_t backgroundColor);
