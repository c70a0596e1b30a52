/*
 * Carries out the title bar's mail and desktop actions. Each action reads the bar's note record
 * and pane, builds paths from the note database, hands the work to the mail or desktop helpers and
 * reports the outcome through the context's messages. When the mail or desktop button opens a
 * menu, the bar is first stored in ctx.menuTitleBar, so the command chosen from that menu runs on
 * this bar. A note that has not loaded yet is mailed in two steps: OnMailNote sets
 * ctx.mailAfterLoad and starts the load, and the load hook MailAfterLoad clears the flag and calls
 * OnMailNote again once no script is running.
 */
#include "ui/views/NoteTools.h"

#include <cstdlib>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "ui/views/HTMLNoteView.h"
#include "ui/views/NotePane.h"
#include "platform/FileSystem.h"
#include "platform/Spawn.h"
#include "platform/UserFolders.h"
#include "platform/UserMessages.h"
#include "platform/wx/FlatButton.h"
#include "platform/wx/HtmlEngine.h"
#include "store/NoteDatabase.h"
#include "store/NoteRecord.h"
#include "tools/DesktopEntry.h"
#include "tools/NoteMail.h"
#include "ui/views/NoteTitle.h"

namespace {

// The program that must be on the PATH before mailing; the same program receives the composed mail
// in SendNote.
constexpr const char* kMailProgram = "xdg-email";

// The text currently in the bar's title edit, converted to UTF-8; the mail and desktop helpers
// receive it as the note's name.
std::string TitleOf(CNoteTitle& bar)
{
    return std::string(bar.TitleEdit()->GetValue().utf8_str());
}

// Takes ownership of `menu`, which is deleted after the popup returns. The menu opens at the
// button's left edge, one pixel below its bottom. If no child has `buttonId`, the empty rect gives
// left 0 and bottom -1, so the menu opens at (0, 0) of the bar.
void PopupBelow(CNoteTitle& bar, int buttonId, wxMenu* menu)
{
    std::unique_ptr<wxMenu> owned(menu);
    wxWindow* button = bar.FindWindow(buttonId);
    const wxRect r = button ? button->GetRect() : wxRect();
    CMenuOpenScope open(bar.Context());
    bar.PopupMenu(owned.get(), r.GetLeft(), r.GetBottom() + 1);
}

} // namespace

void OnMailNote(CAppContext& ctx, CNoteTitle& bar)
{
    CNotePane* pane = bar.Pane();
    // Without a pane or a record there is nothing to mail, and nothing happens.
    if (!pane || !bar.Record())
        return;
    if (!pane->HasDocument()) {
        // Mailed once it has loaded.
        ctx.mailAfterLoad = true;
        // The flag is read again by MailAfterLoad once this load finishes.
        pane->Load();
        return;
    }
    // Checked before the format setting, so the format menu is never offered when the program is
    // missing.
    if (!ProgramOnPath(kMailProgram)) {
        ctx.messages.ShowMessage("Unable to access MAPI", "Message");
        return;
    }
    const int format = ctx.database.Settings().NoteEmailType();
    // With MailAsk the format is chosen from the menu. Any other stored value is passed to
    // SendNote as it is.
    if (format == MailAsk) {
        ctx.menuTitleBar = &bar;
        PopupBelow(bar, CNoteTitle::IdMail, BuildMailMenu());
        return;
    }
    SendNote(ctx, bar, format);
}

void SendNote(CAppContext& ctx, CNoteTitle& bar, int format)
{
    const CNoteRecord* note = bar.Record();
    CNotePane* pane = bar.Pane();
    // Checked again here because this function is called on its own, not only from OnMailNote.
    if (!note || !pane)
        return;
    CNoteDatabase& db = ctx.database;
    std::string bytes;
    // A note file that cannot be read gives an empty page and no files.
    if (!db.FileSystem().ReadFile(db.NoteFilePath(note->m_noteId), bytes))
        bytes.clear();
    const std::string source = JoinedNoteSource(bytes);
    // Mail input: the source text built from the file's bytes, the pane's body text, the note's
    // page under the html folder, and the bin and storage folders.
    const MailRequest request = ComposeNoteMail(format, TitleOf(bar), source, pane->GetBodyText(),
                                                db.HtmlFolder() + "/" + note->m_fileName, db.BinFolder(),
                                                db.StorageFolder());
    std::string error;
    if (!SendWithMailProgram(request, kMailProgram, MailStagingRoot(), error)) {
        // The program is looked up again so that a missing program gets the same message as in
        // OnMailNote; any other failure shows the helper's error text.
        if (!ProgramOnPath(kMailProgram))
            ctx.messages.ShowMessage("Unable to access MAPI", "Message");
        else
            ctx.messages.ShowMessage("The note could not be handed to the mail program:\n" + error, "Error",
                                     MsgButtons::Ok, MsgIcon::Error);
    }
}

