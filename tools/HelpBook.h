#pragma once
#include <string>

class wxButton;
class wxWindow;

// The program's help book (resources/help, a wxHtmlHelpController book with
// contents, index and search), shown in one help window for the whole run.
// Escape closes the help window.

// Opens the topic the book maps `context` to (see tools/HelpMap.h); the
// contents when the number has no topic. False when the book is missing.
bool ShowHelp(int context);
// Opens the book at its contents page.
bool ShowHelpContents();
// A dialog's "&Help" button, numbered `id`, that opens topic `context`; F1
// anywhere in the dialog opens it too.
wxButton* NewHelpButton(wxWindow* dialog, int id, int context);
// Where the book is: the folder "help" beside the program or where it is
// installed, unless a test has named another.
std::string HelpBookFolder();
void SetHelpBookFolder(const std::string& folder);
// The page the help window shows (its file name), empty when none is open.
std::string ShownHelpPage();
// The title of that page as the help window read it; empty when none is open.
std::string ShownHelpTitle();
// The help window, when one is open.
wxWindow* HelpWindow();
// Closes the help window and forgets the book (tests, the program's end).
void CloseHelp();
// Shown over a dialog, the help window runs an event loop of its own (so that
// it takes input while the dialog holds the rest), and the dialog can only
// return once that loop has ended. Ends that loop and leaves the window open.
void EndHelpGrab();
