/*
 * Builds the picture dialog and keeps its preview and OK button in step with the file name. Each
 * text change runs UpdatePreview, which enables OK only for an existing file and redraws a
 * fixed-size canvas with the picture scaled to fit, or the words "No preview". Browse goes through
 * ChooseFiles and writes the choice into the edit, which in turn refreshes the preview. OK checks
 * the file again before closing, and AskPicture returns the trimmed path.
 */
#include "ui/dialogs/DlgPicture.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "ui/dialogs/FileChooser.h"

namespace {

// The preview's size in pixels at 96 dots per inch.
constexpr int kPreviewWidth = 200;
constexpr int kPreviewHeight = 150;

// The checks keep a second dialog from adding the JPEG, PNG and GIF handlers again.
void EnsureImageHandlers()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxImage::AddHandler(new wxJPEGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF))
        wxImage::AddHandler(new wxGIFHandler);
}

bool IsRegularFile(const std::string& path)
{
    // An empty path is refused before the file system is asked; the name is converted with
    // wxConvFileName, the counterpart of fn_str in Path.
    return !path.empty() && wxFileExists(wxString(path.c_str(), *wxConvFileName));
}

} // namespace

const char* CDlgPicture::Filter()
{
    // The picture pattern names each extension in lower and upper case; "All Files" is the second
    // choice.
    return "Pictures (*.jpg;*.jpeg;*.png;*.gif;*.bmp)|*.jpg;*.jpeg;*.png;*.gif;*.bmp;*.JPG;*.JPEG;*.PNG;*.GIF;*.BMP"
           "|All Files (*.*)|*.*";
}

CDlgPicture::CDlgPicture(wxWindow* parent, CAppContext& ctx)
    : wxDialog(parent, wxID_ANY, "Insert Picture"), m_ctx(ctx)
{
    EnsureImageHandlers();
    m_path = new wxTextCtrl(this, IDC_PATH);
    m_path->SetMinSize(wxSize(FromDIP(320), -1));
    m_browse = new wxButton(this, IDC_BROWSE, "&Browse...");
    // The first bitmap only gives the control its size; UpdatePreview at the end of the
    // constructor replaces it.
    m_preview = new wxStaticBitmap(this, IDC_PREVIEW, wxBitmap(FromDIP(wxSize(kPreviewWidth, kPreviewHeight))));

    auto* file = new wxBoxSizer(wxHORIZONTAL);
    file->Add(new wxStaticText(this, wxID_ANY, "&File:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(8));
    file->Add(m_path, 1, wxALIGN_CENTER_VERTICAL | wxRIGHT, FromDIP(8));
    file->Add(m_browse, 0, wxALIGN_CENTER_VERTICAL);

    auto* buttons = CreateStdDialogButtonSizer(wxOK | wxCANCEL);
    // Found by id once the sizer has made it; it must be set before the first UpdatePreview, which
    // enables or disables it.
    m_ok = static_cast<wxButton*>(FindWindow(wxID_OK));

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(file, 0, wxEXPAND | wxALL, FromDIP(12));
    column->Add(m_preview, 0, wxALIGN_CENTER_HORIZONTAL | wxLEFT | wxRIGHT, FromDIP(12));
    column->Add(buttons, 0, wxEXPAND | wxALL, FromDIP(12));
    SetSizerAndFit(column);
    CentreOnParent();

    m_path->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { UpdatePreview(); });
    m_browse->Bind(wxEVT_BUTTON, &CDlgPicture::OnBrowse, this);
    // Even with OK enabled, the dialog stays open when the named file no longer exists at the
    // press.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (!IsRegularFile(Path()))
            return;
        SetReturnCode(wxID_OK);
        EndDialog(wxID_OK);
    }, wxID_OK);
    UpdatePreview();
    m_path->SetFocus();
}

std::string CDlgPicture::Path() const
{
    wxString path = m_path->GetValue();
    // Both ends are trimmed, so " a.png " names a.png; fn_str gives the file-system spelling.
    path.Trim(true).Trim(false);
    return std::string(path.fn_str());
}

void CDlgPicture::OnBrowse(wxCommandEvent&)
{
    // One file only; SetValue raises a text event, so the preview follows the choice.
    const std::vector<std::string> chosen = ChooseFiles(m_ctx, this, {"Insert Picture", Filter(), false});
    if (!chosen.empty()) {
        m_path->SetValue(wxString(chosen.front().c_str(), *wxConvFileName));
        m_path->SetInsertionPointEnd();
    }
    m_path->SetFocus();
}

void CDlgPicture::UpdatePreview()
{
    const std::string path = Path();
    const bool isFile = IsRegularFile(path);
    m_ok->Enable(isFile);

    // FromDIP scales the area with the screen: 200 by 150 at 96 dots per inch, 400 by 300 at 192.
    const wxSize area = FromDIP(wxSize(kPreviewWidth, kPreviewHeight));
    wxBitmap canvas(area);
    wxMemoryDC dc(canvas);
    dc.SetBackground(wxBrush(wxSystemSettings::GetColour(wxSYS_COLOUR_BTNFACE)));
    dc.Clear();
    wxImage image;
    if (isFile) {
        // wxLogNull silences load errors while it lives.
        wxLogNull quiet; // a file that is no picture only shows no preview
        image.LoadFile(wxString(path.c_str(), *wxConvFileName));
    }
    // A picture that loaded but has no width or height counts as no preview.
    m_previewShown = image.IsOk() && image.GetWidth() > 0 && image.GetHeight() > 0;
    if (m_previewShown) {
        // Fitted into the area with its proportions; never enlarged.
        const double scale = std::min({1.0, double(area.x) / image.GetWidth(), double(area.y) / image.GetHeight()});
        // At least one pixel each way, even for a very thin picture.
        const int width = std::max(1, int(image.GetWidth() * scale));
        const int height = std::max(1, int(image.GetHeight() * scale));
        if (width != image.GetWidth() || height != image.GetHeight())
            image.Rescale(width, height, wxIMAGE_QUALITY_HIGH);
        dc.DrawBitmap(wxBitmap(image), (area.x - width) / 2, (area.y - height) / 2, true);
    } else {
        const wxString text = "No preview";
        dc.SetTextForeground(wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT));
        const wxSize extent = dc.GetTextExtent(text);
        dc.DrawText(text, (area.x - extent.x) / 2, (area.y - extent.y) / 2);
    }
    // The bitmap is released from the DC before the control takes it.
    dc.SelectObject(wxNullBitmap);
    m_preview->SetBitmap(canvas);
}

std::optional<std::string> AskPicture(CAppContext& ctx, wxWindow* parent)
{
    CDlgPicture dialog(parent, ctx);
    // An empty path counts as cancelled.
    if (dialog.ShowModal() != wxID_OK || dialog.Path().empty())
        return std::nullopt;
    return dialog.Path();
}
