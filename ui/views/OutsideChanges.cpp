#include "ui/views/OutsideChanges.h"

#include <cstdio>
#include <ctime>
#include <optional>
#include <wx/frame.h>

#include "platform/Clock.h"
#include "platform/TextCodec.h"
#include "platform/UserMessages.h"
#include "platform/wx/HtmlEngine.h"
#include "store/NoteDatabase.h"
#include "ui/base/AppContext.h"
#include "ui/views/NotePane.h"
#include "ui/views/NoteTab.h"

namespace {

std::string ConflictTitle(const std::string& title, int64_t now)
{
    std::tm local{};
    char when[32] = "";
    if (ToLocalTime(now, local))
        std::strftime(when, sizeof when, "%Y-%m-%d %H:%M", &local);
    return title + " (conflicting copy " + when + ")";
}

// Told once the current event is over: a conflict is found in the middle of
// a save, which may be in the middle of anything.
void TellLater(CAppContext& ctx, std::string text)
{
    std::fprintf(stderr, "quillnote: %s\n", text.c_str());
    if (!ctx.mainFrame)
        return;
    ctx.mainFrame->CallAfter([&ctx, text = std::move(text)] {
        ctx.messages.ShowMessage(text, "Warning", MsgButtons::Ok, MsgIcon::Warning);
    });
}

} // namespace

bool KeepAsNewNote(CAppContext& ctx, const CNoteOrigin& origin, const std::string& html, const std::string& text)
{
    CNoteDatabase& db = ctx.database;
    const std::string title = ConflictTitle(origin.title, db.Clock().Now());
    CNoteRecord tmpl;
    tmpl.m_title = title;
    tmpl.m_tagIds = origin.tags;
    tmpl.m_height = origin.height;
    const std::string changed = "Another program changed the note \"" + origin.title +
                                "\" while you were typing in it.\n\nQuillnote shows the note as the other program "
                                "left it, and keeps what you typed ";
    if (const CNoteRecord* copy = db.CreateNote(tmpl)) {
        db.SetNotePriority(*copy, origin.priority);
        const bool written = WriteNoteFiles(ctx, *copy, db.NoteFilePath(copy->m_noteId), html, text);
        (void)ctx.SaveDatabase();
        if (written) {
            TellLater(ctx, changed + "in the new note \"" + title + "\".");
            return true;
        }
    }
    // No note could be made (the database cannot be written): the text goes
    // to a page of its own, which recovering the database lists.
    const std::string bytes = EncodeUtf16File(PrepareNoteHtmlForSave(html, db.BinFolderUrl(), std::nullopt));
    const int64_t now = db.Clock().Now();
    for (int i = 0; i < 1000; ++i) {
        const std::string path = db.NoteFilePath(now + i);
        if (db.FindNoteById(now + i) || !db.FileSystem().CreateNewFile(path, bytes))
            continue;
        TellLater(ctx, changed + "in the file\n" + path + "\n\nRecover Note Database lists it as a note.");
        return false;
    }
    TellLater(ctx, changed + "nowhere: it could not be written. It is copied here:\n\n" + text);
    return false;
}

bool PageChangedOutside(CAppContext& ctx, const std::string& path)
{
    const std::optional<FileStamp> known = ctx.fileSystem.KnownStamp(path);
    FileStamp now;
    FileInfo info;
    // A page never seen, or gone, or no file any more, is not someone else's
    // version of the note: the save writes it again or says why it cannot.
    // A page whose times alone were touched (a synchronising tool) still
    // holds what this window wrote: not a change.
    return known && ctx.fileSystem.Stat(path, now) && !(now == *known) && ctx.fileSystem.Inspect(path, info) &&
           info.kind == FileKind::File && !ctx.fileSystem.ContentAsKnown(path);
}

bool KeepTypedTextAsNewNote(CAppContext& ctx, const CNoteRecord& original, const std::string& html,
                            const std::string& text)
{
    const bool kept = KeepAsNewNote(ctx, CNoteOrigin(original), html, text);
    // Not inside a script call's wait: the notes listed would change under
    // the one being asked.
    if (ctx.mainFrame)
        CHtmlEngine::CallWhenNoScriptRuns(ctx.mainFrame, [&ctx] {
            if (ctx.noteTab)
                ctx.noteTab->ReloadKeepingNote();
        });
    return kept;
}
