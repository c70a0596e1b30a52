/*
 * Shows message boxes in wx as modal dialogs and maps the pressed button to a MsgResult; the
 * posted variant shows directly on the UI thread but, from a worker, logs the text and queues the
 * box for the UI thread.
 */
#include "platform/wx/WxUserMessages.h"

#include <cstdio>
#include <wx/app.h>
#include <wx/thread.h>

#include "platform/wx/MessageBox.h"

MsgResult CWxUserMessages::ShowMessage(const std::string& text, const std::string& caption, MsgButtons buttons,
                                       MsgIcon icon)
{
    wxWindow* owner = wxTheApp ? wxTheApp->GetTopWindow() : nullptr;
    // A hidden top window is not used as owner.
    if (owner && !owner->IsShown())
        owner = nullptr;
    CMessageBox dialog(owner, text, caption, buttons, icon);
    switch (dialog.ShowModal()) {
    case wxID_YES: return MsgResult::Yes;
    case wxID_NO: return MsgResult::No;
    case wxID_OK: return MsgResult::Ok;
    // Any other id, wxID_CANCEL among them, counts as Cancel.
    default: return MsgResult::Cancel;
    }
}

MsgResult CPostedUserMessages::ShowMessage(const std::string& text, const std::string& caption, MsgButtons buttons,
                                           MsgIcon icon)
{
    if (wxThread::IsMain())
        return CWxUserMessages().ShowMessage(text, caption, buttons, icon);
    std::fprintf(stderr, "quillnote: %s\n", text.c_str());
    if (wxTheApp)
        wxTheApp->CallAfter([text, caption, buttons, icon] {
            CWxUserMessages().ShowMessage(text, caption, buttons, icon);
        });
    // The worker never waits for the user, so it always gets Ok.
    return MsgResult::Ok;
}
