#pragma once

class CAppCommands;
class CAppContext;

// The Insert commands (hyperlink, attachment, link, table, picture, date and
// time), each for an unlocked current note and giving the keyboard focus
// back to it, and Find over the current note.
void RegisterInsertCommands(CAppCommands& commands, CAppContext& ctx);
