/*
 * Shows a directory dialog for choosing an existing folder, or hands the choice to the context's
 * test hook when one is set.
 */
#include "ui/dialogs/FolderChooser.h"

#include <wx/dirdlg.h>
#include <wx/filename.h>

#include "ui/base/AppContext.h"

std::optional<std::string> BrowseForFolder(CAppContext& ctx, const std::string& start, wxWindow* owner)
{
    if (ctx.chooseFolder)
        return ctx.chooseFolder(start);
    wxString folder = start.empty() ? wxString() : wxString(start.c_str(), *wxConvFileName);
    // An empty start, or one that no longer exists, opens on the working directory instead.
    if (folder.empty() || !wxFileName::DirExists(folder))
        folder = wxFileName::GetCwd();
    wxDirDialog dialog(owner, wxEmptyString, folder, wxDD_DEFAULT_STYLE | wxDD_DIR_MUST_EXIST);
    if (dialog.ShowModal() != wxID_OK || dialog.GetPath().empty())
        return std::nullopt;
    return std::string(dialog.GetPath().fn_str()); // as the file system spells it
}
