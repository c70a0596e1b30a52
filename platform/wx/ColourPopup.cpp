/*
 * Shows a transient popup of colour swatches below an anchor window and reports at most one picked
 * colour through the Chosen callback. Open positions and shows it; each CSwatch forwards its click
 * to ChooseSwatch, and the More Colors button hands over to the standard colour dialog. Every path
 * that reports a colour moves the callback out of m_chosen before closing, and dismissal without a
 * pick clears it, so nothing is reported then. Close runs once through m_closing and queues
 * deletion on wxPendingDelete.
 */
#include "platform/wx/ColourPopup.h"

#include <iterator>
#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/dcclient.h>
#include <wx/app.h>
#include <wx/sizer.h>

namespace {

const wxColour kPalette[] = {
    {0, 0, 0},       {153, 51, 0},    {51, 51, 0},     {0, 51, 0},      {0, 51, 102},    {0, 0, 128},
    {51, 51, 153},   {51, 51, 51},    {128, 0, 0},     {255, 102, 0},   {128, 128, 0},   {0, 128, 0},
    {0, 128, 128},   {0, 0, 255},     {102, 102, 153}, {128, 128, 128}, {255, 0, 0},     {255, 153, 0},
    {153, 204, 0},   {51, 153, 102},  {51, 204, 204},  {51, 102, 255},  {128, 0, 128},   {153, 153, 153},
    {255, 0, 255},   {255, 204, 0},   {255, 255, 0},   {0, 255, 0},     {0, 255, 255},   {0, 204, 255},
    {153, 51, 102},  {192, 192, 192}, {255, 153, 204}, {255, 204, 153}, {255, 255, 153}, {204, 255, 204},
    {204, 255, 255}, {153, 204, 255}, {204, 153, 255}, {255, 255, 255},
};
constexpr int kColumns = 8;

// One swatch; a click chooses its colour.
class CSwatch : public wxWindow {
public:
    CSwatch(wxWindow* parent, const wxColour& colour, bool marked, std::function<void()> click)
        : wxWindow(parent, wxID_ANY, wxDefaultPosition, parent->FromDIP(wxSize(18, 18))), m_colour(colour),
          m_marked(marked), m_click(std::move(click))
    {
        SetToolTip(colour.GetAsString(wxC2S_HTML_SYNTAX));
        Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(this);
            const wxSize size = GetClientSize();
            // The frame is black while the pointer is over the swatch or when it matches the
            // initial colour, grey otherwise; the colour fills a rectangle inset by 3 pixels.
            dc.SetPen(wxPen(m_hot || m_marked ? wxColour(0, 0, 0) : wxColour(128, 128, 128)));
            dc.SetBrush(wxBrush(GetParent()->GetBackgroundColour()));
            dc.DrawRectangle(0, 0, size.x, size.y);
            dc.SetPen(wxPen(wxColour(128, 128, 128)));
            dc.SetBrush(wxBrush(m_colour));
            dc.DrawRectangle(3, 3, size.x - 6, size.y - 6);
        });
        Bind(wxEVT_ENTER_WINDOW, [this](wxMouseEvent&) { m_hot = true; Refresh(); });
        Bind(wxEVT_LEAVE_WINDOW, [this](wxMouseEvent&) { m_hot = false; Refresh(); });
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { m_click(); });
    }

private:
    wxColour m_colour;
    bool m_marked;
    bool m_hot = false;
    std::function<void()> m_click;
};

} // namespace

const wxColour* CColourPopup::Palette(size_t& count)
{
    count = std::size(kPalette);
    return kPalette;
}

CColourPopup* CColourPopup::Open(wxWindow* anchor, const wxColour& initial, Chosen chosen)
{
    auto* popup = new CColourPopup(anchor, initial, std::move(chosen));
    // The anchor's top-left corner on screen, with a zero-width size as tall as the anchor, opens
    // the popup just below it.
    popup->Position(anchor->ClientToScreen(wxPoint(0, 0)), wxSize(0, anchor->GetSize().y));
    popup->Popup();
    return popup;
}

CColourPopup::CColourPopup(wxWindow* parent, const wxColour& initial, Chosen chosen)
    : wxPopupTransientWindow(parent, wxBORDER_SIMPLE), m_initial(initial), m_chosen(std::move(chosen))
{
    auto* grid = new wxGridSizer(kColumns, FromDIP(2), FromDIP(2));
    for (size_t i = 0; i < std::size(kPalette); ++i)
        grid->Add(new CSwatch(this, kPalette[i], kPalette[i] == initial, [this, i] { ChooseSwatch(i); }));
    auto* more = new wxButton(this, wxID_ANY, "More Colors...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    more->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ChooseMore(); });
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(grid, 0, wxALL, FromDIP(4));
    column->Add(more, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, FromDIP(4));
    SetSizerAndFit(column);
}

CColourPopup::~CColourPopup() = default;

void CColourPopup::Cancel()
{
    m_chosen = nullptr;
    Close();
}

void CColourPopup::ChooseSwatch(size_t index)
{
    if (index < std::size(kPalette))
        Choose(kPalette[index]);
}

void CColourPopup::ChooseMore()
{
    // The standard dialog takes over from the popup.
    Chosen chosen = std::move(m_chosen);
    m_chosen = nullptr;
    wxWindow* owner = wxGetTopLevelParent(GetParent());
    const wxColour initial = m_initial;
    Close();
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(initial);
    wxColourDialog dialog(owner, &data);
    if (dialog.ShowModal() == wxID_OK && chosen)
        chosen(dialog.GetColourData().GetColour());
}

void CColourPopup::Choose(const wxColour& colour)
{
    // The callback is moved out before Close, so the pick is still reported even though OnDismiss
    // clears m_chosen.
    Chosen chosen = std::move(m_chosen);
    m_chosen = nullptr;
    Close();
    if (chosen)
        chosen(colour);
}

void CColourPopup::Close()
{
    // Close is reached from Choose, Cancel, ChooseMore and OnDismiss; m_closing makes any repeat
    // call return at once.
    if (m_closing)
        return;
    m_closing = true;
    Dismiss();
    // Deleted once the event that closed it is over.
    if (!wxPendingDelete.Member(this))
        wxPendingDelete.Append(this);
}

void CColourPopup::OnDismiss()
{
    // A popup dismissed without a pick reports nothing: the callback is dropped before closing.
    m_chosen = nullptr;
    wxPopupTransientWindow::OnDismiss();
    Close();
}
