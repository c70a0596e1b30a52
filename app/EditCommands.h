#pragma once

class CAppCommands;
class CAppContext;
class CNotePane;

// The Edit and Format commands: each acts on the current note's editor and
// gives the keyboard focus back to it.
void RegisterEditCommands(CAppCommands& commands, CAppContext& ctx);

// The pane the editing commands act on: the current one of the note list,
// with its document loaded, while a note editor has had the focus.
CNotePane* CommandPane(CAppContext& ctx);
// CommandPane when its note may be changed (unlocked, and the store writable).
CNotePane* ChangeablePane(CAppContext& ctx);
// Gives the keyboard focus back to the editor commands act on.
void FocusDocument(CAppContext& ctx);
// The clipboard holds text.
bool ClipboardHasText();
