/*
 * Registers the new note, save, exit, about, show-window and priority commands. The new-note and
 * priority commands are disabled when their target is missing or when ctx.ReadOnly() holds.
 */
#include "ui/app/FileCommands.h"

#include <algorithm>
#include <wx/aboutdlg.h>

#include "store/NoteDatabase.h"
#include "ui/app/MainFrame.h"
#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "ui/base/Icons.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/NotePane.h"
#include "ui/views/NoteTitle.h"

namespace {

// Creates a note and shows it first in the list.
void NewNote(CAppContext& ctx)
{
    if (!ctx.view || !ctx.noteList || ctx.ReadOnly())
        return;
    CNoteRecord tmpl;
    tmpl.m_title = "New Note";
    // A note height setting of 0 or below becomes 1.
    tmpl.m_height = static_cast<uint32_t>(std::max(1, ctx.database.Settings().NoteHeight()));
    ctx.noteList->AddNote(&tmpl, true, false);
}

} // namespace

void RegisterFileCommands(CAppCommands& commands, CAppContext& ctx, CMainFrame& frame)
{
    auto canCreate = [&ctx] { return ctx.noteList != nullptr && !ctx.ReadOnly(); };
    // These three ids share one handler and one predicate.
    for (int id : {ID_NEW, ID_NEW_NOTE_TAB_MENU, ID_FILE_NEW})
        commands.Register(id, [&ctx] { NewNote(ctx); }, canCreate);
    commands.Register(ID_EXIT, [&frame] { frame.CloseAndExit(); });
    // Save has no predicate; it does nothing when there is no current pane.
    commands.Register(ID_FILE_SAVE, [&ctx] {
        if (ctx.noteList && ctx.noteList->m_currentPane)
            ctx.noteList->m_currentPane->Save(false);
    });
    commands.Register(ID_SHOW_WINDOW, [&frame] { frame.RestoreFromTray(false); });
    commands.Register(ID_ABOUT, [&frame] {
        wxAboutDialogInfo info;
        info.SetName("Quillnote");
        info.SetVersion("0.1");
        info.SetDescription("A notes organiser: every note a small HTML page, edited in place.");
        info.SetIcon(IconBundle(Icon::App, 64).GetIcon(wxSize(64, 64)));
        wxAboutBox(info, &frame);
    });
    // Priorities 1 to 5 go to consecutive ids starting at ID_PRIORITY_CRITICAL, so priority 3 is
    // ID_PRIORITY_CRITICAL + 2.
    for (int priority = 1; priority <= 5; ++priority)
        commands.Register(
            ID_PRIORITY_CRITICAL + priority - 1,
            [&ctx, priority] {
                // The title bar is checked again when the command runs, not only by the enabling
                // predicate.
                if (ctx.menuTitleBar)
                    ctx.menuTitleBar->SetPriority(priority);
            },
            [&ctx] { return ctx.menuTitleBar != nullptr && !ctx.ReadOnly(); });
}
