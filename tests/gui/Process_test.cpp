// The program as a process: a second start raises the first and ends; the
// signals and the session's end close it as Exit does.
#include <gio/gio.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <wx/uiaction.h>

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "tests/gui/GuiTestUtil.h"

namespace {

// Starts the first copy on `store` and waits until its window is up.
pid_t StartFirst(const std::string& store, const std::string& log)
{
    WriteBytes(log, "");
    pid_t first = StartProgram(store, log);
    EXPECT_GT(first, 0);
    EXPECT_TRUE(first > 0 && (WaitForEvent(log, "ready", 30000) || WaitForEvent(log, "loaded", 1)));
    return first;
}

TEST(Process, SecondStartRaisesTheFirstAndEnds)
{
    CTempDir work;
    const std::string store = work / "store";
    const std::string firstLog = work / "first.log";
    const std::string secondLog = work / "second.log";
    pid_t first = StartFirst(store, firstLog);
    ASSERT_FALSE(HasFailure());

    pid_t second = StartProgram(store, secondLog);
    int status = -1;
    ASSERT_TRUE(PumpUntil([&] { return waitpid(second, &status, WNOHANG) == second; }, 20000));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(WaitForEvent(firstLog, "raised", 10000));
    EXPECT_EQ(ReadBytes(secondLog), "") << "the second copy opened no window";

    kill(first, SIGTERM);
    waitpid(first, &status, 0);
}

// A second start for other notes raised the first window, which still
// showed its own notes, and said nothing about it.
TEST(Process, SecondStartForOtherNotesSaysWhichAreOpen)
{
    CTempDir work;
    const std::string storeA = work / "a";
    const std::string storeB = work / "b";
    const std::string firstLog = work / "first.log";
    pid_t first = StartFirst(storeA, firstLog);
    ASSERT_FALSE(HasFailure());

    pid_t second = StartProgram(storeB, work / "second.log", work / "second.err");
    int status = -1;
    ASSERT_TRUE(WaitForExit(second, status, 20000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the notes asked for were not opened";
    const std::string err = ReadBytes(work / "second.err");
    EXPECT_NE(err.find("already running with the notes in " + storeA), std::string::npos) << err;
    EXPECT_TRUE(WaitForEvent(firstLog, "told other store " + storeB, 10000));

    // Closes even with its message on screen.
    kill(first, SIGTERM);
    EXPECT_TRUE(WaitForExit(first, status, 20000));
    KillIfRunning(first);
}

// A store with one note, and the program on it in a window at a known place;
// the test types `words` into the note with real key presses.
class CTypedNote {
public:
    explicit CTypedNote(const std::string& words)
    {
        ::mkdir(m_store.c_str(), 0700);
        // No tip of the day over the note: the keys go to the note.
        WriteBytes(m_store + "/Quillnote.ini", EncodeUtf16File("[startup]\r\npos_x=40\r\npos_y=30\r\nwidth=1000\r\n"
                                                               "height=700\r\nsidebar_width=250\r\n"
                                                               "[options]\r\nshow_tip_of_day=0\r\n"));
        const std::string cli = std::string(QN_BINARY_DIR) + "/cli/quillnote-cli";
        EXPECT_EQ(std::system((cli + " --store '" + m_store + "' new --title Last >/dev/null").c_str()), 0);
        WriteBytes(m_log, "");
        pid = StartProgram(m_store, m_log);
        m_loaded = pid > 0 && WaitForEvent(m_log, "loaded", 30000);
        if (!m_loaded)
            return;
        wxUIActionSimulator input;
        input.MouseMove(40 + 250 + 300, 30 + 350);
        PumpFor(200);
        input.MouseClick();
        PumpFor(500);
        input.Text(words.c_str());
        PumpFor(800); // well under the five seconds of the autosave
    }
    ~CTypedNote() { KillIfRunning(pid); }
    bool Loaded() const { return m_loaded; }
    // The text of every note page of the store.
    std::string Pages() const
    {
        std::string pages;
        std::vector<std::string> names;
        CPosixFileSystem fs;
        if (!fs.ListFolder(m_store + "/html", names))
            return pages;
        for (const std::string& name : names)
            if (name.size() > 4 && name.substr(name.size() - 4) == ".htm")
                pages += DecodeUtf16File(ReadBytes(m_store + "/html/" + name));
        return pages;
    }

    pid_t pid = -1;

private:
    CTempDir m_work;
    std::string m_store = m_work / "store";
    std::string m_log = m_work / "events.log";
    bool m_loaded = false;
};

// A logout or kill -TERM ended the program on the spot: the last seconds of
// typing, the placement and the current note were lost.
TEST(Process, SigtermClosesAsExitDoes)
{
    CTypedNote note("last words");
    ASSERT_TRUE(note.Loaded());
    kill(note.pid, SIGTERM);
    int status = -1;
    ASSERT_TRUE(WaitForExit(note.pid, status, 20000));
    note.pid = -1;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal, not by its own close";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(note.Pages().find("last words"), std::string::npos) << note.Pages();
}

// A session manager on a bus of the test's own: the program registers with
// it, and the end of the session is announced the way the desktop does it.
class CFakeSessionManager {
public:
    CFakeSessionManager()
    {
        m_address = "unix:path=" + (m_dir / "bus");
        m_daemon = fork();
        if (m_daemon == 0) {
            execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--nopidfile",
                   ("--address=" + m_address).c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        PumpUntil([this] { return ::access((m_dir / "bus").c_str(), F_OK) == 0; }, 10000);
        m_bus = g_dbus_connection_new_for_address_sync(
            m_address.c_str(),
            GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                 G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
            nullptr, nullptr, nullptr);
        if (!m_bus)
            return;
        static const char* kXml =
            "<node><interface name='org.gnome.SessionManager'>"
            "<method name='RegisterClient'><arg type='s' direction='in'/><arg type='s' direction='in'/>"
            "<arg type='o' direction='out'/></method>"
            "<method name='UnregisterClient'><arg type='o' direction='in'/></method></interface>"
            "<interface name='org.gnome.SessionManager.ClientPrivate'>"
            "<method name='EndSessionResponse'><arg type='b' direction='in'/><arg type='s' direction='in'/>"
            "</method></interface></node>";
        m_info = g_dbus_node_info_new_for_xml(kXml, nullptr);
        static const GDBusInterfaceVTable vtable = {
            [](GDBusConnection*, const char* sender, const char*, const char*, const char* method, GVariant*,
               GDBusMethodInvocation* call, gpointer self) {
                auto* manager = static_cast<CFakeSessionManager*>(self);
                const std::string name = method;
                if (name == "RegisterClient") {
                    manager->m_client = sender;
                    g_dbus_method_invocation_return_value(call, g_variant_new("(o)", kClientPath));
                    return;
                }
                if (name == "EndSessionResponse" && manager->onResponse)
                    manager->onResponse();
                g_dbus_method_invocation_return_value(call, nullptr);
            },
            nullptr, nullptr, {}};
        g_dbus_connection_register_object(m_bus, "/org/gnome/SessionManager", m_info->interfaces[0], &vtable, this,
                                          nullptr, nullptr);
        g_dbus_connection_register_object(m_bus, kClientPath, m_info->interfaces[1], &vtable, this, nullptr,
                                          nullptr);
        GVariant* owned = g_dbus_connection_call_sync(
            m_bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "RequestName",
            g_variant_new("(su)", "org.gnome.SessionManager", 0u), nullptr, G_DBUS_CALL_FLAGS_NONE, 5000, nullptr,
            nullptr);
        if (owned) {
            guint32 reply = 0;
            g_variant_get(owned, "(u)", &reply);
            m_named = reply == 1; // DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER
            g_variant_unref(owned);
        }
    }
    ~CFakeSessionManager()
    {
        if (m_bus)
            g_object_unref(m_bus);
        if (m_info)
            g_dbus_node_info_unref(m_info);
        if (m_daemon > 0) {
            kill(m_daemon, SIGTERM);
            waitpid(m_daemon, nullptr, 0);
        }
    }
    // On its bus, with the session manager's name.
    bool Ready() const { return m_bus != nullptr && m_named; }
    const std::string& Address() const { return m_address; }
    bool Registered() const { return !m_client.empty(); }
    void EndSession()
    {
        g_dbus_connection_emit_signal(m_bus, m_client.c_str(), kClientPath, "org.gnome.SessionManager.ClientPrivate",
                                      "EndSession", g_variant_new("(u)", 0u), nullptr);
        g_dbus_connection_flush_sync(m_bus, nullptr, nullptr);
    }

    std::function<void()> onResponse;

private:
    static constexpr const char* kClientPath = "/org/gnome/SessionManager/Client1";
    CTempDir m_dir;
    std::string m_address;
    pid_t m_daemon = -1;
    GDBusConnection* m_bus = nullptr;
    GDBusNodeInfo* m_info = nullptr;
    std::string m_client;
    bool m_named = false;
};

// The end of the desktop session (a logout) runs the same close as Exit, and
// the session manager hears that the program is ready only once it is saved.
TEST(Process, TheEndOfTheSessionClosesAsExitDoes)
{
    CFakeSessionManager manager;
    ASSERT_TRUE(manager.Ready());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", manager.Address().c_str(), 1);
    CTypedNote note("session words");
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    ASSERT_TRUE(note.Loaded());
    ASSERT_TRUE(PumpUntil([&manager] { return manager.Registered(); }, 10000)) << "the program never registered";
    bool answered = false;
    std::string pagesWhenAnswered;
    manager.onResponse = [&] {
        answered = true;
        pagesWhenAnswered = note.Pages();
    };
    manager.EndSession();
    int status = -1;
    ASSERT_TRUE(WaitForExit(note.pid, status, 20000));
    note.pid = -1;
    EXPECT_TRUE(answered) << "the session manager was not answered";
    EXPECT_NE(pagesWhenAnswered.find("session words"), std::string::npos) << "answered before the note was saved";
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A storage folder whose path holds a backslash showed no notes ("Error
// opening file"): the path went into the page's URL with the backslash read
// as a separator.
TEST(Process, AFolderWithABackslashShowsItsNotes)
{
    CTempDir work;
    const std::string store = work / "notes\\mine";
    const CommandResult made =
        RunCommand(ShellQuote(CliPath()) + " --store " + ShellQuote(store) + " new --title 'Slanted'");
    ASSERT_EQ(made.status, 0) << made.err;
    const std::string log = work / "events";
    const std::string errors = work / "errors";
    WriteBytes(log, "");
    const pid_t pid = StartProgram(store, log, errors);
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(WaitForEvent(log, "loaded ", 60000)) << ReadBytes(log) << ReadBytes(errors);
    EXPECT_EQ(ReadBytes(errors).find("Error opening"), std::string::npos) << ReadBytes(errors);
    kill(pid, SIGTERM);
    int status = -1;
    EXPECT_TRUE(WaitForExit(pid, status, 30000));
}

} // namespace
