/*
 * Runs a small pool of threads that turn queued JPEG jobs into thumbnail files. Add queues a job
 * under m_mutex and starts the threads on first use. Each thread takes jobs from the front until
 * it is told to stop and the queue is empty. Finish and Stop join the threads, after which the
 * warnings and the first write failure can be read.
 */
#include "exchange/ThumbnailWorker.h"

#include <algorithm>
#include <memory>

#include "notes/JpegThumbnail.h"
#include "platform/FileSystem.h"

void CThumbnailWorker::Add(std::string source, std::string target, int width)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.push_back({std::move(source), std::move(target), width});
    }
    if (m_threads.empty()) {
        // hardware_concurrency may return 0, so the count is clamped to 1..2: 8 cores give 2
        // threads, and 0 gives 1.
        const unsigned cores = std::max(1u, std::min(2u, std::thread::hardware_concurrency()));
        for (unsigned i = 0; i < cores; ++i)
            m_threads.emplace_back([this] { Run(); });
    }
    m_ready.notify_one();
}

void CThumbnailWorker::Run()
{
    for (;;) {
        CJob job;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_ready.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            // Jobs queued before Finish are still drained, because a thread returns only when the
            // queue is empty.
            if (m_jobs.empty())
                return; // stopping, and nothing left
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        Make(job);
    }
}

void CThumbnailWorker::Make(const CJob& job)
{
    std::string jpeg;
    std::string bytes, error;
    ThumbnailSize size;
    // A read failure leaves bytes empty, so an empty target is still written, and the read error
    // becomes a warning.
    if (!m_fs.ReadFile(job.source, jpeg)) {
        error = job.source + ": " + m_fs.LastError();
    } else if (!EncodeJpegThumbnail(jpeg, job.source, job.width, bytes, size, error)) {
        bytes = jpeg; // the picture itself, which the page shows at the thumbnail's size
    } else {
        error.clear();
    }
    std::unique_ptr<IFileHandle> out = m_fs.OpenFile(job.target, FileOpen::CreateNew);
    const bool written = out && out->Write(bytes.data(), bytes.size()) && out->Close();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!written) {
        if (m_writeFailure.empty())
            m_writeFailure = job.target + ": " + m_fs.LastError();
        // With the queue empty, the other threads return once Finish sets m_stopping.
        m_jobs.clear(); // the import fails: no point in more
        return;
    }
    if (!error.empty())
        m_warnings.push_back(error);
}

void CThumbnailWorker::Finish()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
    }
    m_ready.notify_all();
    for (std::thread& thread : m_threads)
        thread.join();
    m_threads.clear();
    // This is reset so that a later Add can start a fresh pool.
    m_stopping = false;
}

void CThumbnailWorker::Stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_jobs.clear();
    }
    Finish();
}
