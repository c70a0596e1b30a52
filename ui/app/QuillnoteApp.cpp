#include "ui/app/QuillnoteApp.h"

#include <cstdio>
#include <wx/cmdline.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "ui/base/AppContext.h"
#include "ui/base/AppEvents.h"
#include "ui/app/MainFrame.h"
#include "ui/dialogs/DlgHTMLTip.h"
#include "platform/FileSystem.h"
#include "platform/wx/HtmlEngine.h"
#include "platform/wx/SessionClient.h"
#include "platform/wx/SingleInstance.h"
#include "platform/wx/Termination.h"
#include "tools/NoteMail.h"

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
    if (parser.Found("store", &store) && !store.empty())
        m_storeDir = AbsolutePath(std::string(store.utf8_str()));
    return wxApp::OnCmdLineParsed(parser);
}

bool CQuillnoteApp::OnInit()
{
    TraceStart("init");
    if (!wxApp::OnInit())
        return false;
    SetAppName("Quillnote");
    PrepareGuiProcess();
    TraceStart("prepared");

    m_instance = std::make_unique<CSingleInstance>();
    if (!m_instance->Acquire()) {
        // Another copy runs: bring it to the front and end here.
        std::string openStore;
        const bool answered = m_instance->AskRunningCopyToRaise(m_storeDir, &openStore);
        m_instance.reset();
        m_secondCopy = true;
        if (answered && !openStore.empty()) {
            std::fprintf(stderr, "quillnote: Quillnote is already running with the notes in %s; "
                                 "exit it first to open %s\n",
                         openStore.c_str(), m_storeDir.c_str());
            m_exitCode = 1;
        }
        return true;
    }
    RemoveStaleMailStaging(); // attachments an earlier run handed to the mail program
    TraceStart("single copy");
    CMainFrame* frame = CMainFrame::Open(m_storeDir);
    TraceStart("window open");
    m_frame = frame;
    SetTopWindow(frame);
    const bool serving = m_instance->Serve([this](const std::string& requestedStore) -> std::string {
        // Started again for the same notes (or the default ones): only come forward.
        if (!m_frame)
            return {};
        const std::string& open = m_frame->Context().database.StorageFolder();
        if (requestedStore == m_storeDir || requestedStore == open) {
            CallAfter([this] {
                if (m_frame)
                    m_frame->RestoreFromTray(false);
            });
            return {};
        }
        CallAfter([this, requestedStore] {
            if (m_frame)
                m_frame->AnswerSecondStart(requestedStore);
        });
        return open;
    });
    if (!serving)
        std::fprintf(stderr, "quillnote: no socket for later starts to reach this window; they will end silently\n");
    InstallTerminationHandler([this] { CloseForGood(); });
    // The session manager waits for the answer until the notes are saved.
    m_session = std::make_unique<CSessionClient>([this] {
        EndModalDialogs();
        if (!m_frame) {
            ExitMainLoop();
            return;
        }
        m_frame->CloseAndExit();
        // The session is answered once the notes are saved: a restore under
        // way finishes first, and the close follows it.
        while (m_frame && m_frame->Context().restoreRunning) {
            if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
                loop->YieldFor(wxEVT_CATEGORY_ALL);
            wxMilliSleep(10);
        }
        if (m_frame && !m_frame->Closing())
            m_frame->CloseAndExit();
    });
    TraceStart("session");
    Bind(wxEVT_QUERY_END_SESSION, [](wxCloseEvent& event) { event.Skip(); });
    Bind(wxEVT_END_SESSION, [this](wxCloseEvent&) { CloseForGood(); });
    // Once the window is up, the tip of the day when the settings ask for it.
    CallAfter([this] { ShowStartupTipWhenFree(); });
    return true;
}

void CQuillnoteApp::ShowStartupTipWhenFree()
{
    if (!m_frame || !m_frame->IsShown() || QuitWhenReady())
        return;
    // Not from inside a script call's wait (the first note loading): the
    // tip's own loop would hold that call until the tip is closed.
    if (CHtmlEngine::ScriptDepth() > 0) {
        CHtmlEngine::CallWhenNoScriptRuns(m_frame, [this] { ShowStartupTipWhenFree(); });
        return;
    }
    ShowStartupTip(m_frame, m_frame->Context());
}

void CQuillnoteApp::CloseForGood()
{
    // A question on screen is answered Cancel; the close follows once its
    // loop has ended.
    EndModalDialogs();
    CallAfter([this] {
        if (m_frame && !m_frame->Closing())
            m_frame->CloseAndExit();
        else
            ExitMainLoop();
    });
}

int CQuillnoteApp::OnRun()
{
    if (m_secondCopy)
        return m_exitCode;
    return wxApp::OnRun();
}

int CQuillnoteApp::OnExit()
{
    m_session.reset();
    m_instance.reset();
    return wxApp::OnExit();
}
