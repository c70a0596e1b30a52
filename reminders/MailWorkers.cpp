/*
 * Runs each e-mail job on its own detached thread and counts the running threads under a mutex, so
 * owners can wait until the count reaches zero. StopAll sets the flag that every job is given at
 * Start.
 */
#include "reminders/MailWorkers.h"

#include <system_error>
#include <thread>

CMailWorkers::~CMailWorkers()
{
    WaitAll();
}

bool CMailWorkers::Start(std::unique_ptr<CSmtpSendJob> job, std::function<void(SmtpResult)> done)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // The worker is counted before its thread exists, so a wait that starts right after Start
        // already sees it.
        ++m_running;
    }
    job->StopWhen(&m_stopping);
    try {
        std::thread([this, job = std::move(job), done = std::move(done)]() mutable {
            SmtpResult result = job->Run();
            // The job is freed before done runs and before the count drops, so a finished wait
            // never overlaps a live job.
            job.reset();
            if (done)
                done(result);
            done = nullptr;
            // Last touch of `this`: the waiter may free it once the lock is released.
            std::lock_guard<std::mutex> lock(m_mutex);
            --m_running;
            m_idle.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_running;
        m_idle.notify_all();
        return false;
    }
    return true;
}

void CMailWorkers::StopAll()
{
    m_stopping = true;
}

void CMailWorkers::WaitAll()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_running == 0; });
}

bool CMailWorkers::WaitFor(std::chrono::milliseconds limit)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_idle.wait_for(lock, limit, [this] { return m_running == 0; });
}

int CMailWorkers::Running() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_running;
}
