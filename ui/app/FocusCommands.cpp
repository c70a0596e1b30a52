#include "ui/app/FocusCommands.h"

#include <wx/textctrl.h>
#include <wx/window.h>

#include "ui/base/AppCommands.h"
#include "ui/base/AppContext.h"
#include "ui/base/CommandIds.h"
#include "ui/views/CommandTarget.h"
#include "ui/views/NotePane.h"
#include "ui/views/NoteTab.h"
#include "platform/wx/HtmlEngine.h"
#include "store/NoteRecord.h"
#include "ui/views/NoteTitle.h"
#include "ui/views/ODrawLBox.h"

namespace {

enum Part { Sidebar, Tabs, Title, Note, kParts };

bool Holds(wxWindow* window, wxWindow* focus)
{
    return window && focus && (focus == window || window->IsDescendant(focus));
}

// The part that has the keyboard now; kParts when none of them has it.
int PartWithFocus(CAppContext& ctx)
{
    CNotePane* pane = ShownNotePane(ctx);
    if (pane && pane->Engine() && pane->Engine()->HasFocus())
        return Note;
    wxWindow* focus = wxWindow::FindFocus();
    if (pane && Holds(pane->m_titleBar, focus))
        return Title;
    if (focus && focus == ctx.noteTab)
        return Tabs;
    if (Holds(ctx.sidebar, focus))
        return Sidebar;
    return kParts;
}

// Gives the keyboard to `part`; false when it is not there to take it.
bool FocusPart(CAppContext& ctx, int part)
{
    CNotePane* pane = ShownNotePane(ctx);
    switch (part) {
    case Sidebar:
        if (!ctx.sidebar || !ctx.sidebar->IsShownOnScreen())
            return false;
        ctx.sidebar->SetFocus();
        return true;
    case Tabs:
        if (!ctx.noteTab)
            return false;
        ctx.noteTab->SetFocus();
        return true;
    case Title:
        if (!pane || !pane->m_titleBar)
            return false;
        pane->m_titleBar->TitleEdit()->SetFocus();
        return true;
    case Note: {
        // A collapsed note shows no text to type in.
        const CNoteRecord* note = pane ? pane->Record() : nullptr;
        if (!CommandPane(ctx) || !note || note->m_collapsed == 1)
            return false;
        FocusDocument(ctx);
        return true;
    }
    default:
        return false;
    }
}

void MoveFocus(CAppContext& ctx, bool backwards)
{
    const int from = PartWithFocus(ctx);
    // From elsewhere (the toolbar, the calendar) the first part or the last.
    int part = from == kParts ? (backwards ? kParts : -1) : from;
    for (int tries = 0; tries < kParts; ++tries) {
        part = (part + (backwards ? kParts - 1 : 1)) % kParts;
        if (FocusPart(ctx, part))
            return;
    }
}

} // namespace

void RegisterFocusCommands(CAppCommands& commands, CAppContext& ctx)
{
    commands.Register(ID_NEXT_PANE, [&ctx] { MoveFocus(ctx, false); });
    commands.Register(ID_PREV_PANE, [&ctx] { MoveFocus(ctx, true); });
    commands.Register(ID_FOCUS_NOTE, [&ctx] { FocusDocument(ctx); });
}
