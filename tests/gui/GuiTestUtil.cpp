/*
 * Helpers that let the GUI tests drive the real main window from inside the running event loop.
 * PumpUntil spins that loop until a condition holds or a scaled timeout passes, and the other
 * helpers that wait on the window or on child processes are built on it. CWindowFixture sets up a
 * store through a CPrepared database, drops it before CMainFrame::Open so the window reads what
 * was written to disk, and records the frame in a weak reference that Ctx, ShownPane and the other
 * Shown helpers read. The remaining helpers start and poll child processes (the program, xdotool),
 * look into GTK pop-up menus and dialog captions, and read or set the clipboard.
 */
#include "tests/gui/GuiTestUtil.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <gtk/gtk.h>
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/evtloop.h>
#include <wx/statbmp.h>
#include <wx/utils.h>

#include <wx/weakref.h>

#include <gtest/gtest.h>

#include "ui/base/AppContext.h"
#include "ui/app/MainFrame.h"
#include "ui/views/HTMLListBox.h"
#include "ui/views/HTMLNoteView.h"
#include "ui/views/NotePane.h"
#include "ui/views/QuillnoteView.h"
#include "platform/FileSystem.h"
#include "platform/UserMessages.h"
#include "platform/wx/HtmlEngine.h"
#include "reminders/AlarmList.h"
#include "platform/TextCodec.h"
#include "store/NoteDatabase.h"
#include "ui/views/ODrawLBox.h"

namespace {

// Runs the event loop until `done` or `timeoutMs` have passed.
bool PumpFor(const std::function<bool()>& done, int timeoutMs)
{
    // The deadline is fixed once, up front. `done` is checked before the deadline, so a condition
    // that is already true returns true without pumping, even with a zero timeout.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // Yield(true) returns quietly when the loop is already yielding instead of failing a wx
        // check, which matters because main's assert handler turns every failed check into a test
        // failure.
        wxTheApp->Yield(true);
        // Events queued with CallAfter or QueueEvent are handled here, not only those the toolkit
        // dispatches.
        if (wxTheApp->HasPendingEvents())
            wxTheApp->ProcessPendingEvents();
        // The active loop is a dialog's nested loop while one is modal, so waits keep working from
        // inside a dialog's callback; every native event already waiting is dispatched.
        wxEventLoopBase* loop = wxEventLoopBase::GetActive();
        if (loop)
            while (loop->Pending())
                loop->Dispatch();
        // One round of idle events, which wx otherwise sends only when the loop has run out of
        // work.
        wxTheApp->ProcessIdle();
        // The short sleep keeps the loop from spinning the CPU while WebKit's helper processes
        // work, and it sets how often `done` is polled.
        wxMilliSleep(5);
    }
    return true;
}

// How much longer than its nominal time a wait may take: the suites run side
// by side with each other and with the sanitizer build, and WebKit's helper
// processes start slowly on a loaded machine. Only a failing wait pays for it.
int TimeoutScale()
{
    // Read once, on first use, and kept for the rest of the run. atoi gives 0 for text it cannot
    // read, so zero, negative or unreadable values all fall back to 4.
    static const int scale = [] {
        const char* text = std::getenv("QN_GUI_TIMEOUT_SCALE");
        const int value = text ? std::atoi(text) : 0;
        return value > 0 ? value : 4;
    }();
    return scale;
}

} // namespace

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    // With the default 15000 ms and the default scale of 4, a wait lasts at most 60 s.
    return PumpFor(done, timeoutMs * TimeoutScale());
}

void PumpFor(int ms)
{
    // The condition is never true, so this always pumps the full `ms`. Unlike PumpUntil, this time
    // is not scaled by TimeoutScale.
    PumpFor([] { return false; }, ms);
}

namespace {
// The window of the fixture that opened last, while it exists.
wxWeakRef<CMainFrame> g_openFrame;
} // namespace

