#pragma once
// The JPEG thumbnails of an import, made on threads of their own (as many
// as the machine has cores, two at most) while the reader goes on with the
// next notes: the page is written with the size the picture's headers give,
// the thumbnail itself comes later.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class IFileSystem;

class CThumbnailWorker {
public:
    // `fs` must outlive the worker.
    explicit CThumbnailWorker(IFileSystem& fs) : m_fs(fs) {}
    ~CThumbnailWorker() { Stop(); }
    CThumbnailWorker(const CThumbnailWorker&) = delete;
    CThumbnailWorker& operator=(const CThumbnailWorker&) = delete;

    // Writes `target` (a new file) as the thumbnail `width` wide of the JPEG
    // `source`, some time before Finish returns. A picture that turns out not
    // to decode gets a copy of itself as its thumbnail (the page shows it at
    // the thumbnail's size), and a warning.
    void Add(std::string source, std::string target, int width);
    // Waits until every thumbnail asked for is written.
    void Finish();
    // Drops what waits and waits for the one being made.
    void Stop();

    // After Finish: "<picture>: <reason>" of each picture copied in its
    // thumbnail's place, and the first write that failed ("<file>: <reason>").
    const std::vector<std::string>& Warnings() const { return m_warnings; }
    const std::string& WriteFailure() const { return m_writeFailure; }

private:
    struct CJob {
        std::string source, target;
        int width = 0;
    };
    void Run();
    void Make(const CJob& job);

    IFileSystem& m_fs;
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::deque<CJob> m_jobs;
    bool m_stopping = false;
    std::vector<std::thread> m_threads;
    std::vector<std::string> m_warnings; // guarded by m_mutex while the thread runs
    std::string m_writeFailure;
};
