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
#include "notes/NotePane.h"
#include "platform/wx/HtmlEngine.h"
#include "store/NoteRecord.h"

namespace {

// The pane a command started on, when it is still the one to change after a
// dialog (which runs the event loop: the note on screen may have changed).
CNotePane* StillChangeable(CAppContext& ctx, CNotePane* pane, const CNoteRecord* note)
{
    CNotePane* now = ChangeablePane(ctx);
    return now == pane && now->Record() == note ? now : nullptr;
}

// Puts `html` at the caret of `pane`, the note's editor holding the focus.
void InsertAtCaret(CAppContext& ctx, CNotePane& pane, const std::string& html)
{
    FocusDocument(ctx);
    pane.InsertHtmlAtCaret(html);
}

CFileInserter FileInserterFor(CAppContext& ctx, const CNoteRecord& note)
{
    return CFileInserter(InsertFileSettingsFor(ctx.database, note.m_noteId), ctx.database.FileSystem(),
                         ctx.messages, MakeJpegThumbnail);
}

void InsertHyperlink(CAppContext& ctx)
{
    CNotePane* pane = ChangeablePane(ctx);
    if (!pane)
        return;
    const CNoteRecord* note = pane->Record();
    const std::optional<std::string> html = AskHyperlink(ctx.mainFrame, ctx.messages);
    if (html && StillChangeable(ctx, pane, note))
        InsertAtCaret(ctx, *pane, *html);
}

// Files chosen by the user, each copied into the store (`copy`) or linked
// where it lies, followed by a blank.
void InsertFiles(CAppContext& ctx, bool copy)
{
    CNotePane* pane = ChangeablePane(ctx);
    if (!pane)
        return;
    const CNoteRecord* note = pane->Record();
    const std::vector<std::string> paths = ChooseFiles(
        ctx.mainFrame, {copy ? "Copy File and Create Link" : "Create Link", "All Files (*.*)|*.*", true});
    if (StillChangeable(ctx, pane, note))
        InsertFilesAtCaret(ctx, *pane, paths, copy);
}

void InsertTable(CAppContext& ctx)
{
    CNotePane* pane = ChangeablePane(ctx);
    if (!pane)
        return;
    const CNoteRecord* note = pane->Record();
    const CSettings& settings = ctx.database.m_settings;
    const std::optional<CTableSpec> table = AskTable(ctx.mainFrame, settings.m_fontColor, settings.m_backgroundColor);
    if (table && StillChangeable(ctx, pane, note))
        InsertAtCaret(ctx, *pane, TableHtml(*table, ctx.database.Clock()));
}

void InsertPicture(CAppContext& ctx)
{
    CNotePane* pane = ChangeablePane(ctx);
    if (!pane)
        return;
    const CNoteRecord* note = pane->Record();
    const std::optional<std::string> path = AskPicture(ctx.mainFrame);
    if (!path || !StillChangeable(ctx, pane, note))
        return;
    CFileInserter inserter = FileInserterFor(ctx, *note);
    const std::optional<std::string> html = inserter.InsertFile(*path, true);
    if (html && StillChangeable(ctx, pane, note))
        InsertAtCaret(ctx, *pane, *html);
}

// The date and time in the user's long form, put on the clipboard as text
// alone (where it stays) and typed in at the caret. It is not pasted back
// from the clipboard: WebKit reads the clipboard asynchronously, and a paste
// of the text this process itself offers does not arrive reliably.
void InsertDateTime(CAppContext& ctx)
{
    CNotePane* pane = ChangeablePane(ctx);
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
    pane->Engine()->ExecCommand("insertText", std::string(wide.utf8_str()));
}

} // namespace

void InsertFilesAtCaret(CAppContext& ctx, CNotePane& pane, const std::vector<std::string>& paths, bool copy)
{
    const CNoteRecord* note = pane.Record();
    for (const std::string& path : paths) {
        // A question about a copy already there runs the event loop too.
        if (!StillChangeable(ctx, &pane, note))
            return;
        CFileInserter inserter = FileInserterFor(ctx, *note);
        const std::optional<std::string> html = inserter.InsertFile(path, copy);
        if (!html || !StillChangeable(ctx, &pane, note))
            continue;
        // One insertion: a blank inserted on its own would land inside the
        // link, where the engine leaves the caret.
        InsertAtCaret(ctx, pane, *html + "&nbsp; ");
    }
}

void RegisterInsertCommands(CAppCommands& commands, CAppContext& ctx)
{
    auto changeable = [&ctx] { return ChangeablePane(ctx) != nullptr; };
    auto insert = [&commands, &ctx, changeable](int id, void (*run)(CAppContext&)) {
        commands.Register(
            id,
            [&ctx, run] {
                run(ctx);
                FocusDocument(ctx);
            },
            changeable);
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
