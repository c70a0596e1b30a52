#include "platform/wx/ShellLaunch.h"

#include <gio/gio.h>
#include <wx/utils.h>

#include "notes/NoteLinks.h"

bool OpenWithDesktop(const std::string& url)
{
    if (!IsOpenableUrl(url))
        return false;
    wxString arg = wxString::FromUTF8(url);
    const wchar_t* argv[] = {L"xdg-open", arg.wc_str(), nullptr};
    return wxExecute(argv, wxEXEC_ASYNC | wxEXEC_HIDE_CONSOLE) > 0;
}

bool EditWithDesktop(const std::string& path)
{
    GAppInfo* app = g_app_info_get_default_for_type("text/plain", FALSE);
    if (!app)
        return false;
    GFile* file = g_file_new_for_path(path.c_str());
    GList* files = g_list_append(nullptr, file);
    gboolean ok = g_app_info_launch(app, files, nullptr, nullptr);
    g_list_free(files);
    g_object_unref(file);
    g_object_unref(app);
    return ok;
}
