/*
 * Builds the modal "Insert Table" dialog: spin controls for rows, columns and border width, a list
 * of predefined formats, and four colour pickers. Choosing a format calls ApplyFormat, which asks
 * TableFormatColours for the four colours, using the note colours given to the constructor, and
 * sets the pickers; the user may then change any picker by hand. AskTable shows the dialog and, on
 * "Insert Table", reads Spec() from the dialog while it still exists. Spec() packs each picker
 * colour back into the settings' 0x00BBGGRR form.
 */
#include "ui/dialogs/DlgAddTable.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/clrpicker.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

#include "platform/wx/WxColour.h"

namespace {

// Packs a colour into the settings layout: red in the low byte, green above it, blue in the third
// byte, and the top byte zero. For example, red 0x12, green 0x34 and blue 0x56 become 0x00563412.
uint32_t SettingFromColour(const wxColour& colour)
{
    return static_cast<uint32_t>(colour.Red()) | static_cast<uint32_t>(colour.Green()) << 8 |
           static_cast<uint32_t>(colour.Blue()) << 16;
}

} // namespace

CDlgAddTable::CDlgAddTable(wxWindow* parent, uint32_t fontColor, uint32_t backgroundColor)
    : wxDialog(parent, wxID_ANY, "Insert Table"), m_fontColor(fontColor), m_backgroundColor(backgroundColor)
{
    // Spin controls take whole numbers only and keep them in range.
    const auto spin = [this](int id, const CIntRange& range, int initial) {
        auto* control = new wxSpinCtrl(this, id, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                       wxSP_ARROW_KEYS, range.low, range.high, initial);
        return control;
    };
    // Labels go in column 0 and controls in column 1. Only column 1 grows, so the spin controls
    // widen with the dialog and the labels keep their width.
    auto* sizes = new wxFlexGridSizer(2, FromDIP(wxSize(8, 6)));
    sizes->AddGrowableCol(1);
    sizes->Add(new wxStaticText(this, wxID_ANY, "&Rows:"), 0, wxALIGN_CENTER_VERTICAL);
    m_rows = spin(IDC_ROWS, kTableRows, 2);
    sizes->Add(m_rows, 1, wxEXPAND);
    sizes->Add(new wxStaticText(this, wxID_ANY, "&Columns:"), 0, wxALIGN_CENTER_VERTICAL);
    m_columns = spin(IDC_COLUMNS, kTableColumns, 2);
    sizes->Add(m_columns, 1, wxEXPAND);
    sizes->Add(new wxStaticText(this, wxID_ANY, "&Border width:"), 0, wxALIGN_CENTER_VERTICAL);
    m_border = spin(IDC_BORDER, kTableBorder, 1);
    sizes->Add(m_border, 1, wxEXPAND);

    auto* formatBox = new wxStaticBoxSizer(wxVERTICAL, this, "Predefined Table Formats");
    // The format list, the pickers and their labels are created as children of the static box
    // itself, not of the dialog.
    wxWindow* box = formatBox->GetStaticBox();
    m_format = new wxChoice(box, IDC_FORMAT);
    for (std::string_view format : kTableFormats)
        m_format->Append(wxString::FromUTF8(format.data(), format.size()));
    formatBox->Add(m_format, 0, wxEXPAND | wxALL, FromDIP(6));
    // Here column 0, the labels, is the one that grows, so the pickers stay at their natural size
    // on the right.
    auto* colours = new wxFlexGridSizer(2, FromDIP(wxSize(8, 6)));
    colours->AddGrowableCol(0);
    // Each call adds a label and then its picker to the two-column grid, so the call order below
    // sets the row order. The black start colour is replaced by ApplyFormat(0) before the dialog
    // is shown.
    const auto picker = [box, colours](int id, const wxString& label) {
        colours->Add(new wxStaticText(box, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
        auto* control = new wxColourPickerCtrl(box, id, *wxBLACK);
        colours->Add(control, 0);
        return control;
    };
    m_headerFont = picker(IDC_HEADER_FONT, "&Header font:");
    m_headerBackground = picker(IDC_HEADER_BACKGROUND, "H&eader background:");
    m_bodyFont = picker(IDC_BODY_FONT, "B&ody font:");
    m_bodyBackground = picker(IDC_BODY_BACKGROUND, "Bod&y background:");
    formatBox->Add(colours, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(6));

    auto* buttons = new wxStdDialogButtonSizer();
    auto* insert = new wxButton(this, wxID_OK, "&Insert Table");
    insert->SetDefault();
    buttons->AddButton(insert);
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(sizes, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, FromDIP(12));
    column->Add(formatBox, 0, wxEXPAND | wxALL, FromDIP(12));
    column->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(12));
    SetSizerAndFit(column);
    CentreOnParent();

    // SetSelection raises no wxEVT_CHOICE, so the first format's colours are applied by hand. The
    // handler is bound only afterwards.
    m_format->SetSelection(0);
    ApplyFormat(0);
    m_format->Bind(wxEVT_CHOICE, &CDlgAddTable::OnFormat, this);
    // The dialog closes with wxID_OK only when validation and the transfer of data from the
    // controls both succeed. Otherwise it stays open with its values.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (!Validate() || !TransferDataFromWindow())
            return;
        SetReturnCode(wxID_OK);
        EndDialog(wxID_OK);
    }, wxID_OK);
    m_rows->SetFocus();
}

void CDlgAddTable::ApplyFormat(size_t format)
{
    const CTableColours colours = TableFormatColours(format, m_fontColor, m_backgroundColor);
    m_headerFont->SetColour(ColourFromSetting(colours.headerFont));
    m_headerBackground->SetColour(ColourFromSetting(colours.headerBackground));
    m_bodyFont->SetColour(ColourFromSetting(colours.bodyFont));
    m_bodyBackground->SetColour(ColourFromSetting(colours.bodyBackground));
}

void CDlgAddTable::OnFormat(wxCommandEvent&)
{
    // wxNOT_FOUND (-1) means nothing is selected, and the pickers are then left as they are.
    const int format = m_format->GetSelection();
    if (format != wxNOT_FOUND)
        ApplyFormat(static_cast<size_t>(format));
}

CTableSpec CDlgAddTable::Spec() const
{
    CTableSpec spec;
    spec.rows = m_rows->GetValue();
    spec.columns = m_columns->GetValue();
    spec.border = m_border->GetValue();
    spec.colours.headerFont = SettingFromColour(m_headerFont->GetColour());
    spec.colours.headerBackground = SettingFromColour(m_headerBackground->GetColour());
    spec.colours.bodyFont = SettingFromColour(m_bodyFont->GetColour());
    spec.colours.bodyBackground = SettingFromColour(m_bodyBackground->GetColour());
    return spec;
}

std::optional<CTableSpec> AskTable(wxWindow* parent, uint32_t fontColor, uint32_t backgroundColor)
{
    // The dialog lives on the stack until the function returns, so Spec() can still read its
    // controls after ShowModal has ended it.
    CDlgAddTable dialog(parent, fontColor, backgroundColor);
    if (dialog.ShowModal() != wxID_OK)
        return std::nullopt;
    return dialog.Spec();
}
