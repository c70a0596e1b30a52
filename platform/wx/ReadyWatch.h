#pragma once
#include <functional>

// Calls `ready` once, on the UI thread from the event loop, when a
// descriptor becomes readable, so that the window sleeps until the system
// has something for it instead of asking on a timer. Watch() again after
// reading it for the next time. UI thread only.
class CReadyWatch {
public:
    CReadyWatch() = default;
    ~CReadyWatch();
    CReadyWatch(const CReadyWatch&) = delete;
    CReadyWatch& operator=(const CReadyWatch&) = delete;

    // Watches `fd` (a negative one: nothing) until it is readable, closed or
    // in error, then calls `ready` once. Replaces the watch before it.
    void Watch(int fd, std::function<void()> ready);
    void Stop();
    // The descriptor watched now; -1 when none.
    int Watched() const { return m_fd; }

private:
    unsigned m_source = 0; // the event loop's source; 0 when none
    int m_fd = -1;
    std::function<void()> m_ready;
};
