#include "tests/gui/GuiTestUtil.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/utils.h>

#include "app/AppContext.h"
#include "app/MainFrame.h"
#include "notes/HTMLListBox.h"
#include "notes/HTMLNoteView.h"
#include "notes/NotePane.h"
#include "notes/QuillnoteView.h"
#include "platform/FileSystem.h"
#include "platform/wx/HtmlEngine.h"
#include "platform/TextCodec.h"
#include "store/NoteDatabase.h"
#include "tools/ODrawLBox.h"

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        wxTheApp->Yield(true);
        if (wxTheApp->HasPendingEvents())
            wxTheApp->ProcessPendingEvents();
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        if (loop)
            while (loop->Pending())
                loop->Dispatch();
        wxTheApp->ProcessIdle();
        wxMilliSleep(5);
    }
    return true;
}

void PumpFor(int ms)
{
    PumpUntil([] { return false; }, ms);
}

CNotePane* ShownPane()
{
    if (!g_noteList || g_noteList->VisibleEntries().empty())
        return nullptr;
    return g_noteList->VisibleEntries().front()->pane;
}

CHtmlEngine* ShownEngine()
{
    CNotePane* pane = ShownPane();
    return pane ? pane->Engine() : nullptr;
}

CNoteTitle* ShownTitleBar()
{
    CNotePane* pane = ShownPane();
    return pane ? pane->m_titleBar : nullptr;
}

bool ShownNoteLoaded()
{
    CNotePane* pane = ShownPane();
    return pane && pane->HasDocument() && !pane->m_view->m_loading;
}

std::string SidebarTitles()
{
    std::string out;
    for (int i = 0; i < g_sidebar->NoteCount(); ++i)
        out += (i ? "|" : "") + g_sidebar->NoteAt(i)->m_title;
    return out;
}

std::string ShownTitle()
{
    return ShownPane() && ShownPane()->Record() ? ShownPane()->Record()->m_title : "";
}

CWindowFixture::CWindowFixture() = default;

CWindowFixture::~CWindowFixture()
{
    Close();
}

long long CWindowFixture::AddStoreNote(const std::string& title, const std::string& bodyHtml)
{
    CNoteDatabase& db = TheDatabase();
    if (db.StorageFolder() != m_store.Path())
        LoadNoteStore(m_store.Path());
    CNoteRecord tmpl;
    tmpl.m_title = title;
    tmpl.m_height = 140;
    CNoteRecord* note = db.CreateNote(tmpl, true);
    if (note && !bodyHtml.empty())
        WriteBytes(db.NoteFilePath(note->m_noteId), EncodeUtf16File("<html><head></head><body>" + bodyHtml +
                                                                    "</body></html>"));
    return note ? note->m_noteId : 0;
}

CMainFrame* CWindowFixture::Open()
{
    LoadNoteStore(m_store.Path());
    frame = CMainFrame::Open();
    if (TheDatabase().m_totalCount > 0)
        PumpUntil(ShownNoteLoaded);
    return frame;
}

void CWindowFixture::Close()
{
    if (!frame)
        return;
    if (g_mainFrame == frame)
        frame->CloseAndExit();
    frame = nullptr;
    PumpUntil([] { return g_mainFrame == nullptr; });
}

std::string CWindowFixture::DatabaseText() const
{
    return DecodeUtf16File(ReadBytes(m_store / "Quillnote.db"));
}

std::string CWindowFixture::NoteFileBytes(long long noteId, const char* extension) const
{
    return ReadBytes(m_store / ("html/" + std::to_string(noteId) + extension));
}

std::vector<std::string> OpenedUrls()
{
    std::vector<std::string> lines;
    std::ifstream in(std::getenv("QN_OPEN_LOG"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void ClearOpenedUrls()
{
    std::ofstream(std::getenv("QN_OPEN_LOG"), std::ios::trunc);
}
