#pragma once
#include <atomic>
#include <cstdint>
#include <string>

// How an import or an export tells where it is, and learns that it is to
// stop. The window's progress dialog implements it (its bar, the note's
// title, its Cancel button), the command line a bar on stderr and Ctrl+C.
// Called on the thread that runs the work; both must be quick.
class IExchangeProgress {
public:
    virtual ~IExchangeProgress() = default;
    // Working on the note `title`: `done` of `total` (bytes of the source
    // read for an import, notes for an export; total 0 while unknown).
    virtual void OnNote(const std::string& title, int64_t done, int64_t total) = 0;
    // Asked between notes and between pieces of a large file; true stops
    // the work as soon as it can.
    virtual bool Cancelled() = 0;
};

// Progress that shows nothing and stops when Cancel() is called, from any thread.
class CCancellableProgress : public IExchangeProgress {
public:
    void OnNote(const std::string&, int64_t, int64_t) override {}
    bool Cancelled() override { return m_cancelled.load(std::memory_order_relaxed); }
    void Cancel() { m_cancelled.store(true, std::memory_order_relaxed); }

private:
    std::atomic<bool> m_cancelled{false};
};