// Ctx must return a reference and there is no frame to take one from, so it records the failure
// and stops the whole test program.
CAppContext& Ctx()
{
    if (!g_openFrame) {
        ADD_FAILURE() << "no window is open";
        std::abort();
    }
    return g_openFrame->Context();
}

CNotePane* ShownPane()
{
    // The weak reference is checked first, so asking while no window is open returns null instead
    // of going through Ctx's abort.
    CHTMLListBox* list = g_openFrame ? Ctx().noteList : nullptr;
    if (!list || list->VisibleEntries().empty())
        return nullptr;
    // The first visible entry of the note list is taken as the note on screen.
    return list->VisibleEntries().front()->pane;
}

CHtmlEngine* ShownEngine()
{
    CNotePane* pane = ShownPane();
    return pane ? pane->Engine() : nullptr;
}

CNoteTitle* ShownTitleBar()
{
    CNotePane* pane = ShownPane();
    return pane ? pane->m_titleBar : nullptr;
}

std::string DescribeShownLoad()
{
    CNotePane* pane = ShownPane();
    if (!pane)
        return "no note on screen";
    if (!pane->Engine())
        return "the note on screen has no editor";
    // Each part reads a separate flag, so a timeout message shows which stage the load stopped at.
    return std::string(pane->HasDocument() ? "a document, " : "no document, ") +
           (pane->m_view->m_loading ? "the view loading, " : "the view not loading, ") +
           "the engine " + pane->Engine()->DescribeLoad();
}

bool ShownNoteLoaded()
{
    CNotePane* pane = ShownPane();
    // A load counts as finished only when the pane holds a document and the view has also cleared
    // its loading flag; either one alone is not enough.
    return pane && pane->HasDocument() && !pane->m_view->m_loading;
}

std::string SidebarTitles()
{
    std::string out;
    CODrawLBox* sidebar = Ctx().sidebar;
    // There is no separator before the first title, so notes A, B and C give "A|B|C" and an empty
    // sidebar gives "".
    for (int i = 0; i < sidebar->NoteCount(); ++i)
        out += (i ? "|" : "") + sidebar->NoteAt(i)->m_title;
    return out;
}

std::string ShownTitle()
{
    // Empty when no pane is shown or when the shown pane has no record.
    return ShownPane() && ShownPane()->Record() ? ShownPane()->Record()->m_title : "";
}

// A store opened the way the program opens it, for setting up before the window.
struct CWindowFixture::CPrepared {
    // These members are declared before `database`, so they are already constructed when its
    // initializer takes their addresses through Services.
    CSilentMessages messages;
    CAlarmList alarms;
    CNoteDatabase database;
    // The storage folder is set before Load, so the load reads the fixture's own folder.
    explicit CPrepared(const std::string& folder) : database(Services(messages, alarms))
    {
        database.SetFixedStorageFolder(folder);
        EXPECT_TRUE(database.Load());
    }
    static CStoreServices Services(CSilentMessages& messages, CAlarmList& alarms)
    {
        CStoreServices services;
        services.messages = &messages;
        services.alarms = &alarms;
        return services;
    }
};

CWindowFixture::CWindowFixture() = default;

CWindowFixture::~CWindowFixture()
{
    // Because the destructor closes, a test that returns early, for example through an ASSERT,
    // still shuts the window and waits for it to go.
    Close();
}

CNoteDatabase& CWindowFixture::PreparedStore()
{
    // Created on first use and kept until Open resets it. A call after Open creates a new one on
    // the same folder.
    if (!m_prepared)
        m_prepared = std::make_unique<CPrepared>(m_store.Path());
    return m_prepared->database;
}

CAlarmList& CWindowFixture::PreparedAlarms()
{
    // Called only for its effect: it makes sure m_prepared exists before its alarm list is handed
    // out.
    PreparedStore();
    return m_prepared->alarms;
}

