/*
 * The application object parses --store, keeps to a single running instance, loads the store and
 * opens the main window. A second launch only asks the running copy to raise itself, and OnRun
 * then returns 0 without a main loop. The first copy serves such requests by restoring its window
 * from the tray.
 */
#include "app/QuillnoteApp.h"

#include <wx/cmdline.h>
#include <wx/log.h>

#include "app/AppContext.h"
#include "app/MainFrame.h"
#include "platform/wx/HtmlEngine.h"
#include "platform/wx/SingleInstance.h"

void PrepareGuiProcess()
{
    // Problems go to stderr; a modal log box would stop the program.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    PrepareHtmlEngineEnvironment();
}

CQuillnoteApp::CQuillnoteApp() = default;
CQuillnoteApp::~CQuillnoteApp() = default;

void CQuillnoteApp::OnInitCmdLine(wxCmdLineParser& parser)
{
    wxApp::OnInitCmdLine(parser);
    parser.AddOption("", "store", "use DIR as the storage folder, skipping the location rules",
                     wxCMD_LINE_VAL_STRING);
}

bool CQuillnoteApp::OnCmdLineParsed(wxCmdLineParser& parser)
{
    wxString store;
    // Without the option, m_storeDir stays empty and the location rules choose the folder.
    if (parser.Found("store", &store))
        m_storeDir = std::string(store.utf8_str());
    return wxApp::OnCmdLineParsed(parser);
}

bool CQuillnoteApp::OnInit()
{
    if (!wxApp::OnInit())
        return false;
    SetAppName("Quillnote");
    PrepareGuiProcess();

    m_instance = std::make_unique<CSingleInstance>();
    if (!m_instance->Acquire()) {
        // Another copy runs: bring it to the front and end here.
        m_instance->AskRunningCopyToRaise();
        // OnInit still returns true, so it is OnRun returning 0, not a failed start, that ends
        // this copy.
        m_instance.reset();
        m_secondCopy = true;
        return true;
    }
    // The store loads before the frame opens, because the frame's constructor reads its saved
    // settings.
    LoadNoteStore(m_storeDir);
    CMainFrame* frame = CMainFrame::Open();
    SetTopWindow(frame);
    m_instance->Serve([] {
        if (g_mainFrame)
            g_mainFrame->RestoreFromTray(false);
    });
    return true;
}

int CQuillnoteApp::OnRun()
{
    if (m_secondCopy)
        return 0;
    return wxApp::OnRun();
}

int CQuillnoteApp::OnExit()
{
    m_instance.reset();
    return wxApp::OnExit();
}
