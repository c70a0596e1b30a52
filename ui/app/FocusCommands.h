#pragma once

class CAppCommands;
class CAppContext;

// F6 and Shift+F6: the keyboard goes to the next (previous) part of the
// window, in the order sidebar, tabs, the shown note's title, the note.
void RegisterFocusCommands(CAppCommands& commands, CAppContext& ctx);
