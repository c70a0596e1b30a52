#include "platform/wx/WxUserMessages.h"

#include <wx/app.h>
#include <wx/msgdlg.h>

namespace {
int g_openBoxes = 0;
} // namespace

int CWxUserMessages::OpenCount()
{
    return g_openBoxes;
}

MsgResult CWxUserMessages::ShowMessage(const std::string& text, const std::string& caption, MsgButtons buttons,
                                       MsgIcon icon)
{
    long style = 0;
    switch (buttons) {
    case MsgButtons::Ok: style |= wxOK; break;
    case MsgButtons::OkCancel: style |= wxOK | wxCANCEL; break;
    case MsgButtons::YesNo: style |= wxYES_NO; break;
    case MsgButtons::YesNoCancel: style |= wxYES_NO | wxCANCEL; break;
    }
    switch (icon) {
    case MsgIcon::Information: style |= wxICON_INFORMATION; break;
    case MsgIcon::Question: style |= wxICON_QUESTION; break;
    case MsgIcon::Warning: style |= wxICON_WARNING; break;
    case MsgIcon::Error: style |= wxICON_ERROR; break;
    }
    wxWindow* owner = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (owner && !owner->IsShown())
        owner = nullptr;
    wxMessageDialog dialog(owner, wxString::FromUTF8(text), wxString::FromUTF8(caption), style);
    ++g_openBoxes;
    const int answer = dialog.ShowModal();
    --g_openBoxes;
    switch (answer) {
    case wxID_YES: return MsgResult::Yes;
    case wxID_NO: return MsgResult::No;
    case wxID_OK: return MsgResult::Ok;
    default: return MsgResult::Cancel;
    }
}
