// The WebKitGTK side of the HTML engine: native settings and the place of
// wxWidgets' WebKit extension.
#include <dlfcn.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>
#include <unistd.h>
#include <webkit2/webkit2.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>
#include <wx/defs.h>
#include <wx/webview.h>

#include "platform/wx/HtmlEngine.h"

namespace {

// wxWidgets makes the message handler reachable by its name through a
// script whose value, the handler object, cannot be read back, and logs a
// warning for that at every new view. Nothing failed: only that message is
// dropped, every other one passes on.
class CHandlerNoticeFilter : public wxLogInterposer {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override
    {
        if (level == wxLOG_Warning && msg == "Error running JavaScript: Unsupported result type")
            return;
        wxLogInterposer::DoLogRecord(level, msg, info);
    }
};

} // namespace

void DisablePageScripts(wxWebView* view)
{
    auto* native = static_cast<WebKitWebView*>(view->GetNativeBackend());
    if (!native)
        return;
    WebKitSettings* settings = webkit_web_view_get_settings(native);
    webkit_settings_set_enable_javascript_markup(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    // Without a GPU render node (Xvfb, remote X, many virtual machines) the
    // accelerated mode hands its frames over in shared memory, and WebKitGTK
    // 2.50 redraws part of the view from such a frame by filling the part's
    // mirror image, top for bottom: what a closed menu or dialog uncovers
    // keeps showing the pane behind the view until the page changes. Drawn
    // without the compositor, any part is redrawn where it is.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
}

void PrepareHtmlEngineEnvironment()
{
    new CHandlerNoticeFilter; // becomes the log target, owned by wxWidgets from here on
    // wxWidgets looks for its extension under <prefix>/lib/wx/3.2/web-extensions;
    // Debian keeps it beside the library in the multiarch folder.
    const wxString version = wxString::Format("%d.%d", wxMAJOR_VERSION, wxMINOR_VERSION);
    if (wxFileName::DirExists("/usr/lib/wx/" + version + "/web-extensions"))
        return;
    Dl_info info{};
    // Any function of wx's webview library tells where that library lies.
    if (!dladdr(reinterpret_cast<void*>(&wxWebView::IsBackendAvailable), &info) || !info.dli_fname)
        return;
    wxString libFolder = wxFileName(wxString::FromUTF8(info.dli_fname)).GetPath();
    wxString extensions = libFolder + "/wx/" + version + "/web-extensions";
    if (!wxFileName::DirExists(extensions))
        return;
    wxString cache;
    if (!wxGetEnv("XDG_CACHE_HOME", &cache) || cache.empty())
        cache = wxGetHomeDir() + "/.cache";
    wxString prefix = cache + "/quillnote/wxprefix";
    wxString linkFolder = prefix + "/lib/wx/" + version;
    wxString link = linkFolder + "/web-extensions";
    if (!wxFileName::Mkdir(linkFolder, 0700, wxPATH_MKDIR_FULL))
        return;
    char target[4096];
    ssize_t n = readlink(link.utf8_str(), target, sizeof target - 1);
    if (n < 0 || wxString::FromUTF8(target, n) != extensions) {
        unlink(link.utf8_str());
        if (symlink(extensions.utf8_str(), link.utf8_str()) != 0)
            return;
    }
    wxSetEnv("WXPREFIX", prefix);
}

void FocusNativeView(wxWebView* view)
{
    // wx gives the focus to the widget around the web view, which passes no
    // keys on: the engine's own widget must have it.
    if (auto* native = static_cast<GtkWidget*>(view->GetNativeBackend()))
        gtk_widget_grab_focus(native);
}

bool NativeViewHasFocus(wxWebView* view)
{
    auto* native = static_cast<GtkWidget*>(view->GetNativeBackend());
    return native && gtk_widget_has_focus(native);
}

namespace {

// The wx key code of a GDK key value: letters upper case, digits and the
// keys the program looks at; 0 for the rest.
int WxKeyCode(guint keyval)
{
    const guint32 ch = gdk_keyval_to_unicode(gdk_keyval_to_upper(keyval));
    if ((ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9'))
        return static_cast<int>(ch);
    switch (keyval) {
    case GDK_KEY_Tab:
    case GDK_KEY_ISO_Left_Tab:
    case GDK_KEY_KP_Tab: return WXK_TAB;
    case GDK_KEY_F1: return WXK_F1;
    case GDK_KEY_F6: return WXK_F6;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: return WXK_RETURN;
    case GDK_KEY_Escape: return WXK_ESCAPE;
    default: return 0;
    }
}

int WxModifiers(guint state)
{
    int modifiers = wxMOD_NONE;
    if (state & GDK_CONTROL_MASK)
        modifiers |= wxMOD_CONTROL;
    if (state & GDK_SHIFT_MASK)
        modifiers |= wxMOD_SHIFT;
    if (state & GDK_MOD1_MASK)
        modifiers |= wxMOD_ALT;
    return modifiers;
}

using KeyWatcher = std::function<bool(int key, int modifiers, bool down)>;

gboolean OnNativeKey(GtkWidget*, GdkEventKey* event, gpointer data)
{
    const int key = WxKeyCode(event->keyval);
    if (!key)
        return FALSE;
    const bool down = event->type == GDK_KEY_PRESS;
    return (*static_cast<KeyWatcher*>(data))(key, WxModifiers(event->state), down) ? TRUE : FALSE;
}

} // namespace

void WatchNativeKeys(wxWebView* view, std::function<bool(int key, int modifiers, bool down)> onKey)
{
    auto* native = static_cast<GtkWidget*>(view->GetNativeBackend());
    if (!native)
        return;
    // Connected handlers of these signals run before the engine's own.
    auto* callback = new KeyWatcher(std::move(onKey));
    g_signal_connect_data(native, "key-press-event", G_CALLBACK(OnNativeKey), callback,
                          [](gpointer data, GClosure*) { delete static_cast<KeyWatcher*>(data); }, GConnectFlags(0));
    g_signal_connect(native, "key-release-event", G_CALLBACK(OnNativeKey), callback);
}

namespace {

using MenuWatcher = std::function<bool(int x, int y)>;

gboolean OnContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent* event, WebKitHitTestResult* hit, gpointer data)
{
    if (webkit_hit_test_result_context_is_link(hit) || webkit_hit_test_result_context_is_image(hit) ||
        webkit_hit_test_result_context_is_media(hit))
        return FALSE;
    gdouble x = 0, y = 0;
    if (event)
        gdk_event_get_coords(event, &x, &y);
    return (*static_cast<MenuWatcher*>(data))(static_cast<int>(x), static_cast<int>(y)) ? TRUE : FALSE;
}

} // namespace

void WatchContextMenu(wxWebView* view, std::function<bool(int x, int y)> onMenu)
{
    auto* native = static_cast<WebKitWebView*>(view->GetNativeBackend());
    if (!native)
        return;
    auto* callback = new MenuWatcher(std::move(onMenu));
    g_signal_connect_data(native, "context-menu", G_CALLBACK(OnContextMenu), callback,
                          [](gpointer data, GClosure*) { delete static_cast<MenuWatcher*>(data); }, GConnectFlags(0));
}

void WatchNativeFocus(wxWebView* view, std::function<void()> onFocus)
{
    auto* native = static_cast<GtkWidget*>(view->GetNativeBackend());
    if (!native)
        return;
    // The engine's widget takes the focus on a click without wx hearing of it.
    auto* callback = new std::function<void()>(std::move(onFocus));
    g_signal_connect_data(
        native, "focus-in-event",
        G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
            (*static_cast<std::function<void()>*>(data))();
            return FALSE;
        }),
        callback, [](gpointer data, GClosure*) { delete static_cast<std::function<void()>*>(data); },
        GConnectFlags(0));
    // A click in the view counts as well: the focus-in reaches the widget
    // only while its window is the active one, and may come late.
    g_signal_connect(native, "button-press-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer data) -> gboolean {
                         (*static_cast<std::function<void()>*>(data))();
                         return FALSE;
                     }),
                     callback);
}