long long CWindowFixture::AddStoreNote(const std::string& title, const std::string& bodyHtml)
{
    CNoteDatabase& db = PreparedStore();
    CNoteRecord tmpl;
    tmpl.m_title = title;
    tmpl.m_height = 140;
    const CNoteRecord* note = db.CreateNote(tmpl, true);
    EXPECT_NE(note, nullptr);
    // The body goes straight into the note's file as UTF-16, inside a minimal html wrapper. An
    // empty body leaves whatever file CreateNote wrote.
    if (note && !bodyHtml.empty())
        WriteBytes(db.NoteFilePath(note->m_noteId), EncodeUtf16File("<html><head></head><body>" + bodyHtml +
                                                                    "</body></html>"));
    // 0 means no note was created; the EXPECT above has already failed the test.
    return note ? note->m_noteId : 0;
}

CMainFrame* CWindowFixture::Open()
{
    // What was prepared is in the files by now.
    m_prepared.reset();
    // The frame is kept both here and in the weak reference. The weak one turns null when the
    // window is destroyed, whoever closes it.
    frame = CMainFrame::Open(m_store.Path());
    g_openFrame = frame;
    // With an empty store there is no first note, so the wait is skipped.
    if (frame->Context().database.TotalCount() > 0 && !PumpUntil(ShownNoteLoaded))
        ADD_FAILURE() << "the first note never finished loading: " << DescribeShownLoad();
    return frame;
}

bool CWindowFixture::Gone() const
{
    return !g_openFrame;
}

void CWindowFixture::Close()
{
    // Returns at once on a second call, since the destructor calls Close again after a test's own
    // Close.
    if (!frame)
        return;
    // CloseAndExit is asked for only while this frame still exists and is the one opened last;
    // otherwise Close only waits.
    if (g_openFrame == frame)
        frame->CloseAndExit();
    frame = nullptr;
    // Waits for the weak reference to clear, which happens when the window is actually destroyed,
    // not merely when it is asked to close.
    PumpUntil([] { return !g_openFrame; });
}

std::string CWindowFixture::DatabaseText() const
{
    // The database file is stored as UTF-16, so it is decoded before tests search it as text.
    return DecodeUtf16File(ReadBytes(m_store / "Quillnote.db"));
}

std::string CWindowFixture::NoteFileBytes(long long noteId, const char* extension) const
{
    // Note files lie under html/ and are named by their id; for example, id 7 with ".htm" gives
    // html/7.htm.
    return ReadBytes(m_store / ("html/" + std::to_string(noteId) + extension));
}

