/*
 * Release, recolour and rebuild the main window's views, all reached through one shared
 * CAppContext. ReloadStore sets the order: it releases the note views (saving or discarding
 * edits), clears search, loads the store, runs the caller's hook, recolours, refreshes calendar
 * days, rebuilds the tabs and lays out the view.
 */
#include "ui/views/ViewSet.h"

#include "platform/wx/HtmlEngine.h"
#include "platform/wx/WxColour.h"
#include "store/NoteDatabase.h"
#include "ui/base/AppContext.h"
#include "ui/views/Cal.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/NotePane.h"
#include "ui/views/NoteTab.h"
#include "ui/views/ODrawLBox.h"
#include "ui/views/QuillnoteView.h"
#include "ui/views/SideBarHeader.h"

void ReleaseNoteViews(CAppContext& ctx, bool saveChanges)
{
    if (ctx.noteList) {
        // Clearing the dirty flag stops ClearAll from saving those panes; a pane whose url the
        // list Holds keeps its flag.
        if (!saveChanges) {
            // Taking a pane off the screen saves what changed in it.
            for (NoteListEntry* entry : ctx.noteList->VisibleEntries())
                if (entry->pane && entry->pane->Engine() && !ctx.noteList->Holds(entry->url))
                    entry->pane->Engine()->ClearDirty();
        } else if (ctx.noteList->m_currentPane) {
            // When saving, only the current pane is saved here, before the list is cleared.
            ctx.noteList->m_currentPane->Save(false);
        }
        // These pointers are reset before ClearAll so none is left pointing at a cleared pane.
        ctx.noteList->m_currentPane = nullptr;
        ctx.noteList->m_dragFrame = nullptr;
        ctx.noteList->ClearAll();
    }
    if (ctx.sidebar)
        ctx.sidebar->ClearNotes();
    // The context's own pointers refer to views just cleared, so they are reset as well.
    ctx.selectedTitleBar = nullptr;
    ctx.menuTitleBar = nullptr;
    ctx.focusedDocWindow = nullptr;
}

void ApplyColourScheme(CAppContext& ctx)
{
    const CSettings& s = ctx.database.Settings();
    if (ctx.calendar) {
        // The header shows white text on the title colour, and highlighted days show
        // title-coloured text on white.
        const wxColour title = ColourFromSetting(s.ColorCalendarTitleBackground());
        ctx.calendar->SetHeaderColours(*wxWHITE, title);
        ctx.calendar->SetHighlightColours(title, *wxWHITE);
        ctx.calendar->SetBackgroundColour(ColourFromSetting(s.ColorCalendarBackground()));
        ctx.calendar->Refresh();
    }
    if (ctx.sidebar) {
        ctx.sidebar->SetBackgroundColour(ColourFromSetting(s.ColorListBoxBackground()));
        ctx.sidebar->Refresh();
    }
    if (ctx.sideBarHeader)
        ctx.sideBarHeader->Refresh();
    if (ctx.noteList) {
        ctx.noteList->RecolourCurrentTitleBar();
        ctx.noteList->Refresh();
    }
    if (ctx.noteTab)
        ctx.noteTab->Refresh();
    if (ctx.view)
        ctx.view->Refresh();
}

void ReloadStore(CAppContext& ctx, const std::string& folder, const std::function<void()>& afterLoad,
                 bool saveChanges)
{
    ReleaseNoteViews(ctx, saveChanges);
    // Search state from the old store is dropped before the new one loads.
    ctx.search = {};
    ctx.LoadStore(folder);
    if (afterLoad)
        afterLoad();
    // Nothing of the store shown before stays: its colours and its reminders' days go too.
    ApplyColourScheme(ctx);
    // Day states are refreshed only when the calendar is a CCal.
    if (auto* calendar = dynamic_cast<CCal*>(ctx.calendar))
        calendar->RefreshDayStates();
    if (!ctx.noteTab)
        return;
    ctx.noteTab->Rebuild();
    // A remembered tab the store no longer has shows "All Notes" rather than
    // an empty list.
    if (ctx.noteTab->SelectedIndex() < 0) {
        ctx.database.Tabs().SetCurrent(CNoteTab::kAllNotes);
        // Rebuilt again so the tab bar shows the reset selection.
        ctx.noteTab->Rebuild();
    }
    if (ctx.view) {
        // The layout is redone at the current client size so the views fit the new content.
        const wxSize size = ctx.view->GetClientSize();
        ctx.view->DoLayout(size.x, size.y);
        ctx.view->Refresh();
    }
}
