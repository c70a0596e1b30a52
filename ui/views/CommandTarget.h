#pragma once
#include <string>

class CAppContext;
class CHtmlEngine;
class CNotePane;

// The pane of the note on screen, however far its page has loaded; none
// when no note is shown. Commands on "the note" act on it wherever the
// keyboard focus is (the sidebar, the tabs, the toolbar).
CNotePane* ShownNotePane(CAppContext& ctx);
// The pane the editing commands act on: the note on screen, with its page loaded.
CNotePane* CommandPane(CAppContext& ctx);
// CommandPane when its note may be changed (unlocked, and the store writable).
CNotePane* ChangeablePane(CAppContext& ctx);
// Gives the keyboard focus to the editor commands act on.
void FocusDocument(CAppContext& ctx);
// The engine's command `name` on the note's editor, as the user asked for
// it; when the note did not carry it out (it does not apply there, or the
// page could not be asked), the status bar says so.
void RunNoteCommand(CAppContext& ctx, CHtmlEngine& engine, const std::string& name, const std::string& value = {});
// What the note did not do, in the status bar's first pane (until a menu's
// help replaces it).
void TellNotDone(CAppContext& ctx, const std::string& text);
// The clipboard holds text.
bool ClipboardHasText();
