#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "reminders/SmtpSendJob.h"

// The worker threads that send e-mail, one per message, each owning its job.
// Lets the owner wait for them: the CLI before it exits, the program at the
// end. Start and the waits may be called from any thread.
class CMailWorkers {
public:
    CMailWorkers() = default;
    // Waits for every worker still running.
    ~CMailWorkers();
    CMailWorkers(const CMailWorkers&) = delete;
    CMailWorkers& operator=(const CMailWorkers&) = delete;

    // Runs `job` on a new thread, frees it there, then calls `done` with the
    // result on that thread. False, with `job` freed, when no thread could
    // be started.
    bool Start(std::unique_ptr<CSmtpSendJob> job, std::function<void(SmtpResult)> done = {});
    // Tells the jobs under way, and any started later, to give up at their
    // next chance (within a second), unsent and without a word: their outcome
    // would reach no one. The waits still wait for them, briefly now.
    void StopAll();
    // Returns once no worker runs.
    void WaitAll();
    // The same, giving up after `limit`; false when workers still run then.
    bool WaitFor(std::chrono::milliseconds limit);
    int Running() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_idle;
    int m_running = 0;
    std::atomic<bool> m_stopping{false};
};
