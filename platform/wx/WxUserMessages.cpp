#include "platform/wx/WxUserMessages.h"

#include <wx/app.h>

#include "platform/wx/MessageBox.h"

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
    wxWindow* owner = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    if (owner && !owner->IsShown())
        owner = nullptr;
    CMessageBox dialog(owner, text, caption, buttons, icon);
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
