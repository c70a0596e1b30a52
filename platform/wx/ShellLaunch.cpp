/*
 * Hands URLs to xdg-open and text files to the desktop's plain-text program. OpenWithDesktop
 * starts xdg-open asynchronously with its output discarded and its stderr piped into a
 * non-blocking channel. A heap COpener collects that stderr through an I/O watch and is freed when
 * the child-exit watch fires. That watch reaps the process, drains what is left and, on a failed
 * exit, calls `failed` with the last line xdg-open wrote or GLib's account of the exit status.
 * EditWithDesktop launches synchronously and reports through its error string.
 */
#include "platform/wx/ShellLaunch.h"

#include <gio/gio.h>
#include <glib.h>
#include <unistd.h>

#include <memory>

#include "notes/NoteLinks.h"
#include "platform/wx/WxUserMessages.h"

namespace {

// One xdg-open on its way: what it says on stderr is kept (its last 4 KB)
// to tell why, should it end in failure.
struct COpener {
    // May be empty; a failure then goes unreported.
    LaunchFailure failed;
    std::string errors;
    GIOChannel* channel = nullptr;
    guint watch = 0;
};

constexpr size_t kKeptErrors = 4096;

void ReadErrors(COpener& opener)
{
    char buffer[1024];
    gsize n = 0;
    // Stops on EOF or when the non-blocking read has nothing more; 4000 kept plus 1024 read gives
    // 5024, and the oldest 928 bytes are dropped.
    while (g_io_channel_read_chars(opener.channel, buffer, sizeof buffer, &n, nullptr) == G_IO_STATUS_NORMAL && n > 0) {
        opener.errors.append(buffer, n);
        if (opener.errors.size() > kKeptErrors)
            opener.errors.erase(0, opener.errors.size() - kKeptErrors);
    }
}

gboolean OnErrors(GIOChannel*, GIOCondition condition, gpointer data)
{
    auto* opener = static_cast<COpener*>(data);
    ReadErrors(*opener);
    // On hangup the source ends itself, so `watch` is zeroed to keep OnOpenerEnded from removing
    // it a second time.
    if (condition & (G_IO_HUP | G_IO_ERR)) {
        opener->watch = 0;
        return FALSE;
    }
    return TRUE;
}

// The last line the opener wrote, without its name in front.
std::string LastLine(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    // "xdg-open: a\nxdg-open: b\n" trims to "...b" and then yields "b".
    text = text.substr(text.find_last_of('\n') == std::string::npos ? 0 : text.find_last_of('\n') + 1);
    constexpr const char* kName = "xdg-open: ";
    if (text.rfind(kName, 0) == 0)
        text = text.substr(std::char_traits<char>::length(kName));
    return text;
}

void OnOpenerEnded(GPid pid, gint status, gpointer data)
{
    std::unique_ptr<COpener> opener(static_cast<COpener*>(data));
    g_spawn_close_pid(pid);
    ReadErrors(*opener);
    // Removed before the delete, so no OnErrors call can reach the freed opener.
    if (opener->watch)
        g_source_remove(opener->watch);
    g_io_channel_unref(opener->channel);
    GError* error = nullptr;
    if (g_spawn_check_wait_status(status, &error))
        return;
    const std::string said = LastLine(opener->errors);
    // GLib's description of the exit status is used only when xdg-open wrote nothing.
    std::string reason = said.empty() ? std::string(error->message) : said;
    g_error_free(error);
    if (opener->failed)
        opener->failed(reason);
}

} // namespace

bool OpenWithDesktop(const std::string& url, LaunchFailure failed)
{
    if (!IsOpenableUrl(url)) {
        if (failed)
            failed("Quillnote does not hand such links to other programs.");
        return false;
    }
    gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(url.c_str()), nullptr};
    GPid pid = 0;
    gint errorFd = -1;
    GError* error = nullptr;
    // DO_NOT_REAP_CHILD is needed for g_child_watch_add to collect the exit status.
    const auto flags = static_cast<GSpawnFlags>(G_SPAWN_SEARCH_PATH | G_SPAWN_DO_NOT_REAP_CHILD |
                                                G_SPAWN_STDOUT_TO_DEV_NULL);
    if (!g_spawn_async_with_pipes(nullptr, argv, nullptr, flags, nullptr, nullptr, &pid, nullptr, nullptr, &errorFd,
                                  &error)) {
        const std::string reason = std::string("xdg-open could not be started (") + error->message +
                                   "); it comes with the package xdg-utils.";
        g_error_free(error);
        if (failed)
            failed(reason);
        return false;
    }
    auto* opener = new COpener;
    opener->failed = std::move(failed);
    opener->channel = g_io_channel_unix_new(errorFd);
    g_io_channel_set_close_on_unref(opener->channel, TRUE);
    g_io_channel_set_encoding(opener->channel, nullptr, nullptr);
    g_io_channel_set_flags(opener->channel, G_IO_FLAG_NONBLOCK, nullptr);
    opener->watch = g_io_add_watch(opener->channel, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP | G_IO_ERR),
                                   OnErrors, opener);
    // `true` means only that xdg-open started; a later failure still reaches `failed`.
    g_child_watch_add(pid, OnOpenerEnded, opener);
    return true;
}

LaunchFailure TellOpenFailure(const std::string& what)
{
    // `what` is captured by value, so the callback outlives the caller's string.
    return [what](const std::string& reason) {
        CWxUserMessages().ShowMessage("Unable to open " + what + "\n\n" + reason, "Error", MsgButtons::Ok,
                                      MsgIcon::Error);
    };
}

bool EditWithDesktop(const std::string& path, std::string& error)
{
    GAppInfo* app = g_app_info_get_default_for_type("text/plain", FALSE);
    if (!app) {
        error = "No program is set to open plain text (text/plain) on this desktop.";
        return false;
    }
    GFile* file = g_file_new_for_path(path.c_str());
    GList* files = g_list_append(nullptr, file);
    GError* launchError = nullptr;
    const gboolean ok = g_app_info_launch(app, files, nullptr, &launchError);
    if (!ok)
        error = std::string(g_app_info_get_name(app)) + " could not be started: " +
                (launchError ? launchError->message : "no reason given");
    if (launchError)
        g_error_free(launchError);
    // Frees only the list cells; the file's reference is dropped on the next line.
    g_list_free(files);
    g_object_unref(file);
    g_object_unref(app);
    return ok;
}