namespace {

using DropWatcher = std::function<void(const std::vector<std::string>& paths, int x, int y)>;

struct CDropWatch {
    DropWatcher onDrop;
    int x = 0, y = 0;        // where the files were let go
    bool awaitingData = false;
};

bool HasTarget(GdkDragContext* context, const char* name)
{
    const GdkAtom wanted = gdk_atom_intern_static_string(name);
    for (GList* t = gdk_drag_context_list_targets(context); t; t = t->next)
        if (GDK_POINTER_TO_ATOM(t->data) == wanted)
            return true;
    return false;
}

// Files dragged in (from a file manager, the desktop): a list of addresses
// with no page content beside it. A link or a picture dragged out of a
// browser or out of a note offers its HTML too, and stays the engine's.
bool OffersFiles(GdkDragContext* context)
{
    return HasTarget(context, "text/uri-list") &&
           !HasTarget(context, "text/html") && !HasTarget(context, "text/x-moz-url") &&
           !HasTarget(context, "_NETSCAPE_URL");
}

gboolean OnDragMotion(GtkWidget*, GdkDragContext* context, gint, gint, guint time, gpointer)
{
    if (!OffersFiles(context))
        return FALSE;
    gdk_drag_status(context, GDK_ACTION_COPY, time);
    return TRUE;
}

void OnDragLeave(GtkWidget* widget, GdkDragContext* context, guint, gpointer)
{
    // The engine never heard of this drag.
    if (OffersFiles(context))
        g_signal_stop_emission_by_name(widget, "drag-leave");
}

gboolean OnDragDrop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data)
{
    if (!OffersFiles(context))
        return FALSE;
    auto* watch = static_cast<CDropWatch*>(data);
    watch->x = x;
    watch->y = y;
    watch->awaitingData = true;
    gtk_drag_get_data(widget, context, gdk_atom_intern_static_string("text/uri-list"), time);
    return TRUE;
}

