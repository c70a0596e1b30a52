#pragma once
#include <string>
#include <vector>

#include "notes/FileInserter.h"

class CAppContext;
class CNotePane;
struct CNoteRecord;

// Putting things into the note on screen at its caret, and saying why when
// it cannot take them.

// The note an insert command is for: the one on screen, unlocked and shown
// open, its page loaded or not (an insertion before it is ready says so).
bool CanInsert(CAppContext& ctx);

// Says why `what` did not go into `note` (of `pane`), the note the command was for.
void TellNotInserted(CAppContext& ctx, const std::string& what, CNotePane* pane, const CNoteRecord* note);

// The pane to insert into now: the one the command started on (`pane`,
// showing `note`), still on screen, loaded and unlocked; none, after
// saying why, when it is not (a dialog runs the event loop meanwhile).
CNotePane* StillChangeable(CAppContext& ctx, CNotePane* pane, const CNoteRecord* note, const std::string& what);

// The pane an insert command starts on; none, after saying why, when the
// note on screen cannot take `what` now.
CNotePane* InsertTarget(CAppContext& ctx, const std::string& what);

// Puts `html` at the caret of `pane`, the note's editor holding the focus;
// says so when the editor does not take it.
void InsertAtCaret(CAppContext& ctx, CNotePane& pane, const std::string& html, const std::string& what);

// The inserter of files into `note`, with its bin folder and thumbnails.
CFileInserter FileInserterFor(CAppContext& ctx, const CNoteRecord& note);

// Inserts each file at the caret of `pane`, the current and changeable one,
// copied into the note's bin folder (`copy`) or linked where it lies, each
// followed by a blank; stops when a question about a copy leaves another
// note current.
void InsertFilesAtCaret(CAppContext& ctx, CNotePane& pane, const std::vector<std::string>& paths, bool copy);
