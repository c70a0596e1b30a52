#pragma once
#include <memory>
#include <string>
#include <wx/app.h>

class CSingleInstance;

// The application object: one running copy per user, the store loaded, the
// main window opened.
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
    std::string m_storeDir; // --store DIR
    std::unique_ptr<CSingleInstance> m_instance;
    bool m_secondCopy = false; // another copy was running: it was asked to come forward
};

// What every GUI process does before its first window: a log target that
// never opens a modal box, and the HTML engine's environment.
void PrepareGuiProcess();