void OnDragDataReceived(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint,
                        guint time, gpointer data)
{
    auto* watch = static_cast<CDropWatch*>(data);
    if (!watch->awaitingData || !OffersFiles(context))
        return;
    watch->awaitingData = false;
    g_signal_stop_emission_by_name(widget, "drag-data-received");
    std::vector<std::string> paths;
    if (gchar** uris = gtk_selection_data_get_uris(selection)) {
        for (gchar** uri = uris; *uri; ++uri) {
            // Only local files: a remote address names nothing to copy or link.
            if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
                paths.emplace_back(path);
                g_free(path);
            }
        }
        g_strfreev(uris);
    }
    gtk_drag_finish(context, !paths.empty(), FALSE, time);
    if (!paths.empty())
        watch->onDrop(paths, watch->x, watch->y);
}

} // namespace

void WatchFileDrops(wxWebView* view, std::function<void(const std::vector<std::string>& paths, int x, int y)> onDrop)
{
    auto* native = static_cast<GtkWidget*>(view->GetNativeBackend());
    if (!native)
        return;
    // Connected handlers run before the engine's own, which would take the
    // files as a page to open or a picture to show.
    auto* watch = new CDropWatch{std::move(onDrop)};
    g_signal_connect_data(native, "drag-motion", G_CALLBACK(OnDragMotion), watch,
                          [](gpointer data, GClosure*) { delete static_cast<CDropWatch*>(data); }, GConnectFlags(0));
    g_signal_connect(native, "drag-leave", G_CALLBACK(OnDragLeave), watch);
    g_signal_connect(native, "drag-drop", G_CALLBACK(OnDragDrop), watch);
    g_signal_connect(native, "drag-data-received", G_CALLBACK(OnDragDataReceived), watch);
}

namespace {

// Everything a document may load that is not on this machine (web pages,
// pictures, style sheets, fonts, frames, media) is blocked: opening a note
// tells no one that it was read. Local files, data: and blob: stay.
constexpr const char* kLocalOnlyRules = R"JSON([
{"trigger":{"url-filter":".*"},"action":{"type":"block"}},
{"trigger":{"url-filter":"^file:"},"action":{"type":"ignore-previous-rules"}},
{"trigger":{"url-filter":"^data:"},"action":{"type":"ignore-previous-rules"}},
{"trigger":{"url-filter":"^blob:"},"action":{"type":"ignore-previous-rules"}},
{"trigger":{"url-filter":"^about:"},"action":{"type":"ignore-previous-rules"}}
])JSON";

// The same, with pictures from the web let through: a note shown once with
// its pictures, at the user's word.
constexpr const char* kPicturesAlsoRules = R"JSON([
{"trigger":{"url-filter":".*"},"action":{"type":"block"}},
{"trigger":{"url-filter":"^file:"},"action":{"type":"ignore-previous-rules"}},
{"trigger":{"url-filter":"^data:"},"action":{"type":"ignore-previous-rules"}},
{"trigger":{"url-filter":"^blob:"},"action":{"type":"ignore-previous-rules"}},
{"trigger":{"url-filter":"^about:"},"action":{"type":"ignore-previous-rules"}},
{"trigger":{"url-filter":"^https?:","resource-type":["image"]},"action":{"type":"ignore-previous-rules"}}
])JSON";

// One compiled rule list, made once for the process when first asked for;
// views that ask meanwhile wait for it.
struct CCompiledFilter {
    const char* name;
    const char* rules;
    std::string id;                        // the name with a hash of the rules: changed rules are compiled anew
    WebKitUserContentFilter* filter = nullptr;
    bool compiling = false;
    bool done = false;
    std::vector<std::pair<WebKitWebView*, std::function<void(WebKitUserContentFilter*)>>> waiting;
};

// The rule lists and the store WebKit compiles them into (a folder of the
// user's cache), shared by every view.
struct CContentFilters {
    WebKitUserContentFilterStore* store = nullptr; // made when first needed
    CCompiledFilter localOnly{"quillnote-local-only", kLocalOnlyRules, {}, nullptr, false, false, {}};
    CCompiledFilter picturesAlso{"quillnote-local-and-pictures", kPicturesAlsoRules, {}, nullptr, false, false, {}};
};

