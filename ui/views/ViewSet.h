#pragma once
#include <functional>
#include <string>

class CAppContext;

// What is done to all the main window's views at once.

// Takes every note off the screen (a changed one is saved first, unless
// `saveChanges` is false): the views hold pointers into the store, which is
// about to change under them.
void ReleaseNoteViews(CAppContext& ctx, bool saveChanges = true);
// Colours the sidebar, calendar, tabs and title bar from the store's colour scheme.
void ApplyColourScheme(CAppContext& ctx);
// Loads the store at `folder` afresh and rebuilds the views on it; nothing
// of the store shown before stays on screen. `afterLoad` runs once the store
// is read, before the views are rebuilt; `saveChanges` as for ReleaseNoteViews.
void ReloadStore(CAppContext& ctx, const std::string& folder, const std::function<void()>& afterLoad = {},
                 bool saveChanges = true);
