/*
 * Chooses the note pane that commands act on, narrowing step by step: the pane on screen, then one
 * that has a loaded document and script engine, then one whose note is editable while the store is
 * writable. Also gives focus to the document, checks the clipboard for text, and reports a note's
 * refused command in the status bar.
 */
#include "ui/views/CommandTarget.h"

#include <wx/clipbrd.h>
#include <wx/frame.h>

#include "platform/wx/HtmlEngine.h"
#include "store/NoteDatabase.h"
#include "ui/base/AppContext.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/HTMLNoteView.h"
#include "ui/views/NotePane.h"

CNotePane* ShownNotePane(CAppContext& ctx)
{
    // Without a note list there is no pane.
    CHTMLListBox* list = ctx.noteList;
    if (!list)
        return nullptr;
    // The pane last edited, while it is on screen; else the selected note's.
    if (CNotePane* current = list->m_currentPane; current && current->m_entry)
        return current;
    if (NoteListEntry* selected = list->FindEntry(list->SelectedUrl()); selected && selected->pane)
        return selected->pane;
    // Last fallback: the first visible entry, which may have no pane.
    NoteListEntry* first = list->FirstVisibleEntry();
    return first ? first->pane : nullptr;
}

CNotePane* CommandPane(CAppContext& ctx)
{
    CNotePane* pane = ShownNotePane(ctx);
    if (!pane || !pane->m_entry || !pane->HasDocument() || !pane->Engine())
        return nullptr;
    return pane;
}

CNotePane* ChangeablePane(CAppContext& ctx)
{
    CNotePane* pane = CommandPane(ctx);
    const CNoteRecord* note = pane ? pane->Record() : nullptr;
    // Only an m_editable of exactly 1 counts as changeable.
    return note && note->m_editable == 1 && !ctx.ReadOnly() ? pane : nullptr;
}

void FocusDocument(CAppContext& ctx)
{
    if (CNotePane* pane = CommandPane(ctx); pane && pane->m_view)
        pane->m_view->Focus();
    else if (ctx.focusedDocWindow)
        ctx.focusedDocWindow->Focus();
}

bool ClipboardHasText()
{
    wxClipboardLocker lock;
    // When the clipboard cannot be opened, it counts as having no text.
    if (!lock)
        return false;
    return wxTheClipboard->IsSupported(wxDF_UNICODETEXT);
}

void TellNotDone(CAppContext& ctx, const std::string& text)
{
    // The message goes to field 0 and is dropped when there is no frame or status bar.
    if (ctx.mainFrame && ctx.mainFrame->GetStatusBar())
        ctx.mainFrame->SetStatusText(wxString::FromUTF8(text), 0);
}

void RunNoteCommand(CAppContext& ctx, CHtmlEngine& engine, const std::string& name, const std::string& value)
{
    if (!engine.RunCommand(name, value))
        TellNotDone(ctx, "The note did not carry out the command (" + name + ")");
}
