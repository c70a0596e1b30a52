#pragma once
#include <functional>
#include <memory>
#include <wx/ipc.h>
#include <wx/string.h>

class wxSingleInstanceChecker;

// One running copy per user: a lock file and a local socket in the user's
// runtime folder ($XDG_RUNTIME_DIR, else the home folder). A second start
// asks the first, over the socket, to restore and raise its window.
class CSingleInstance {
public:
    CSingleInstance();
    ~CSingleInstance();

    // Takes the lock; false when another copy holds it.
    bool Acquire();
    // Answers raise requests by calling `onRaise` on the UI thread.
    bool Serve(std::function<void()> onRaise);
    // Asks the running copy to raise its window; false when it cannot be reached.
    bool AskRunningCopyToRaise();

    static wxString RuntimeFolder();

private:
    std::unique_ptr<wxSingleInstanceChecker> m_checker;
    std::unique_ptr<wxServer> m_server;
};
