#include "app/AppCommands.h"

#include <wx/aboutdlg.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "app/AppContext.h"
#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "notes/HTMLListBox.h"
#include "notes/NotePane.h"
#include "notes/NoteTab.h"
#include "notes/QuillnoteView.h"
#include "platform/wx/HtmlEngine.h"
#include "resources/Icons.h"
#include "store/NoteDatabase.h"
#include "tools/NoteTitle.h"

CAppCommands::CAppCommands(CMainFrame& frame) : m_frame(frame), m_ctx(frame.Context())
{
    frame.Bind(wxEVT_MENU, &CAppCommands::OnCommand, this, kFirstCommandId, kLastCommandId);
    frame.Bind(wxEVT_UPDATE_UI, &CAppCommands::OnUpdateUI, this, kFirstCommandId, kLastCommandId);
    RegisterOwnCommands();
}

void CAppCommands::Register(int id, std::function<void()> run, std::function<bool()> enabled)
{
    m_commands[id] = {std::move(run), std::move(enabled)};
}

bool CAppCommands::IsEnabled(int id) const
{
    auto it = m_commands.find(id);
    return it != m_commands.end() && (!it->second.enabled || it->second.enabled());
}

bool CAppCommands::Run(int id)
{
    if (!IsEnabled(id))
        return false;
    // Copied: the command may register or replace commands.
    std::function<void()> run = m_commands[id].run;
    run();
    return true;
}

void CAppCommands::OnCommand(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (!IsEnabled(id)) {
        event.Skip();
        return;
    }
    // A menu, a key or a button may be used while a script call waits, in
    // whose event loop the command would act on the note being asked.
    if (CHtmlEngine::ScriptDepth() > 0) {
        // A command disabled by then does nothing: its menu item is greyed now.
        CHtmlEngine::CallWhenNoScriptRuns(&m_frame, [this, id] { (void)Run(id); });
        return;
    }
    (void)Run(id); // enabled: it runs
}

void CAppCommands::OnUpdateUI(wxUpdateUIEvent& event)
{
    // Only menus and tool bars carry commands; windows whose numbers
    // happen to fall in the range (title-bar controls) are not touched.
    wxObject* source = event.GetEventObject();
    if (!wxDynamicCast(source, wxMenu) && !wxDynamicCast(source, wxToolBar)) {
        event.Skip();
        return;
    }
    event.Enable(IsEnabled(event.GetId()));
}

void CAppCommands::NewNote()
{
    if (!m_ctx.view || !m_ctx.noteList || m_ctx.ReadOnly())
        return;
    CNoteRecord tmpl;
    tmpl.m_title = "New Note";
    tmpl.m_height = static_cast<uint32_t>(std::max(1, m_ctx.database.Settings().NoteHeight()));
    m_ctx.noteList->AddNote(&tmpl, true, false);
}

void CAppCommands::RegisterOwnCommands()
{
    auto canCreate = [this] { return m_ctx.noteList != nullptr && !m_ctx.ReadOnly(); };
    for (int id : {ID_NEW, ID_NEW_NOTE_TAB_MENU, ID_FILE_NEW})
        Register(id, [this] { NewNote(); }, canCreate);
    Register(ID_EXIT, [this] { m_frame.CloseAndExit(); });
    Register(ID_FILE_SAVE, [this] {
        if (m_ctx.noteList && m_ctx.noteList->m_currentPane)
            m_ctx.noteList->m_currentPane->Save(false);
    });
    Register(ID_ABOUT, [this] {
        wxAboutDialogInfo info;
        info.SetName("Quillnote");
        info.SetVersion("0.1");
        info.SetDescription("A notes organiser: every note a small HTML page, edited in place.");
        info.SetIcon(IconBundle(Icon::App, 64).GetIcon(wxSize(64, 64)));
        wxAboutBox(info, &m_frame);
    });
    for (int priority = 1; priority <= 5; ++priority)
        Register(
            ID_PRIORITY_CRITICAL + priority - 1,
            [this, priority] {
                if (m_ctx.menuTitleBar)
                    m_ctx.menuTitleBar->SetPriority(priority);
            },
            [this] { return m_ctx.menuTitleBar != nullptr && !m_ctx.ReadOnly(); });
}
