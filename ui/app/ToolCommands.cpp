/*
 * Registers the mail, desktop, print, tip-of-the-day and help commands with the command table,
 * each as a lambda that holds the context by reference, so the context must outlive the table. The
 * printing object is made first because several enabled checks and the print commands call it.
 * Commands that act on a title bar act on the context's menu title bar and do nothing when there
 * is none. The main window's destruction also closes the help window.
 */
#include "ui/app/ToolCommands.h"

#include <wx/window.h>

#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "ui/views/CommandTarget.h"
#include "ui/app/MainFrame.h"
#include "ui/dialogs/DlgHTMLTip.h"
#include "ui/views/HTMLNoteView.h"
#include "ui/views/NotePane.h"
#include "platform/wx/HtmlEngine.h"
#include "ui/base/HelpBook.h"
#include "tools/HelpMap.h"
#include "tools/NoteMail.h"
#include "ui/views/NoteTitle.h"
#include "ui/views/NoteTools.h"
#include "ui/views/PrintNote.h"

namespace {

// F1 asks for the topic of where the keyboard focus is: a note's keys, its
// title bar, or the window.
int HelpContextOfFocus(CAppContext& ctx)
{
    // The editor's own focus is checked first, so typing in a note gets the editor topic even
    // though the note view sits inside other windows.
    if (ctx.focusedDocWindow && ctx.focusedDocWindow->Engine().HasFocus())
        return kHelpNoteEditor;
    // Walks up from the focused window through its parents, so a control inside a title bar still
    // yields the title bar topic.
    for (wxWindow* w = wxWindow::FindFocus(); w; w = w->GetParent())
        if (dynamic_cast<CNoteTitle*>(w))
            return kHelpTitleBar;
    // Focus outside any note and title bar, or no focus at all, falls back to the general F1
    // topic.
    return kHelpF1;
}

} // namespace

void RegisterToolCommands(CAppCommands& commands, CAppContext& ctx)
{
    ctx.printing = std::make_unique<CNotePrinting>(ctx);
    // Shared enabled check for mailing the current note, printing and preview: all three grey out
    // together when nothing can be printed.
    auto selected = [&ctx] { return ctx.printing->CanPrint(); };
    // Turns a plain function on a title bar into a command; the function pointer is copied into
    // each command, and the command is a no-op without a menu title bar.
    auto onMenuBar = [&ctx](void (*run)(CAppContext&, CNoteTitle&)) {
        return [&ctx, run] {
            if (ctx.menuTitleBar)
                run(ctx, *ctx.menuTitleBar);
        };
    };

    commands.Register(
        ID_MAIL_CURRENT,
        [&ctx] {
            // Works on the note shown, not the menu's title bar, and does nothing when no note is
            // shown or it has no title bar.
            if (CNotePane* pane = ShownNotePane(ctx); pane && pane->m_titleBar)
                OnMailNote(ctx, *pane->m_titleBar);
        },
        selected);
    // One command per mail format; each lambda copies its own format, so the three don't share a
    // variable.
    for (auto [id, format] : {std::pair{ID_MAIL_PLAIN, MailPlainText}, std::pair{ID_MAIL_HTML, MailHtml},
                              std::pair{ID_MAIL_ATTACHMENT, MailAttachment}})
        commands.Register(id, [&ctx, format] {
            if (ctx.menuTitleBar)
                SendNote(ctx, *ctx.menuTitleBar, format);
        });

    commands.Register(ID_DESKTOP_LINK, onMenuBar(CreateDesktopLink));
    commands.Register(ID_DESKTOP_COPY, onMenuBar(CopyToDesktop));
    // Create and Remove have opposite checks, so only one of them is enabled for a given title
    // bar, and neither without one.
    commands.Register(ID_DESKTOP_VIEW_CREATE, onMenuBar(CreateDesktopView),
                      [&ctx] { return ctx.menuTitleBar && !HasDesktopView(ctx, *ctx.menuTitleBar); });
    commands.Register(ID_DESKTOP_VIEW_REMOVE, onMenuBar(RemoveDesktopView),
                      [&ctx] { return ctx.menuTitleBar && HasDesktopView(ctx, *ctx.menuTitleBar); });

    commands.Register(ID_PRINT, [&ctx] { ctx.printing->Print(false); }, selected);
    commands.Register(ID_PRINT_PREVIEW, [&ctx] { ctx.printing->Print(true); }, selected);
    // Without an enabled check, page setup is always enabled.
    commands.Register(ID_PAGE_SETUP, [&ctx] { ctx.printing->PageSetup(); });

    commands.Register(ID_TIP_OF_THE_DAY, [&ctx] {
        CDlgHTMLTip dialog(ctx.mainFrame, ctx);
        dialog.ShowModal();
    });

    // The help window goes with the main window, so that the program ends.
    if (ctx.mainFrame)
        ctx.mainFrame->Bind(wxEVT_DESTROY, [&ctx, frame = ctx.mainFrame](wxWindowDestroyEvent& event) {
            // Only the frame's own destruction closes help; Skip lets the frame's other destroy
            // handlers run too.
            if (event.GetEventObject() == frame)
                ctx.help->Close();
            event.Skip();
        });
    // A missing book has been told of: nothing more to do.
    auto help = [&ctx](int context) { (void)ctx.help->ShowTopic(context); };
    commands.Register(ID_HELP_TOPICS, [help] { help(kHelpTopics); });
    commands.Register(ID_HELP, [&ctx, help] { help(HelpContextOfFocus(ctx)); });
    // Context help and F1 both choose their topic from the focus at the moment the command runs.
    commands.Register(ID_CONTEXT_HELP, [&ctx, help] { help(HelpContextOfFocus(ctx)); });
    commands.Register(ID_KEYBOARD_SHORTCUTS, [help] { help(kHelpKeyboard); });
    commands.Register(ID_FAQ, [help] { help(kHelpFaq); });
}
