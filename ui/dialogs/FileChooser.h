#pragma once
#include <string>
#include <vector>
#include <wx/string.h>

class CAppContext;
class wxWindow;

// What a file-open dialog asks for.
struct CFileChoice {
    wxString caption;
    wxString filter;        // "Text|*.txt|All Files (*.*)|*.*"
    bool multiple = false;  // more than one file may be chosen
};

// The existing files the user chooses, as absolute paths in the order the
// dialog gives them; empty when cancelled. A test answers in place of the
// dialog through the context's `chooseFiles`.
std::vector<std::string> ChooseFiles(CAppContext& ctx, wxWindow* parent, const CFileChoice& choice);
