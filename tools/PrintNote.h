#pragma once
#include <string>

class CAppContext;

// Print, Print Preview and Page Setup of the note on screen, wherever the
// keyboard focus is.
// The note is printed as last saved, read from its file, with its title as
// a heading in front of the body; the heading goes into the copy that is
// printed, never into the note file.

// Print (the print dialog) or Print Preview of the note on screen. Nothing
// happens without one; a note file that cannot be read gives "Unable to open note".
void PrintNote(CAppContext& ctx, bool preview);
// Whether Print and Print Preview can run now.
bool CanPrintNote(CAppContext& ctx);
// The page setup dialog; its choices are used by both.
void PageSetup(CAppContext& ctx);

// What the last print or preview was given (the page with its heading).
const std::string& LastPrintedPage();
// Test hook: prints go to this PDF file instead of through the dialog (empty:
// the dialog again). LastPrintResult then tells when the file is written.
void SetPrintToFile(const std::string& pdfPath);
enum class PrintResult { None, Pending, Done, Failed };
PrintResult LastPrintResult();
