// The floor the program's start and idle costs are measured against: a bare
// wxWidgets program that opens one frame with one wxWebView on a page and
// nothing else. `bare_webview PAGE`; with QUILLNOTE_EVENT_LOG it appends
// "loaded" when the page has loaded, and with QUILLNOTE_QUIT_WHEN_READY=1 it
// then ends, as the program does in a timing run.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <wx/app.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>

namespace {

class CBareApp : public wxApp {
public:
    bool OnInit() override
    {
        if (argc < 2) {
            std::fprintf(stderr, "usage: bare_webview PAGE\n");
            return false;
        }
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Bare", wxDefaultPosition, wxSize(1000, 700));
        wxWebView* view = wxWebView::New(frame, wxID_ANY, wxFileName::FileNameToURL(wxFileName(argv[1])));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        frame->SetSizer(sizer);
        view->Bind(wxEVT_WEBVIEW_LOADED, [this](wxWebViewEvent&) {
            if (const char* log = std::getenv("QUILLNOTE_EVENT_LOG")) {
                if (FILE* f = std::fopen(log, "a")) {
                    std::fputs("loaded\n", f);
                    std::fclose(f);
                }
            }
            const char* quit = std::getenv("QUILLNOTE_QUIT_WHEN_READY");
            if (quit && std::string(quit) == "1")
                ExitMainLoop();
        });
        frame->Show();
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP(CBareApp);