CContentFilters& ContentFilters()
{
    static CContentFilters filters; // process-wide: a rule list is compiled once for all the views of the process
    return filters;
}

CCompiledFilter& LocalOnly()
{
    return ContentFilters().localOnly;
}

CCompiledFilter& PicturesAlso()
{
    return ContentFilters().picturesAlso;
}

WebKitUserContentFilterStore* FilterStore();

void OnFilterCompiled(GObject* source, GAsyncResult* result, gpointer data);

// A list compiled by an earlier start is read back (a fraction of the
// compilation's time); one never compiled, or compiled from other rules, is
// compiled now.
void OnFilterLoaded(GObject* source, GAsyncResult* result, gpointer data)
{
    auto& state = *static_cast<CCompiledFilter*>(data);
    GError* error = nullptr;
    state.filter = webkit_user_content_filter_store_load_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
    if (error)
        g_error_free(error);
    if (!state.filter) {
        GBytes* rules = g_bytes_new_static(state.rules, std::strlen(state.rules));
        webkit_user_content_filter_store_save(WEBKIT_USER_CONTENT_FILTER_STORE(source), state.id.c_str(), rules, nullptr,
                                              OnFilterCompiled, &state);
        g_bytes_unref(rules);
        return;
    }
    OnFilterCompiled(nullptr, nullptr, data);
}

void OnFilterCompiled(GObject* source, GAsyncResult* result, gpointer data)
{
    auto& state = *static_cast<CCompiledFilter*>(data);
    GError* error = nullptr;
    if (source) // compiled now; else read back, and state.filter set already
        state.filter =
            webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(source), result, &error);
    if (!state.filter) {
        std::fprintf(stderr, "quillnote: the content filter %s could not be made: %s\n", state.name,
                     error ? error->message : "no reason given");
        if (error)
            g_error_free(error);
    }
    state.compiling = false;
    state.done = true;
    auto waiting = std::move(state.waiting);
    state.waiting.clear();
    for (auto& [view, ready] : waiting) {
        ready(state.filter);
        g_object_unref(view);
    }
}

// Calls `ready` with the compiled filter (none when it could not be made).
void WithFilter(CCompiledFilter& state, WebKitWebView* view, std::function<void(WebKitUserContentFilter*)> ready)
{
    if (state.done) {
        ready(state.filter);
        return;
    }
    state.waiting.emplace_back(WEBKIT_WEB_VIEW(g_object_ref(view)), std::move(ready));
    if (state.compiling)
        return;
    state.compiling = true;
    uint64_t hash = 1469598103934665603ull; // FNV-1a of the rules
    for (const char* c = state.rules; *c; ++c)
        hash = (hash ^ static_cast<unsigned char>(*c)) * 1099511628211ull;
    state.id = std::string(state.name) + "-" + std::to_string(hash);
    webkit_user_content_filter_store_load(FilterStore(), state.id.c_str(), nullptr, OnFilterLoaded, &state);
}

std::string FilterStoreFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    std::string folder = cache && *cache ? std::string(cache) : std::string(g_get_home_dir()) + "/.cache";
    folder += "/quillnote/content-filters";
    if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
        folder = std::string(g_get_tmp_dir()) + "/quillnote-content-filters-" + std::to_string(getuid());
    return folder;
}

WebKitUserContentFilterStore* FilterStore()
{
    CContentFilters& filters = ContentFilters();
    if (!filters.store)
        filters.store = webkit_user_content_filter_store_new(FilterStoreFolder().c_str());
    return filters.store;
}

} // namespace

void KeepToLocalFiles(wxWebView* view, std::function<void()> ready)
{
    auto* native = static_cast<WebKitWebView*>(view->GetNativeBackend());
    if (!native) {
        ready();
        return;
    }
    WithFilter(LocalOnly(), native, [native, ready = std::move(ready)](WebKitUserContentFilter* filter) {
        if (filter)
            webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(native), filter);
        else
            std::fprintf(stderr, "quillnote: notes may load pictures and pages from the network\n");
        ready();
    });
}

void LetPicturesThrough(wxWebView* view, bool through, std::function<void(bool done)> ready)
{
    auto* native = static_cast<WebKitWebView*>(view->GetNativeBackend());
    if (!native) {
        ready(false);
        return;
    }
    // Both lists are made before either is swapped: the view is never without one.
    WithFilter(LocalOnly(), native, [native, through, ready = std::move(ready)](WebKitUserContentFilter* local) {
        WithFilter(PicturesAlso(), native, [native, through, local, ready](WebKitUserContentFilter* pictures) {
            if (!local || !pictures) {
                ready(false);
                return;
            }
            WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(native);
            webkit_user_content_manager_remove_all_filters(manager);
            webkit_user_content_manager_add_filter(manager, through ? pictures : local);
            ready(true);
        });
    });
}
