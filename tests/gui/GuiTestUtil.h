#pragma once
#include <functional>
#include <string>
#include <vector>

#include "tests/support/TestUtil.h"

class CHtmlEngine;
class CMainFrame;
class CNotePane;
class CNoteTitle;
struct CNoteRecord;

// Runs the event loop until `done` or `timeoutMs` passes; true when done.
bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 15000);
// Runs the event loop for a while.
void PumpFor(int ms);

// The pane on screen, or none.
CNotePane* ShownPane();
CHtmlEngine* ShownEngine();
CNoteTitle* ShownTitleBar();
// True once the note on screen has finished loading.
bool ShownNoteLoaded();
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
    // Loads the store and opens the window; waits for the first note when there is one.
    CMainFrame* Open();
    // The closing sequence, and waits until the window has gone.
    void Close();

    // The note database file decoded to text.
    std::string DatabaseText() const;
    // A note's .htm or .txt file as raw bytes.
    std::string NoteFileBytes(long long noteId, const char* extension) const;
    const std::string& Store() const { return m_store.Path(); }

    CMainFrame* frame = nullptr;

private:
    CTempDir m_store;
};

// The lines the fake xdg-open wrote (one per call, its arguments).
std::vector<std::string> OpenedUrls();
void ClearOpenedUrls();
