#pragma once
#include <memory>
#include <string>
#include <wx/app.h>
#include <wx/weakref.h>

class CMainFrame;
class CSessionClient;
class CSingleInstance;

// The application object: one running copy per user, the main window
// opened on the store, and an orderly close however the program is ended.
class CQuillnoteApp : public wxApp {
public:
    CQuillnoteApp();
    ~CQuillnoteApp() override;

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;
    void OnInitCmdLine(wxCmdLineParser& parser) override;
    bool OnCmdLineParsed(wxCmdLineParser& parser) override;

private:
    // The desktop session ends or the process is asked to stop: the same
    // close as File > Exit.
    void CloseForGood();
    void ShowStartupTipWhenFree();

    std::string m_storeDir; // --store DIR, made absolute
    std::unique_ptr<CSingleInstance> m_instance;
    std::unique_ptr<CSessionClient> m_session;
    wxWeakRef<CMainFrame> m_frame;
    int m_exitCode = 0;
    bool m_secondCopy = false; // another copy was running: it was asked to come forward
};

// What every GUI process does before its first window: a log target that
// never opens a modal box, and the HTML engine's environment.
void PrepareGuiProcess();
