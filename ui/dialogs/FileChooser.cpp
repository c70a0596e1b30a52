/*
 * Asks for files to open: through the context's chooseFiles when one is set, otherwise with a
 * wxFileDialog limited to existing files. The result is a list of paths, empty when cancelled.
 */
#include "ui/dialogs/FileChooser.h"

#include <wx/filedlg.h>

#include "ui/base/AppContext.h"

std::vector<std::string> ChooseFiles(CAppContext& ctx, wxWindow* parent, const CFileChoice& choice)
{
    // A set chooseFiles replaces the dialog, and its answer is returned as it is.
    if (ctx.chooseFiles)
        return ctx.chooseFiles(choice);
    long style = wxFD_OPEN | wxFD_FILE_MUST_EXIST;
    if (choice.multiple)
        style |= wxFD_MULTIPLE;
    wxFileDialog dialog(parent, choice.caption, wxEmptyString, wxEmptyString, choice.filter, style);
    if (dialog.ShowModal() != wxID_OK)
        return {};
    wxArrayString paths;
    if (choice.multiple)
        dialog.GetPaths(paths);
    else
        paths.Add(dialog.GetPath());
    std::vector<std::string> chosen;
    // Empty paths are dropped.
    for (const wxString& path : paths)
        if (!path.empty())
            chosen.emplace_back(path.fn_str()); // the name as the file system spells it
    return chosen;
}
