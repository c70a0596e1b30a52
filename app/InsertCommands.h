#pragma once

#include <string>
#include <vector>

class CAppCommands;
class CAppContext;
class CNotePane;

// The Insert commands (hyperlink, attachment, link, table, picture, date and
// time), each for an unlocked current note and giving the keyboard focus
// back to it, and Find over the current note.
void RegisterInsertCommands(CAppCommands& commands, CAppContext& ctx);

// Inserts each file at the caret of `pane`, the current and changeable one,
// copied into the note's bin folder (`copy`) or linked where it lies, each
// followed by a blank; stops when a question about a copy leaves another
// note current.
void InsertFilesAtCaret(CAppContext& ctx, CNotePane& pane, const std::vector<std::string>& paths, bool copy);
