#pragma once
#include <functional>
#include <memory>

// The program as a client of the desktop's session manager: when the session
// ends (logout, shutdown), `onEnd` runs on the UI thread before the manager
// is told that the program is ready to go, so that nothing typed is lost.
// Without a session manager to talk to, it does nothing.
class CSessionClient {
public:
    explicit CSessionClient(std::function<void()> onEnd);
    ~CSessionClient();
    CSessionClient(const CSessionClient&) = delete;
    CSessionClient& operator=(const CSessionClient&) = delete;

    struct CState;

private:
    std::unique_ptr<CState> m_state;
};
