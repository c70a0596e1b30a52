// The session manager of GNOME and its kin, over D-Bus: the program
// registers as a client and answers QueryEndSession and EndSession.
#include "platform/wx/SessionClient.h"

#include <gio/gio.h>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kManager = "org.gnome.SessionManager";
constexpr const char* kManagerPath = "/org/gnome/SessionManager";
constexpr const char* kClientInterface = "org.gnome.SessionManager.ClientPrivate";

// Only a bus that is there already: asking for one would start a bus daemon
// of its own on a desktop that has none.
bool SessionBusExists()
{
    const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (address && *address)
        return true;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return runtime && *runtime && ::access((std::string(runtime) + "/bus").c_str(), F_OK) == 0;
}

} // namespace

struct CSessionClient::CState {
    std::function<void()> onEnd;
    GDBusConnection* bus = nullptr;
    GCancellable* cancellable = nullptr;
    std::string clientPath;
    guint subscription = 0;
    bool ended = false;

    void Respond()
    {
        g_dbus_connection_call_sync(bus, kManager, clientPath.c_str(), kClientInterface, "EndSessionResponse",
                                    g_variant_new("(bs)", TRUE, ""), nullptr, G_DBUS_CALL_FLAGS_NONE, 2000,
                                    nullptr, nullptr);
        g_dbus_connection_flush_sync(bus, nullptr, nullptr);
    }

    void OnSignal(const char* name)
    {
        const std::string signal = name;
        if (signal == "QueryEndSession") {
            // Nothing to ask the user: the notes are saved as they are typed.
            Respond();
        } else if (signal == "EndSession" || signal == "Stop") {
            if (ended)
                return;
            ended = true;
            if (onEnd)
                onEnd();
            if (signal == "EndSession")
                Respond();
        }
    }

    void OnRegistered(GVariant* result)
    {
        const char* path = nullptr;
        g_variant_get(result, "(&o)", &path);
        clientPath = path;
        subscription = g_dbus_connection_signal_subscribe(
            bus, kManager, kClientInterface, nullptr, clientPath.c_str(), nullptr, G_DBUS_SIGNAL_FLAGS_NONE,
            [](GDBusConnection*, const char*, const char*, const char*, const char* name, GVariant*, gpointer self) {
                static_cast<CState*>(self)->OnSignal(name);
            },
            this, nullptr);
    }
};

CSessionClient::CSessionClient(std::function<void()> onEnd) : m_state(std::make_unique<CState>())
{
    m_state->onEnd = std::move(onEnd);
    if (!SessionBusExists())
        return;
    m_state->bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (!m_state->bus)
        return;
    m_state->cancellable = g_cancellable_new();
    // Asked without waiting, so that a start never hangs on the bus.
    const char* startupId = std::getenv("DESKTOP_AUTOSTART_ID");
    g_dbus_connection_call(
        m_state->bus, kManager, kManagerPath, kManager, "RegisterClient",
        g_variant_new("(ss)", "quillnote", startupId ? startupId : ""), G_VARIANT_TYPE("(o)"),
        G_DBUS_CALL_FLAGS_NO_AUTO_START, 5000, m_state->cancellable,
        [](GObject* source, GAsyncResult* result, gpointer self) {
            GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
            if (!reply)
                return; // no session manager, or this one was dropped: nothing to do
            static_cast<CState*>(self)->OnRegistered(reply);
            g_variant_unref(reply);
        },
        m_state.get());
    // The variable is for this process only, not for what it starts.
    ::unsetenv("DESKTOP_AUTOSTART_ID");
}

CSessionClient::~CSessionClient()
{
    if (!m_state->bus)
        return;
    g_cancellable_cancel(m_state->cancellable);
    if (m_state->subscription)
        g_dbus_connection_signal_unsubscribe(m_state->bus, m_state->subscription);
    if (!m_state->clientPath.empty() && !m_state->ended)
        g_dbus_connection_call_sync(m_state->bus, kManager, kManagerPath, kManager, "UnregisterClient",
                                    g_variant_new("(o)", m_state->clientPath.c_str()), nullptr,
                                    G_DBUS_CALL_FLAGS_NONE, 1000, nullptr, nullptr);
    g_object_unref(m_state->cancellable);
    g_object_unref(m_state->bus);
}
