#include "tools/HelpBook.h"

#include <unistd.h>

#include <cstdio>
#include <map>

#include <memory>
#include <vector>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/filename.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpfrm.h>
#include <wx/html/helpwnd.h>
#include <wx/html/htmlwin.h>
#include <wx/toplevel.h>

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

std::string g_folder;
std::unique_ptr<wxHtmlHelpController> g_help;
std::map<int, std::string> g_map;
// A help window told to close is deleted at some later idle time, and its
// destructor still calls into its controller: each closed controller waits
// here until its window is gone.
std::vector<std::unique_ptr<wxHtmlHelpController>> g_closing;

void ForgetClosed(const wxHtmlHelpController* help)
{
    for (auto it = g_closing.begin(); it != g_closing.end(); ++it)
        if (it->get() == help) {
            g_closing.erase(it);
            return;
        }
}

std::string ProgramPath()
{
    char buf[4096];
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    return n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
}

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

// The controller with the book loaded; none when the book is missing.
wxHtmlHelpController* Controller()
{
    if (g_help)
        return g_help.get();
    const std::string project = HelpBookFolder() + "/quillnote.hhp";
    if (!wxFileName::FileExists(wxString::FromUTF8(project)))
        return nullptr;
    auto help = std::make_unique<CHelpController>(wxHF_DEFAULT_STYLE);
    help->SetTitleFormat("Quillnote Help: %s");
    if (!help->AddBook(wxFileName(wxString::FromUTF8(project)), false))
        return nullptr;
    g_map = ParseHelpMap(ReadText(project));
    g_help = std::move(help);
    return g_help.get();
}

wxHtmlWindow* ShownHtmlWindow()
{
    if (!g_help)
        return nullptr;
    wxHtmlHelpWindow* window = g_help->GetHelpWindow();
    return window ? window->GetHtmlWindow() : nullptr;
}

bool g_sized = false;

// The window opens at a size to read in, once; the user's later size stays.
bool Sized(bool shown)
{
    if (wxWindow* frame = HelpWindow(); shown && frame && !g_sized) {
        frame->SetSize(frame->FromDIP(wxSize(860, 620)));
        frame->Centre();
        g_sized = true;
    }
    return shown;
}

bool Missing()
{
    CWxUserMessages().ShowMessage("The help book was not found in " + HelpBookFolder(), "Error", MsgButtons::Ok,
                                  MsgIcon::Error);
    return false;
}

} // namespace

std::string HelpBookFolder()
{
    if (!g_folder.empty())
        return g_folder;
    return ProgramResourceFolder(ProgramPath(), "help",
                                 [](const std::string& p) { return wxFileName::DirExists(wxString::FromUTF8(p)); });
}

void SetHelpBookFolder(const std::string& folder)
{
    CloseHelp();
    g_folder = folder;
}

bool ShowHelp(int context)
{
    wxHtmlHelpController* help = Controller();
    if (!help)
        return Missing();
    const auto it = g_map.find(context);
    if (it == g_map.end())
        return Sized(help->DisplayContents());
    return Sized(help->Display(wxString::FromUTF8(it->second)));
}

bool ShowHelpContents()
{
    wxHtmlHelpController* help = Controller();
    if (!help)
        return Missing();
    return Sized(help->DisplayContents());
}

wxButton* NewHelpButton(wxWindow* dialog, int id, int context)
{
    auto* button = new wxButton(dialog, id, "&Help");
    button->Bind(wxEVT_BUTTON, [context](wxCommandEvent&) { ShowHelp(context); });
    dialog->Bind(wxEVT_CHAR_HOOK, [context](wxKeyEvent& event) {
        if (event.GetKeyCode() == WXK_F1 && !event.HasAnyModifiers()) {
            ShowHelp(context);
            return;
        }
        event.Skip();
    });
    return button;
}

std::string ShownHelpPage()
{
    wxHtmlWindow* html = ShownHtmlWindow();
    if (!html || !HelpWindow() || !HelpWindow()->IsShown())
        return {};
    const wxString page = html->GetOpenedPage();
    return std::string(page.AfterLast('/').BeforeFirst('#').utf8_str());
}

std::string ShownHelpTitle()
{
    wxHtmlWindow* html = ShownHtmlWindow();
    if (!html || !HelpWindow() || !HelpWindow()->IsShown())
        return {};
    return std::string(html->GetOpenedPageTitle().utf8_str());
}

wxWindow* HelpWindow()
{
    return g_help ? g_help->GetFrame() : nullptr;
}

void EndHelpGrab()
{
#ifdef __WXGTK__
    if (auto* frame = wxDynamicCast(HelpWindow(), wxTopLevelWindow); frame && frame->IsGrabbed())
        frame->RemoveGrab();
#endif
}

void CloseHelp()
{
    g_map.clear();
    g_sized = false;
    std::unique_ptr<wxHtmlHelpController> help = std::move(g_help);
    if (!help)
        return;
    wxWindow* frame = help->GetFrame(); // none once the user closed it
    help->Quit();
    if (!frame || !wxTheApp)
        return;
    const wxHtmlHelpController* closing = help.get();
    g_closing.push_back(std::move(help));
    frame->Bind(wxEVT_DESTROY, [frame, closing](wxWindowDestroyEvent& event) {
        // The frame's children, the help window among them, go after this
        // event: the controller goes once they all have.
        if (event.GetEventObject() == frame)
            wxTheApp->CallAfter([closing] { ForgetClosed(closing); });
        event.Skip();
    });
}
