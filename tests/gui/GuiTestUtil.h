#pragma once
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <wx/testing.h>

#include "platform/wx/MessageBox.h"
#include "tests/support/TestUtil.h"

class CAlarmList;
class CAppContext;
class CHtmlEngine;
class CNoteDatabase;
class CMainFrame;
class CNotePane;
class CNoteTitle;
struct CNoteRecord;
typedef struct _GtkWidget GtkWidget;

// Runs the event loop until `done`, for at most `timeoutMs` stretched by
// QN_GUI_TIMEOUT_SCALE (4 unless set: a loaded machine is slow); true when done.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 15000);
// Runs the event loop for a while.
void PumpFor(int ms);

// The program itself in a process of its own on `store`: each line it reports
// (QUILLNOTE_EVENT_LOG) goes to the file `events`, its stderr to `errors` when given.
pid_t StartProgram(const std::string& store, const std::string& events, const std::string& errors = {});
// Waits until the file `events` holds a line that starts with `prefix`.
bool WaitForEvent(const std::string& events, const std::string& prefix, int timeoutMs);
// Waits until the process `pid` has ended, reaping it into `status`.
bool WaitForExit(pid_t pid, int& status, int timeoutMs);
// Runs xdotool with `args` (real input from another process, as a keyboard
// or a mouse gives it) and waits for it; true when it succeeded.
bool RunXdotool(std::vector<std::string> args);
// Starts xdotool with `args` without waiting; the caller reaps it.
pid_t StartXdotool(std::vector<std::string> args);
// Kills the process `pid` and reaps it, when it is still running.
void KillIfRunning(pid_t pid);

// The context of the window the open fixture shows; fails the test when none is open.
CAppContext& Ctx();

// The pane on screen, or none.
CNotePane* ShownPane();
CHtmlEngine* ShownEngine();
CNoteTitle* ShownTitleBar();
// True once the note on screen has finished loading.
bool ShownNoteLoaded();
// Where the note on screen stands in its load, for a failure's message.
std::string DescribeShownLoad();
// The title of the note on screen; empty when none is.
std::string ShownTitle();
// The sidebar's titles from the top, joined with "|".
std::string SidebarTitles();

// One storage folder and the real main window on it.
class CWindowFixture {
public:
    CWindowFixture();
    ~CWindowFixture();

    // Adds a note through the store (before Open); returns its NoteId.
    long long AddStoreNote(const std::string& title, const std::string& bodyHtml = {});
    // The store and its reminders before the window opens, for a test to set up.
    CNoteDatabase& PreparedStore();
    CAlarmList& PreparedAlarms();
    // Opens the window on the store; waits for the first note when there is one.
    CMainFrame* Open();
    // The closing sequence, and waits until the window has gone.
    void Close();
    // True once the window has gone (closed by the program itself, say).
    bool Gone() const;

    // The note database file decoded to text.
    std::string DatabaseText() const;
    // A note's .htm or .txt file as raw bytes.
    std::string NoteFileBytes(long long noteId, const char* extension) const;
    const std::string& Store() const { return m_store.Path(); }

    CMainFrame* frame = nullptr;

private:
    struct CPrepared;
    CTempDir m_store;
    std::unique_ptr<CPrepared> m_prepared;
};

// The caption a message box shows: the title of its window as the toolkit has it.
std::string ShownCaption(wxDialog* dialog);
// The message box carries a picture beside its text (its icon).
bool HasIcon(wxWindow* window);

// Answers the message box the code under test shows, after checking that the
// caption it shows is `caption`, that it shows an icon, and that its text
// holds each of `parts`.
class CExpectMessageHolding : public wxExpectModalBase<CMessageBox, CExpectMessageHolding> {
public:
    CExpectMessageHolding(std::string caption, std::vector<std::string> parts, int answer = wxID_OK)
        : m_caption(std::move(caption)), m_parts(std::move(parts)), m_answer(answer)
    {
    }
    // The message box has been shown and answered.
    bool Answered() const { return m_answered; }

protected:
    int OnInvoked(CMessageBox* dialog) const override;

private:
    std::string m_caption;
    std::vector<std::string> m_parts;
    int m_answer;
    mutable bool m_answered = false;
};

// Stores a window placement at (x, y), 900 x 600, for the next Open.
void SavePlacement(CWindowFixture& window, int x, int y);

// The pop-up menu on screen (GTK's menu widget), or none.
GtkWidget* ShownPopupMenu();
// The labels of the items of `menu` that can be chosen, joined with "|".
std::string EnabledMenuItems(GtkWidget* menu);
// Chooses the item labelled `label` of `menu` as a click does; false (and the
// menu closed) when it has none or the item cannot be chosen.
bool ChooseMenuItem(GtkWidget* menu, const std::string& label);

// The clipboard's text; empty when it holds none.
std::string ClipboardText();
void PutTextOnClipboard(const std::string& text);

// The lines the fake xdg-open wrote (one per call, its arguments).
std::vector<std::string> OpenedUrls();
void ClearOpenedUrls();
