#include "ui/views/NoteInsert.h"

#include "notes/JpegThumbnail.h"
#include "platform/UserMessages.h"
#include "store/NoteDatabase.h"
#include "store/NoteRecord.h"
#include "ui/base/AppContext.h"
#include "ui/views/CommandTarget.h"
#include "ui/views/HTMLNoteView.h"
#include "ui/views/NotePane.h"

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
