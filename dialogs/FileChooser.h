#pragma once
#include <functional>
#include <string>
#include <vector>
#include <wx/string.h>

class wxWindow;

// What a file-open dialog asks for.
struct CFileChoice {
    wxString caption;
    wxString filter;        // "Text|*.txt|All Files (*.*)|*.*"
    bool multiple = false;  // more than one file may be chosen
};

// The existing files the user chooses, as absolute paths in the order the
// dialog gives them; empty when cancelled.
std::vector<std::string> ChooseFiles(wxWindow* parent, const CFileChoice& choice);

// Answers every later ChooseFiles in place of the dialog, so that a test can
// choose files; an empty function brings the dialog back. UI thread only.
using FileChooserFunction = std::function<std::vector<std::string>(const CFileChoice&)>;
void SetFileChooser(FileChooserFunction chooser);
