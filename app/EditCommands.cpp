/*
 * Registers the Edit and Format commands, each as an action and an enabled test, and provides the
 * helpers that find the pane they act on. CommandPane needs a focused editor and a current pane
 * with a loaded document and an engine. ChangeablePane narrows that to a note whose m_editable is
 * 1 while the store is writable. Each action looks its pane up again when it runs instead of
 * relying on the enabled test. It then gives the focus back to the editor.
 */
#include "app/EditCommands.h"

#include <cstdio>
#include <wx/clipbrd.h>
#include <wx/colordlg.h>

#include "app/AppCommands.h"
#include "app/AppContext.h"
#include "app/CommandIds.h"
#include "app/MainFrame.h"
#include "notes/HTMLListBox.h"
#include "notes/HTMLNoteView.h"
#include "notes/NotePane.h"
#include "platform/wx/HtmlEngine.h"
#include "tools/ToolbarSearch.h"

CNotePane* CommandPane(CAppContext& ctx)
{
    // With no focused document window no pane is targeted, even when the list has a current one.
    if (!ctx.noteList || !ctx.focusedDocWindow)
        return nullptr;
    CNotePane* pane = ctx.noteList->m_currentPane;
    if (!pane || !pane->m_entry || !pane->HasDocument() || !pane->Engine())
        return nullptr;
    return pane;
}

CNotePane* ChangeablePane(CAppContext& ctx)
{
    CNotePane* pane = CommandPane(ctx);
    const CNoteRecord* note = pane ? pane->Record() : nullptr;
    // Only an m_editable of exactly 1 counts as unlocked; any other value leaves the note
    // unchangeable.
    return note && note->m_editable == 1 && !ctx.ReadOnly() ? pane : nullptr;
}

void FocusDocument(CAppContext& ctx)
{
    if (ctx.focusedDocWindow)
        ctx.focusedDocWindow->Focus();
}

bool ClipboardHasText()
{
    // The locker opens the clipboard for this scope and closes it on exit. When opening fails, the
    // clipboard is reported as holding no text.
    wxClipboardLocker lock;
    if (!lock)
        return false;
    return wxTheClipboard->IsSupported(wxDF_UNICODETEXT);
}

namespace {

bool Expanded(const CNotePane* pane)
{
    const CNoteRecord* note = pane ? pane->Record() : nullptr;
    // A missing pane or record counts as not expanded. Only an m_collapsed of exactly 1 counts as
    // collapsed.
    return note && note->m_collapsed != 1;
}

std::string HexColour(const wxColour& colour)
{
    char hex[8];
    // Each channel becomes two lowercase hex digits: red 255, green 128, blue 0 gives "#ff8000",
    // seven characters plus the terminator in the 8-byte buffer.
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
    // A default-constructed wxColour is not IsOk(), which is how callers tell that the dialog was
    // cancelled.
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
        wxClipboardLocker lock;
        if (!lock)
            return;
        if (!wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
            return;
        wxTextDataObject data;
        if (!wxTheClipboard->GetData(data))
            return;
        text = data.GetText();
        // Replacing the data with a text-only object drops any richer formats the clipboard held.
        // Flush asks that it stay on the clipboard after the program ends.
        wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Flush();
    }
    // Inserted as text by the engine itself, so that it is one step of its history.
    pane->Engine()->ExecCommand("insertText", std::string(text.utf8_str()));
}

} // namespace

void RegisterEditCommands(CAppCommands& commands, CAppContext& ctx)
{
    // Copy and Select All use readable, so they also work on a locked note. Paste additionally
    // needs text on the clipboard.
    auto changeable = [&ctx] { return ChangeablePane(ctx) != nullptr; };
    auto pasteable = [&ctx] { return ChangeablePane(ctx) != nullptr && ClipboardHasText(); };
    auto readable = [&ctx] { return Expanded(CommandPane(ctx)); };

    // An engine command on the current note when the note may change.
    auto engineCommand = [&commands, &ctx, changeable](int id, const char* name) {
        commands.Register(
            id,
            [&ctx, name] {
                // The pane is checked again here, because the state that enabled the menu item may
                // have changed by the time the command runs.
                if (CNotePane* pane = ChangeablePane(ctx))
                    pane->Engine()->RunCommand(name);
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

    commands.Register(
        ID_CUT,
        [&ctx] {
            if (CNotePane* pane = ChangeablePane(ctx))
                pane->Engine()->Cut();
            FocusDocument(ctx);
        },
        changeable);
    commands.Register(
        ID_COPY,
        [&ctx] {
            // CommandPane rather than ChangeablePane, because copying leaves the note unchanged.
            if (CNotePane* pane = CommandPane(ctx))
                pane->Engine()->Copy();
            FocusDocument(ctx);
        },
        readable);
    commands.Register(
        ID_PASTE,
        [&ctx] {
            if (CNotePane* pane = ChangeablePane(ctx))
                pane->Engine()->Paste();
            FocusDocument(ctx);
        },
        pasteable);
    commands.Register(
        ID_PASTE_PLAIN,
        [&ctx] {
            PastePlainText(ctx);
            FocusDocument(ctx);
        },
        pasteable);
    commands.Register(
        ID_SELECT_ALL,
        [&ctx] {
            if (CNotePane* pane = CommandPane(ctx))
                pane->Engine()->ExecCommand("selectAll");
            FocusDocument(ctx);
        },
        readable);
    commands.Register(
        ID_FONT_COLOR,
        [&ctx] {
            // The pane is looked up only after the modal dialog closes, since the dialog's event
            // loop may change the current note. The dialog starts at black for text and white for
            // background.
            const wxColour colour = ChooseColour(ctx, *wxBLACK);
            if (colour.IsOk())
                if (CNotePane* pane = ChangeablePane(ctx))
                    pane->Engine()->RunCommand("foreColor", HexColour(colour));
            FocusDocument(ctx);
        },
        changeable);
    commands.Register(
        ID_BACKGROUND_COLOR,
        [&ctx] {
            const wxColour colour = ChooseColour(ctx, *wxWHITE);
            if (colour.IsOk())
                if (CNotePane* pane = ChangeablePane(ctx))
                    pane->SetBackground({colour.Red(), colour.Green(), colour.Blue()});
            FocusDocument(ctx);
        },
        changeable);
}
