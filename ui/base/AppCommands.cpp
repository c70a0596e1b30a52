#include "ui/base/AppCommands.h"

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/toolbar.h>

#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "platform/wx/HtmlEngine.h"

CAppCommands::CAppCommands(wxFrame& frame) : m_frame(frame)
{
    frame.Bind(wxEVT_MENU, &CAppCommands::OnCommand, this, kFirstCommandId, kLastCommandId);
    frame.Bind(wxEVT_UPDATE_UI, &CAppCommands::OnUpdateUI, this, kFirstCommandId, kLastCommandId);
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