std::vector<std::string> OpenedUrls()
{
    std::vector<std::string> lines;
    // QN_OPEN_LOG is set by main. While the script has written nothing yet, the file does not
    // exist, the stream fails at once and no lines are returned.
    std::ifstream in(std::getenv("QN_OPEN_LOG"));
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

void ClearOpenedUrls()
{
    // Opening with trunc empties the file, and the temporary stream closes it at the end of the
    // statement.
    std::ofstream(std::getenv("QN_OPEN_LOG"), std::ios::trunc);
}

std::string ShownCaption(wxDialog* dialog)
{
    // Read from the GTK window, so it checks the caption as the toolkit shows it.
    const char* title = gtk_window_get_title(GTK_WINDOW(dialog->GetHandle()));
    return title ? title : "";
}

bool HasIcon(wxWindow* window)
{
    // Searches all descendants depth-first. A bitmap control whose image is not valid does not
    // count as an icon.
    for (wxWindow* child : window->GetChildren()) {
        if (auto* picture = wxDynamicCast(child, wxStaticBitmap); picture && picture->GetBitmap().IsOk())
            return true;
        if (HasIcon(child))
            return true;
    }
    return false;
}

int CExpectMessageHolding::OnInvoked(CMessageBox* dialog) const
{
    // These checks are EXPECTs, not ASSERTs, so every mismatch is reported and the box is still
    // answered.
    const std::string text(dialog->Message().utf8_str());
    EXPECT_EQ(ShownCaption(dialog), m_caption) << text;
    EXPECT_TRUE(HasIcon(dialog)) << text;
    for (const std::string& part : m_parts)
        EXPECT_NE(text.find(part), std::string::npos) << "\"" << part << "\" not in: " << text;
    // Set through a mutable member because OnInvoked is const.
    m_answered = true;
    // The returned id is what the message box's modal call gives back to the code under test.
    return m_answer;
}

void SavePlacement(CWindowFixture& window, int x, int y)
{
    CNoteDatabase& db = window.PreparedStore();
    db.Settings().SetPosX(x);
    db.Settings().SetPosY(y);
    db.Settings().SetWidth(900);
    db.Settings().SetHeight(600);
    // Written to the files now, because Open drops the prepared store and the window reads its
    // settings from disk.
    EXPECT_TRUE(db.WriteSettings());
}

pid_t StartProgram(const std::string& store, const std::string& events, const std::string& errors)
{
    // QN_BINARY_DIR comes from the build, so the child runs the program that was just built.
    const std::string program = std::string(QN_BINARY_DIR) + "/quillnote";
    const pid_t pid = fork();
    // Runs only in the child, so the environment change and the stderr redirect affect only the
    // new process.
    if (pid == 0) {
        ::setenv("QUILLNOTE_EVENT_LOG", events.c_str(), 1);
        // Exit code 126 marks a failed redirect and 127 a failed exec, so the parent's status
        // tells these apart from the program's own exit codes.
        if (!errors.empty() && !std::freopen(errors.c_str(), "w", stderr))
            _exit(126);
        execl(program.c_str(), "quillnote", "--store", store.c_str(), static_cast<char*>(nullptr));
        // _exit rather than exit, so the forked copy of the test process runs no atexit handlers
        // and flushes no inherited buffers.
        _exit(127);
    }
    // -1 when fork fails; KillIfRunning and RunXdotool check for pid > 0.
    return pid;
}

bool WaitForEvent(const std::string& events, const std::string& prefix, int timeoutMs)
{
    return PumpUntil(
        [&] {
            // The whole file is read again on every poll, because the other process keeps
            // appending to it.
            std::istringstream lines(ReadBytes(events));
            for (std::string line; std::getline(lines, line);)
                if (line.rfind(prefix, 0) == 0)
                    return true;
            return false;
        },
        timeoutMs);
}

bool WaitForExit(pid_t pid, int& status, int timeoutMs)
{
    // WNOHANG keeps the poll from blocking the event loop. Once waitpid returns the pid, the child
    // has been reaped and cannot be waited for again.
    return PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs);
}

pid_t StartXdotool(std::vector<std::string> args)
{
    // The program name goes first as argv[0], as exec expects.
    args.insert(args.begin(), "xdotool");
    std::vector<char*> argv;
    // These pointers point into `args`, which lives until exec in the child, so they stay valid
    // there.
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // execvp searches PATH, which main has extended with the test's own bin folder in front.
        execvp("xdotool", argv.data());
        _exit(127);
    }
    return pid;
}

