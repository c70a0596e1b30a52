#include "ui/app/InsertCommands.h"

#include <wx/frame.h>
#include <wx/clipbrd.h>

#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "ui/views/CommandTarget.h"
#include "ui/views/NoteInsert.h"
#include "ui/dialogs/DlgAddTable.h"
#include "ui/dialogs/DlgHyperlink.h"
#include "ui/dialogs/DlgPicture.h"
#include "ui/dialogs/FileChooser.h"
#include "ui/dialogs/FindBar.h"
#include "notes/FileInserter.h"
#include "notes/InsertHtml.h"
#include "notes/JpegThumbnail.h"
#include "ui/views/HTMLNoteView.h"
#include "ui/views/NotePane.h"
#include "platform/FileSystem.h"
#include "platform/wx/HtmlEngine.h"
#include "store/NoteRecord.h"

namespace {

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
