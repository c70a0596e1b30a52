#pragma once
#include <functional>
#include <memory>
#include <string>
#include <wx/ipc.h>
#include <wx/string.h>

class wxSingleInstanceChecker;

// One running copy per user: a lock file and a local socket in the user's
// runtime folder ($XDG_RUNTIME_DIR, else the home folder). A second start
// asks the first, over the socket, to restore and raise its window, naming
// the store it was started for.
class CSingleInstance {
public:
    CSingleInstance();
    ~CSingleInstance();

    // Takes the lock; false when another copy holds it.
    bool Acquire();
    // Given the store a new start asked for, comes forward and returns the
    // store this copy has open when that is another one (else empty).
    using RaiseHandler = std::function<std::string(const std::string& requestedStore)>;
    // Answers raise requests by calling `onRaise` on the UI thread.
    bool Serve(RaiseHandler onRaise);
    // Asks the running copy to raise its window for `storeDir` (empty: the
    // default store); `openStore` gets the store it has open when it is
    // another one. False when the copy cannot be reached.
    bool AskRunningCopyToRaise(const std::string& storeDir, std::string* openStore);

    static wxString RuntimeFolder();

private:
    std::unique_ptr<wxSingleInstanceChecker> m_checker;
    std::unique_ptr<wxServer> m_server;
};
