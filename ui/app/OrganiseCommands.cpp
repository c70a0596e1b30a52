/*
 * Registers the organising commands, each of which shows a modal dialog over the main frame and
 * works through the shared context. Each registration pairs an action with an enabled test.
 * Options, backup, restore and recovery need only a view. Tabs, tags, purge and undelete also need
 * a store that is not read-only, and undelete needs at least one deleted note besides. The tab and
 * options commands each have a second id from the tab menu that shares the same action, while
 * ID_ASSIGN_TABS is given no enabled test.
 */
#include "ui/app/OrganiseCommands.h"
#include "ui/views/ViewSet.h"

#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "ui/app/MainFrame.h"
#include "ui/dialogs/BackupDialogs.h"
#include "ui/dialogs/DeletedNoteDialogs.h"
#include "ui/dialogs/DialogOptions.h"
#include "ui/dialogs/TabDialogs.h"
#include "ui/dialogs/TagDialogs.h"
#include "ui/views/Cal.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/NotePane.h"
#include "ui/views/NoteTab.h"
#include "ui/views/NoteTitle.h"
#include "ui/views/QuillnoteView.h"
#include "platform/wx/HtmlEngine.h"
#include "platform/wx/WxColour.h"
#include "store/NoteDatabase.h"
#include "ui/views/ODrawLBox.h"
#include "ui/views/SideBarHeader.h"

void RegisterOrganiseCommands(CAppCommands& commands, CAppContext& ctx)
{
    // Enabled test for commands that change notes: a view exists and the context is not read-only.
    auto writable = [&ctx] { return ctx.view != nullptr && !ctx.ReadOnly(); };
    // Enabled test for commands that only need a view, even over a read-only store.
    auto open = [&ctx] { return ctx.view != nullptr; };

    auto tabs = [&ctx] {
        CDlgTabConfig dialog(ctx.mainFrame, ctx);
        dialog.ShowModal();
    };
    commands.Register(ID_TABS, tabs, writable);
    commands.Register(ID_TABS_TAB_MENU, tabs, writable);
    // The dialog may reload the tab, which puts the bar back in the pool:
    // nothing of it is used after.
    commands.Register(ID_ASSIGN_TABS, [&ctx] {
        // The note comes from the title bar the menu was opened on; with no such bar, or a bar
        // holding no record, nothing happens.
        if (const CNoteRecord* note = ctx.menuTitleBar ? ctx.menuTitleBar->Record() : nullptr)
            (void)AssignNoteToTabs(ctx, ctx.menuTitleBar, *note); // the dialog tells what it did
    });
    commands.Register(
        ID_TAG_CONFIGURATION,
        [&ctx] {
            CDialogTagConfig dialog(ctx.mainFrame, ctx);
            dialog.ShowModal();
        },
        writable);

    auto options = [&ctx] {
        CDialogOptions dialog(ctx.mainFrame, ctx);
        dialog.ShowModal();
    };
    commands.Register(ID_OPTIONS, options, open);
    commands.Register(ID_OPTIONS_TAB_MENU, options, open);

    // Recovery is what a database that could not be read needs.
    commands.Register(
        ID_RECOVER_DATABASE,
        [&ctx] {
            CDialogRecoverNote dialog(ctx.mainFrame, ctx);
            dialog.ShowModal();
        },
        open);
    commands.Register(
        ID_UNDELETE,
        [&ctx] {
            CRestoreDeletedNotes dialog(ctx.mainFrame, ctx);
            dialog.ShowModal();
        },
        [&ctx] { return ctx.view != nullptr && !ctx.ReadOnly() && ctx.database.DeletedCount() > 0; });
    commands.Register(
        ID_PURGE,
        [&ctx] {
            CDlgPurgeNotes dialog(ctx.mainFrame, ctx);
            dialog.ShowModal();
        },
        writable);

    commands.Register(
        ID_BACKUP,
        [&ctx] {
            CDlgBackup dialog(ctx.mainFrame, ctx, ctx.messages);
            dialog.ShowModal();
        },
        open);
    // A restore also mends a database that could not be read.
    commands.Register(ID_RESTORE, [&ctx] { RestoreNotesCommand(ctx); }, open);
}