bool RunXdotool(std::vector<std::string> args)
{
    const pid_t pid = StartXdotool(std::move(args));
    int status = 0;
    // The nominal 60 s is scaled like every PumpUntil wait. Success needs a normal exit with
    // status 0.
    return pid > 0 && WaitForExit(pid, status, 60000) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void KillIfRunning(pid_t pid)
{
    int status = 0;
    // waitpid with WNOHANG returns 0 only while the child is still running, so a child that has
    // ended or has already been reaped is left alone.
    if (pid > 0 && waitpid(pid, &status, WNOHANG) == 0) {
        ::kill(pid, SIGKILL);
        // The blocking wait after SIGKILL reaps the child, so no zombie is left behind.
        waitpid(pid, &status, 0);
    }
}

GtkWidget* ShownPopupMenu()
{
    GtkWidget* found = nullptr;
    GList* toplevels = gtk_window_list_toplevels();
    for (GList* item = toplevels; item && !found; item = item->next) {
        auto* window = static_cast<GtkWidget*>(item->data);
        // A pop-up menu sits inside a toplevel window of its own, so each mapped toplevel is
        // checked for a menu as its direct child; the first one found is returned.
        if (gtk_widget_get_mapped(window) && GTK_IS_BIN(window)) {
            GtkWidget* child = gtk_bin_get_child(GTK_BIN(window));
            if (child && GTK_IS_MENU(child))
                found = child;
        }
    }
    // The list itself belongs to the caller and is freed here; the widgets in it are not.
    g_list_free(toplevels);
    return found;
}

namespace {

// The text of the first label inside `widget` (an item with an icon holds
// its label in a box beside the picture).
const char* LabelInside(GtkWidget* widget)
{
    // Searches depth-first, and the first label found in child order ends the search.
    if (GTK_IS_LABEL(widget))
        return gtk_label_get_label(GTK_LABEL(widget));
    if (!GTK_IS_CONTAINER(widget))
        return nullptr;
    const char* found = nullptr;
    GList* children = gtk_container_get_children(GTK_CONTAINER(widget));
    for (GList* child = children; child && !found; child = child->next)
        found = LabelInside(static_cast<GtkWidget*>(child->data));
    g_list_free(children);
    return found;
}

// The items of a menu with their labels (separators have none).
std::vector<std::pair<GtkWidget*, std::string>> MenuItems(GtkWidget* menu)
{
    std::vector<std::pair<GtkWidget*, std::string>> items;
    GList* children = gtk_container_get_children(GTK_CONTAINER(menu));
    for (GList* item = children; item; item = item->next) {
        auto* widget = static_cast<GtkWidget*>(item->data);
        // Only menu items are looked into; separators and other children have no label and are
        // skipped.
        const char* label = GTK_IS_MENU_ITEM(widget) ? LabelInside(widget) : nullptr;
        if (label && *label) {
            std::string text = label;
            // GTK labels mark mnemonics with underscores, so "_Copy" is compared as "Copy".
            text.erase(std::remove(text.begin(), text.end(), '_'), text.end());
            items.emplace_back(widget, text);
        }
    }
    g_list_free(children);
    return items;
}

} // namespace

std::string EnabledMenuItems(GtkWidget* menu)
{
    std::string out;
    for (const auto& [widget, label] : MenuItems(menu))
        if (gtk_widget_is_sensitive(widget))
            out += (out.empty() ? "" : "|") + label;
    return out;
}

bool ChooseMenuItem(GtkWidget* menu, const std::string& label)
{
    for (const auto& [widget, text] : MenuItems(menu))
        if (text == label && gtk_widget_is_sensitive(widget)) {
            // TRUE makes the menu deactivate as a click does, so the menu closes and the item's
            // handler runs.
            gtk_menu_shell_activate_item(GTK_MENU_SHELL(menu), widget, TRUE);
            return true;
        }
    // Closing the menu on failure keeps an open pop-up from grabbing the input that later steps
    // send.
    gtk_menu_shell_cancel(GTK_MENU_SHELL(menu));
    return false;
}

std::string ClipboardText()
{
    wxClipboardLocker lock;
    // A clipboard that cannot be opened and one holding no text both give an empty string.
    if (!lock || !wxTheClipboard->IsSupported(wxDF_UNICODETEXT))
        return {};
    wxTextDataObject data;
    return wxTheClipboard->GetData(data) ? std::string(data.GetText().utf8_str()) : std::string();
}

void PutTextOnClipboard(const std::string& text)
{
    wxClipboardLocker lock;
    // An ASSERT in a void function only returns from that function; the calling test goes on but
    // is marked as failed.
    ASSERT_TRUE(!!lock);
    // The clipboard takes ownership of the new data object.
    ASSERT_TRUE(wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text))));
}
