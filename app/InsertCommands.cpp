#include "app/InsertCommands.h"

#include <wx/clipbrd.h>

#include "app/AppCommands.h"
#include "app/AppContext.h"
#include "app/CommandIds.h"
#include "app/EditCommands.h"
#include "app/MainFrame.h"
#include "dialogs/DlgAddTable.h"
#include "dialogs/DlgHyperlink.h"
#include "dialogs/DlgPicture.h"
#include "dialogs/FileChooser.h"
#include "dialogs/FindBar.h"
#include "notes/FileInserter.h"
#include "notes/InsertHtml.h"
#include "notes/JpegThumbnail.h"
#include "notes/HTMLNoteView.h"
#include "notes/NotePane.h"
#include "platform/FileSystem.h"
#include "platform/wx/HtmlEngine.h"
#include "store/NoteRecord.h"

namespace {

// The note an insert command is for: the one on screen, unlocked and shown
// open, its page loaded or not (an insertion before it is ready says so).
bool CanInsert(CAppContext& ctx)
{
    CNotePane* pane = ShownNotePane(ctx);
    const CNoteRecord* note = pane ? pane->Record() : nullptr;
    return note && note->m_editable == 1 && note->m_collapsed != 1 && !ctx.ReadOnly();
}

// Says why `what` did not go into `note` (of `pane`), the note the command was for.
void TellNotInserted(CAppContext& ctx, const std::string& what, CNotePane* pane, const CNoteRecord* note)
{
    CNotePane* shown = ShownNotePane(ctx);
    std::string why;
    if (!note || !shown || shown != pane || shown->Record() != note)
        why = "another note is shown now";
    else if (!shown->HasDocument() || !shown->Engine() || (shown->m_view && shown->m_view->m_loading))
        why = "the note's page is still loading; try again once it shows";
    else if (note->m_editable != 1 || ctx.ReadOnly())
        why = "the note is locked for editing";
    else
        why = "the note's editor did not take it";
    ctx.messages.ShowMessage("The " + what + " was not inserted into the note" +
                                 (note ? " [" + note->m_title + "]" : std::string()) + ": " + why + ".",
                             "Error", MsgButtons::Ok, MsgIcon::Error);
}

// The pane to insert into now: the one the command started on (`pane`,
// showing `note`), still on screen, loaded and unlocked; none, after
// saying why, when it is not (a dialog runs the event loop meanwhile).
CNotePane* StillChangeable(CAppContext& ctx, CNotePane* pane, const CNoteRecord* note, const std::string& what)
{
    CNotePane* now = ChangeablePane(ctx);
    if (now && now == pane && now->Record() == note)
        return now;
    TellNotInserted(ctx, what, pane, note);
    return nullptr;
}

// The pane an insert command starts on; none, after saying why, when the
// note on screen cannot take `what` now.
CNotePane* InsertTarget(CAppContext& ctx, const std::string& what)
{
    if (CNotePane* pane = ChangeablePane(ctx))
        return pane;
    CNotePane* shown = ShownNotePane(ctx);
    TellNotInserted(ctx, what, shown, shown ? shown->Record() : nullptr);
    return nullptr;
}

// Puts `html` at the caret of `pane`, the note's editor holding the focus;
// says so when the editor does not take it.
void InsertAtCaret(CAppContext& ctx, CNotePane& pane, const std::string& html, const std::string& what)
{
    FocusDocument(ctx);
    if (!pane.InsertHtmlAtCaret(html))
        TellNotInserted(ctx, what, &pane, pane.Record());
}

CFileInserter FileInserterFor(CAppContext& ctx, const CNoteRecord& note)
{
    return CFileInserter(InsertFileSettingsFor(ctx.database, note.m_noteId), ctx.database.FileSystem(),
                         ctx.messages, MakeJpegThumbnail);
}

void InsertHyperlink(CAppContext& ctx)
{
    CNotePane* pane = InsertTarget(ctx, "hyperlink");
    if (!pane)
        return;
    const CNoteRecord* note = pane->Record();
    const std::optional<std::string> html = AskHyperlink(ctx.mainFrame, ctx.messages);
    if (html && StillChangeable(ctx, pane, note, "hyperlink"))
        InsertAtCaret(ctx, *pane, *html, "hyperlink");
}

// Files chosen by the user, each copied into the store (`copy`) or linked
// where it lies, followed by a blank.
void InsertFiles(CAppContext& ctx, bool copy)
{
    CNotePane* pane = InsertTarget(ctx, "file");
    if (!pane)
        return;
    const CNoteRecord* note = pane->Record();
    const std::vector<std::string> paths = ChooseFiles(
        ctx, ctx.mainFrame, {copy ? "Copy File and Create Link" : "Create Link", "All Files (*.*)|*.*", true});
    if (!paths.empty() && StillChangeable(ctx, pane, note, "file"))
        InsertFilesAtCaret(ctx, *pane, paths, copy);
}

void InsertTable(CAppContext& ctx)
{
    CNotePane* pane = InsertTarget(ctx, "table");
    if (!pane)
        return;
    const CNoteRecord* note = pane->Record();
    const CSettings& settings = ctx.database.Settings();
    const std::optional<CTableSpec> table = AskTable(ctx.mainFrame, settings.FontColor(), settings.BackgroundColor());
    if (table && StillChangeable(ctx, pane, note, "table"))
        InsertAtCaret(ctx, *pane, TableHtml(*table, ctx.database.Clock()), "table");
}

void InsertPicture(CAppContext& ctx)
{
    CNotePane* pane = InsertTarget(ctx, "picture");
    if (!pane)
        return;
    const CNoteRecord* note = pane->Record();
    const std::optional<std::string> path = AskPicture(ctx, ctx.mainFrame);
    if (!path || !StillChangeable(ctx, pane, note, "picture"))
        return;
    CFileInserter inserter = FileInserterFor(ctx, *note);
    const std::optional<std::string> html = inserter.InsertFile(*path, true);
    if (html && StillChangeable(ctx, pane, note, "picture"))
        InsertAtCaret(ctx, *pane, *html, "picture");
}

// The date and time in the user's long form, put on the clipboard as text
// alone (where it stays) and typed in at the caret. It is not pasted back
// from the clipboard: WebKit reads the clipboard asynchronously, and a paste
// of the text this process itself offers does not arrive reliably.
void InsertDateTime(CAppContext& ctx)
{
    CNotePane* pane = InsertTarget(ctx, "date and time");
    if (!pane)
        return;
    const std::string text = DateTimeText(ctx.database.Clock());
    if (text.empty())
        return;
    // The locale's names come in its own encoding; nearly always UTF-8.
    wxString wide = wxString::FromUTF8(text);
    if (wide.empty())
        wide = wxString(text.c_str(), wxConvLibc);
    {
        wxClipboardLocker lock;
        if (!lock)
            return;
        wxTheClipboard->SetData(new wxTextDataObject(wide));
    }
    FocusDocument(ctx);
    // Inserted by the engine as typed text: one step of its history.
    if (!pane->Engine()->ExecCommand("insertText", std::string(wide.utf8_str())))
        TellNotInserted(ctx, "date and time", pane, pane->Record());
}

} // namespace

