#include "ui/base/HelpBook.h"

#include <cstdio>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>

#include "platform/DataFiles.h"
#include "platform/TextCodec.h"
#include "platform/wx/WxUserMessages.h"
#include "tools/HelpMap.h"
#include "tools/TipCycle.h"

namespace {

// The help controller whose window Escape closes, as it closes a dialog.
// The key is watched from the moment the window is made: shown over a modal
// dialog, the window runs a loop of its own before Display returns.
class CHelpController : public wxHtmlHelpController {
public:
    using wxHtmlHelpController::wxHtmlHelpController;

protected:
    wxHtmlHelpFrame* CreateHelpFrame(wxHtmlHelpData* data) override
    {
        wxHtmlHelpFrame* frame = wxHtmlHelpController::CreateHelpFrame(data);
        frame->Bind(wxEVT_CHAR_HOOK, [frame](wxKeyEvent& event) {
            if (event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
                frame->Close(); // ends its loop over a dialog too
                return;
            }
            event.Skip();
        });
        return frame;
    }
};

std::string ReadText(const std::string& path)
{
    std::string text;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[8192];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
            text.append(buf, n);
        std::fclose(f);
    }
    return text;
}

wxHtmlWindow* ShownHtmlWindow(wxHtmlHelpController* help)
{
    if (!help)
        return nullptr;
    wxHtmlHelpWindow* window = help->GetHelpWindow();
    return window ? window->GetHtmlWindow() : nullptr;
}

} // namespace

// A closed controller and the window it waits for.
struct CHelpBook::CClosing {
    std::unique_ptr<wxHtmlHelpController> controller;
    wxWeakRef<wxWindow> frame;
};

CHelpBook::CHelpBook() = default;

CHelpBook::~CHelpBook()
{
    Close();
    // A window still waiting to be deleted goes now, before its controller:
    // later there would be no controller, and at the program's end no wx.
    for (const std::unique_ptr<CClosing>& closing : m_closing)
        if (wxWindow* frame = closing->frame.get())
            delete frame;
    m_closing.clear();
}

void CHelpBook::ForgetClosed()
{
    std::erase_if(m_closing, [](const std::unique_ptr<CClosing>& closing) { return !closing->frame; });
}

wxHtmlHelpController* CHelpBook::Controller()
{
    if (m_help)
        return m_help.get();
    ForgetClosed();
    const std::string project = Folder() + "/quillnote.hhp";
    if (!wxFileName::FileExists(wxString::FromUTF8(project)))
        return nullptr;
    auto help = std::make_unique<CHelpController>(wxHF_DEFAULT_STYLE);
    help->SetTitleFormat("Quillnote Help: %s");
    if (!help->AddBook(wxFileName(wxString::FromUTF8(project)), false))
        return nullptr;
    m_map = ParseHelpMap(ReadText(project));
    m_help = std::move(help);
    return m_help.get();
}

// The window opens at a size to read in, once; the user's later size stays.
bool CHelpBook::Sized(bool shown)
{
    if (wxWindow* frame = Window(); shown && frame && !m_sized) {
        frame->SetSize(frame->FromDIP(wxSize(860, 620)));
        frame->Centre();
        m_sized = true;
    }
    return shown;
}

bool CHelpBook::Missing() const
{
    CWxUserMessages().ShowMessage("The help book was not found in " + Folder(), "Error", MsgButtons::Ok,
                                  MsgIcon::Error);
    return false;
}

std::string CHelpBook::Folder() const
{
    if (!m_folder.empty())
        return m_folder;
    return ProgramResourceFolder(RunningProgramPath(), "help",
                                 [](const std::string& p) { return wxFileName::DirExists(wxString::FromUTF8(p)); });
}

void CHelpBook::SetFolder(const std::string& folder)
{
    Close();
    m_folder = folder;
}

bool CHelpBook::ShowTopic(int context)
{
    wxHtmlHelpController* help = Controller();
    if (!help)
        return Missing();
    const auto it = m_map.find(context);
    if (it == m_map.end())
        return Sized(help->DisplayContents());
    return Sized(help->Display(wxString::FromUTF8(it->second)));
}

bool CHelpBook::ShowContents()
{
    wxHtmlHelpController* help = Controller();
    if (!help)
        return Missing();
    return Sized(help->DisplayContents());
}

wxButton* NewHelpButton(CHelpBook& help, wxWindow* dialog, int id, int context)
{
    auto* button = new wxButton(dialog, id, "&Help");
    // A missing book has been told of already.
    button->Bind(wxEVT_BUTTON, [&help, context](wxCommandEvent&) { (void)help.ShowTopic(context); });
    dialog->Bind(wxEVT_CHAR_HOOK, [&help, context](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_F1 && !event.HasAnyModifiers()) {
            (void)help.ShowTopic(context);
            return;
        }
        event.Skip();
    });
    return button;
}

std::string CHelpBook::ShownPage() const
{
    wxHtmlWindow* html = ShownHtmlWindow(m_help.get());
    if (!html || !Window() || !Window()->IsShown())
        return {};
    const wxString page = html->GetOpenedPage();
    return std::string(page.AfterLast('/').BeforeFirst('#').utf8_str());
}

std::string CHelpBook::ShownTitle() const
{
    wxHtmlWindow* html = ShownHtmlWindow(m_help.get());
    if (!html || !Window() || !Window()->IsShown())
        return {};
    return std::string(html->GetOpenedPageTitle().utf8_str());
}

wxWindow* CHelpBook::Window() const
{
    return m_help ? m_help->GetFrame() : nullptr;
}

void CHelpBook::EndGrab()
{
#ifdef __WXGTK__
    if (auto* frame = wxDynamicCast(Window(), wxTopLevelWindow); frame && frame->IsGrabbed())
        frame->RemoveGrab();
#endif
}

void CHelpBook::Close()
{
    ForgetClosed();
    m_map.clear();
    m_sized = false;
    std::unique_ptr<wxHtmlHelpController> help = std::move(m_help);
    if (!help)
        return;
    wxWindow* frame = help->GetFrame(); // none once the user closed it
    help->Quit();
    if (frame)
        m_closing.push_back(std::make_unique<CClosing>(CClosing{std::move(help), frame}));
}
