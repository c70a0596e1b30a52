/*
 * Registers the Edit and Format commands, each as a handler with a predicate that enables it.
 * Formatting runs as named engine commands on the note that may change. The note's clipboard
 * commands share handlers with the Edit menu. The Edit menu's entries act on a focused text box of
 * the main window when there is one, and on the note otherwise. Colours come from a colour dialog.
 * Every handler holds `ctx` by reference, so it must outlive the registered commands.
 */
#include "ui/app/EditCommands.h"

#include <cstdio>
#include <functional>
#include <wx/clipbrd.h>
#include <wx/colordlg.h>
#include <wx/textentry.h>
#include <wx/frame.h>
#include <wx/toplevel.h>

#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "ui/views/CommandTarget.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/HTMLNoteView.h"
#include "ui/views/NotePane.h"
#include "platform/wx/HtmlEngine.h"
#include "ui/views/ToolbarSearch.h"

namespace {

// The text box of the main window that has the keyboard focus (a note's
// title, the search box, the font name), when one has it.
wxTextEntry* FocusedTextEntry(const CAppContext& ctx)
{
    // Focus in another top-level window, such as a dialog, counts as none. A focused window that
    // is not a text entry, such as the note's engine, gives null, which sends the Edit commands to
    // the note.
    wxWindow* focus = wxWindow::FindFocus();
    if (!focus || !ctx.mainFrame || wxGetTopLevelParent(focus) != ctx.mainFrame)
        return nullptr;
    return dynamic_cast<wxTextEntry*>(focus);
}

// Only an m_collapsed of 1 counts as collapsed; no pane or no record gives false.
bool Expanded(const CNotePane* pane)
{
    const CNoteRecord* note = pane ? pane->Record() : nullptr;
    return note && note->m_collapsed != 1;
}

// For example, red 255, green 128 and blue 0 give "#ff8000"; its seven characters and the
// terminator fill the buffer.
std::string HexColour(const wxColour& colour)
{
    char hex[8];
    std::snprintf(hex, sizeof hex, "#%02x%02x%02x", colour.Red(), colour.Green(), colour.Blue());
    return hex;
}

// The colour the user picks, starting from `initial`; invalid when cancelled.
wxColour ChooseColour(CAppContext& ctx, const wxColour& initial)
{
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(initial);
    wxColourDialog dialog(ctx.mainFrame, &data);
    // A cancelled dialog gives a default wxColour, whose IsOk is false; callers test for that.
    if (dialog.ShowModal() != wxID_OK)
        return wxColour();
    return dialog.GetColourData().GetColour();
}

// Puts the clipboard's text back on it as text alone and pastes that.
void PastePlainText(CAppContext& ctx)
{
    CNotePane* pane = ChangeablePane(ctx);
    if (!pane)
        return;
    wxString text;
    {
        // The lock lives only in this block, so the clipboard is closed again before the engine
        // pastes; each failure returns without a message.
        wxClipboardLocker lock;
        if (!lock)
            return;
        if (!wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
            return;
        wxTextDataObject data;
        if (!wxTheClipboard->GetData(data))
            return;
        text = data.GetText();
        // The clipboard's contents become the bare text, and Flush keeps them after the program
        // ends.
        wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Flush();
    }
    // Inserted as text by the engine itself, so that it is one step of its history.
    if (!pane->Engine()->ExecCommand("insertText", std::string(text.utf8_str())))
        TellNotDone(ctx, "The text could not be pasted into the note");
}

} // namespace

void RegisterEditCommands(CAppCommands& commands, CAppContext& ctx)
{
    // `readable` needs only an expanded note from CommandPane, not a changeable one; `pasteable`
    // adds clipboard text to `changeable`.
    auto changeable = [&ctx] { return ChangeablePane(ctx) != nullptr; };
    auto pasteable = [&ctx] { return ChangeablePane(ctx) != nullptr && ClipboardHasText(); };
    auto readable = [&ctx] { return Expanded(CommandPane(ctx)); };

    // An engine command on the current note when the note may change.
    auto engineCommand = [&commands, &ctx, changeable](int id, const char* name) {
        // The pane is looked up again when the command runs; the focus goes back to the document
        // even when there is no pane.
        commands.Register(
            id,
            [&ctx, name] {
                if (CNotePane* pane = ChangeablePane(ctx))
                    RunNoteCommand(ctx, *pane->Engine(), name);
                FocusDocument(ctx);
            },
            changeable);
    };
    engineCommand(ID_FORMAT_BOLD, "bold");
    engineCommand(ID_FORMAT_ITALIC, "italic");
    engineCommand(ID_FORMAT_UNDERLINE, "underline");
    engineCommand(ID_ALIGN_LEFT, "justifyLeft");
    engineCommand(ID_ALIGN_CENTER, "justifyCenter");
    engineCommand(ID_ALIGN_RIGHT, "justifyRight");
    engineCommand(ID_INDENT, "indent");
    engineCommand(ID_OUTDENT, "outdent");
    engineCommand(ID_BULLET_LIST, "insertUnorderedList");
    engineCommand(ID_NUMBERED_LIST, "insertOrderedList");
    engineCommand(ID_CLEAR_FORMAT, "removeFormat");
    engineCommand(ID_INSERT_LINE, "insertHorizontalRule");

    // The note's own clipboard commands; its context menu has them too.
    auto onNote = [&ctx](void (*run)(CAppContext&, CNotePane&), CNotePane* (*target)(CAppContext&)) {
        // `target` picks which pane a command may act on: ChangeablePane for commands that alter
        // the note, CommandPane for copying and selecting.
        return [&ctx, run, target] {
            if (CNotePane* pane = target(ctx))
                run(ctx, *pane);
            FocusDocument(ctx);
        };
    };
    const auto cut = onNote([](CAppContext&, CNotePane& pane) { pane.Engine()->Cut(); }, ChangeablePane);
    const auto copy = onNote([](CAppContext&, CNotePane& pane) { pane.Engine()->Copy(); }, CommandPane);
    const auto paste = onNote([](CAppContext&, CNotePane& pane) { pane.Engine()->Paste(); }, ChangeablePane);
    const auto pastePlain = onNote([](CAppContext& c, CNotePane&) { PastePlainText(c); }, ChangeablePane);
    const auto selectAll = onNote(
        [](CAppContext& c, CNotePane& pane) {
            if (!pane.Engine()->ExecCommand("selectAll"))
                TellNotDone(c, "The note's text could not be selected");
        },
        CommandPane);
    const auto copyAll = onNote(
        [](CAppContext& c, CNotePane& pane) {
            // Copy All stops at the first step that fails and tells the user; the script's comma
            // expression yields 1 as its value.
            CHtmlEngine* engine = pane.Engine();
            if (!engine->ExecCommand("selectAll")) {
                TellNotDone(c, "The note's text could not be selected to copy it");
                return;
            }
            engine->Copy();
            // Left selected, the whole text would be replaced by the next key.
            if (!engine->RunScript("getSelection().removeAllRanges(), 1"))
                TellNotDone(c, "The note's text was copied and is still selected");
        },
        CommandPane);
    // The context menu's ids run the same handlers as the Edit menu's, with the note's predicates.
    commands.Register(ID_NOTE_MENU_CUT, cut, changeable);
    commands.Register(ID_NOTE_MENU_COPY, copy, readable);
    commands.Register(ID_NOTE_MENU_PASTE, paste, pasteable);
    commands.Register(ID_NOTE_MENU_PASTE_PLAIN, pastePlain, pasteable);
    commands.Register(ID_NOTE_MENU_COPY_ALL, copyAll, readable);

    // The Edit menu's: in a text box of the window (a title, the search box)
    // they act on its text; elsewhere on the note on screen.
    struct CTextCommand {
        int id;
        std::function<void()> onNote;
        std::function<bool()> noteEnabled;
        void (*onText)(wxTextEntry&);
        bool (*textEnabled)(const wxTextEntry&);
    };
    // In a text box, Paste as Plain Text is plain Paste, and Select All is enabled once the box
    // holds any text.
    const CTextCommand textCommands[] = {
        {ID_CUT, cut, changeable, [](wxTextEntry& t) { t.Cut(); }, [](const wxTextEntry& t) { return t.CanCut(); }},
        {ID_COPY, copy, readable, [](wxTextEntry& t) { t.Copy(); }, [](const wxTextEntry& t) { return t.CanCopy(); }},
        {ID_PASTE, paste, pasteable, [](wxTextEntry& t) { t.Paste(); },
         [](const wxTextEntry& t) { return t.CanPaste(); }},
        {ID_PASTE_PLAIN, pastePlain, pasteable, [](wxTextEntry& t) { t.Paste(); },
         [](const wxTextEntry& t) { return t.CanPaste(); }},
        {ID_SELECT_ALL, selectAll, readable, [](wxTextEntry& t) { t.SelectAll(); },
         [](const wxTextEntry& t) { return !t.IsEmpty(); }},
        // The editor keeps its own history of typing, deleting, pasting and formatting.
        {ID_UNDO, onNote([](CAppContext&, CNotePane& pane) { pane.Engine()->Undo(); }, ChangeablePane), changeable,
         [](wxTextEntry& t) { t.Undo(); }, [](const wxTextEntry& t) { return t.CanUndo(); }},
        {ID_REDO, onNote([](CAppContext&, CNotePane& pane) { pane.Engine()->Redo(); }, ChangeablePane), changeable,
         [](wxTextEntry& t) { t.Redo(); }, [](const wxTextEntry& t) { return t.CanRedo(); }},
    };
    // Each entry is captured by copy: the array ends when this function returns, long before the
    // commands run.
    for (const CTextCommand& c : textCommands)
        commands.Register(
            c.id,
            [&ctx, c] {
                if (wxTextEntry* text = FocusedTextEntry(ctx))
                    c.onText(*text);
                else
                    c.onNote();
            },
            [&ctx, c] {
                // The enabled test makes the same choice as the handler, so a focused text box
                // decides both.
                const wxTextEntry* text = FocusedTextEntry(ctx);
                return text ? c.textEnabled(*text) : c.noteEnabled();
            });

    commands.Register(
        ID_FONT_COLOR,
        [&ctx] {
            // The dialog starts from black whatever the selection's colour is; the choice reaches
            // the engine as "#rrggbb".
            const wxColour colour = ChooseColour(ctx, *wxBLACK);
            if (colour.IsOk())
                if (CNotePane* pane = ChangeablePane(ctx))
                    RunNoteCommand(ctx, *pane->Engine(), "foreColor", HexColour(colour));
            FocusDocument(ctx);
        },
        changeable);
    commands.Register(
        ID_BACKGROUND_COLOR,
        [&ctx] {
            // The background starts from white and is set on the pane itself, not through an
            // engine command.
            const wxColour colour = ChooseColour(ctx, *wxWHITE);
            if (colour.IsOk())
                if (CNotePane* pane = ChangeablePane(ctx))
                    pane->SetBackground({colour.Red(), colour.Green(), colour.Blue()});
            FocusDocument(ctx);
        },
        changeable);
}