void InsertFilesAtCaret(CAppContext& ctx, CNotePane& pane, const std::vector<std::string>& paths, bool copy)
{
    const CNoteRecord* note = pane.Record();
    for (const std::string& path : paths) {
        // A question about a copy already there runs the event loop too.
        if (!StillChangeable(ctx, &pane, note, "file"))
            return;
        CFileInserter inserter = FileInserterFor(ctx, *note);
        const std::optional<std::string> html = inserter.InsertFile(path, copy);
        if (!html)
            continue;
        if (!StillChangeable(ctx, &pane, note, "file"))
            return;
        // One insertion: a blank inserted on its own would land inside the
        // link, where the engine leaves the caret.
        InsertAtCaret(ctx, pane, *html + "&nbsp; ", "file " + std::string(LastPathComponent(path)));
    }
}

void RegisterInsertCommands(CAppCommands& commands, CAppContext& ctx)
{
    auto insert = [&commands, &ctx](int id, void (*run)(CAppContext&)) {
        commands.Register(
            id,
            [&ctx, run] {
                run(ctx);
                FocusDocument(ctx);
            },
            [&ctx] { return CanInsert(ctx); });
    };
    insert(ID_INSERT_HYPERLINK, InsertHyperlink);
    insert(ID_INSERT_ATTACHMENT, [](CAppContext& c) { InsertFiles(c, true); });
    insert(ID_INSERT_LINK, [](CAppContext& c) { InsertFiles(c, false); });
    insert(ID_INSERT_TABLE, InsertTable);
    insert(ID_INSERT_PICTURE, InsertPicture);
    insert(ID_INSERT_DATE_TIME, InsertDateTime);

    // Find reads the note: it needs the note shown, not unlocked.
    auto readable = [&ctx] {
        CNotePane* pane = CommandPane(ctx);
        const CNoteRecord* note = pane ? pane->Record() : nullptr;
        return note && note->m_collapsed != 1;
    };
    commands.Register(
        ID_FIND,
        [&ctx, readable] {
            if (readable())
                CFindBar::Open(ctx);
        },
        readable);
}