void MailAfterLoad(CAppContext& ctx, CNotePane& pane)
{
    if (!ctx.mailAfterLoad)
        return;
    // Cleared first, so that one load mails at most once even if the deferred call below never
    // runs.
    ctx.mailAfterLoad = false;
    // After the load handler, which a message or a menu must not run inside,
    // and outside any script call's wait (the mail asks the page for its text).
    if (CNoteTitle* bar = pane.m_titleBar; bar && pane.HasDocument())
        CHtmlEngine::CallWhenNoScriptRuns(bar, [&ctx, bar] {
            // Checked again when the deferred call runs, because the pane may have lost its
            // document after the call was scheduled.
            if (bar->Pane() && bar->Pane()->HasDocument())
                OnMailNote(ctx, *bar);
        });
}

void OnDesktopButton(CAppContext& ctx, CNoteTitle& bar)
{
    // Stored so that the desktop menu's commands run on this bar.
    ctx.menuTitleBar = &bar;
    PopupBelow(bar, CNoteTitle::IdDesktop, BuildDesktopMenu());
}

void CreateDesktopLink(CAppContext& ctx, CNoteTitle& bar)
{
    const CNoteRecord* note = bar.Record();
    if (!note)
        return;
    CNoteDatabase& db = ctx.database;
    std::string error;
    if (CreateNoteLauncher(db.FileSystem(), DesktopFolder(), TitleOf(bar), db.NoteFilePath(note->m_noteId),
                           note->m_noteId, error))
        ctx.messages.ShowMessage("Note desktop link created", "Message");
    else
        ctx.messages.ShowMessage("The desktop link could not be created:\n" + error, "Error", MsgButtons::Ok,
                                 MsgIcon::Error);
}

void CopyToDesktop(CAppContext& ctx, CNoteTitle& bar)
{
    const CNoteRecord* note = bar.Record();
    if (!note)
        return;
    CNoteDatabase& db = ctx.database;
    // The copy is of the note as it is now.
    if (CNotePane* pane = bar.Pane())
        pane->Save(false);
    std::string error;
    if (CopyNoteToDesktop(db.FileSystem(), DesktopFolder(), TitleOf(bar), db.NoteFilePath(note->m_noteId),
                          db.BinFolder(), note->m_noteId, error))
        ctx.messages.ShowMessage("Note copied to desktop", "Message");
    else
        ctx.messages.ShowMessage("The note could not be copied to the desktop:\n" + error, "Error", MsgButtons::Ok,
                                 MsgIcon::Error);
}

void CreateDesktopView(CAppContext& ctx, CNoteTitle& bar)
{
    (void)bar;
    ctx.messages.ShowMessage("This desktop cannot show a note on itself. Use \"Create Link on Desktop\" or "
                             "\"Copy to Desktop\" instead.",
                             "Message");
}

void RemoveDesktopView(CAppContext& ctx, CNoteTitle& bar)
{
    const CNoteRecord* note = bar.Record();
    if (!note)
        return;
    CNoteDatabase& db = ctx.database;
    std::string error;
    const int removed = RemoveNoteFromDesktop(db.FileSystem(), DesktopFolder(), TitleOf(bar),
                                              db.NoteFilePath(note->m_noteId), note->m_noteId, error);
    // A negative result is an error, zero means there was nothing to remove and nothing is shown,
    // and a positive result is reported as removed.
    if (removed < 0)
        ctx.messages.ShowMessage("The note could not be removed from the desktop:\n" + error, "Error",
                                 MsgButtons::Ok, MsgIcon::Error);
    else if (removed > 0)
        ctx.messages.ShowMessage("Note removed from the desktop", "Message");
}

bool HasDesktopView(CAppContext& ctx, CNoteTitle& bar)
{
    const CNoteRecord* note = bar.Record();
    // A bar without a record counts as having nothing on the desktop.
    if (!note)
        return false;
    CNoteDatabase& db = ctx.database;
    return NoteOnDesktop(db.FileSystem(), DesktopFolder(), TitleOf(bar), db.NoteFilePath(note->m_noteId),
                         note->m_noteId);
}

wxMenu* BuildDesktopMenu()
{
    // The caller owns the returned menu; PopupBelow takes it over and deletes it.
    auto* menu = new wxMenu;
    menu->Append(ID_DESKTOP_LINK, "Create Link on Desktop");
    menu->Append(ID_DESKTOP_COPY, "Copy to Desktop");
    menu->AppendSeparator();
    menu->Append(ID_DESKTOP_VIEW_CREATE, "Create Desktop View");
    menu->Append(ID_DESKTOP_VIEW_REMOVE, "Remove Desktop View");
    return menu;
}

wxMenu* BuildMailMenu()
{
    auto* menu = new wxMenu;
    menu->Append(ID_MAIL_PLAIN, "Send as Plain Text");
    menu->Append(ID_MAIL_HTML, "Send as HTML");
    menu->Append(ID_MAIL_ATTACHMENT, "Send as Attachment");
    return menu;
}
