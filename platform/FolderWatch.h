#pragma once
#include <string>
#include <unordered_map>
#include <vector>

// Tells which entries of a few folders were written, replaced, made or
// removed, without blocking: the caller asks now and then (on a timer) and
// gets the paths named since it last asked. Not recursive. One thread.
class CFolderWatch {
public:
    CFolderWatch();
    ~CFolderWatch();
    CFolderWatch(const CFolderWatch&) = delete;
    CFolderWatch& operator=(const CFolderWatch&) = delete;

    // Adds `folder` to the folders watched; false, with LastFailure(), when
    // the system cannot watch it (no such folder, no watches left).
    [[nodiscard]] bool Add(const std::string& folder);
    // Stops watching every folder.
    void Clear();
    bool Watching() const { return !m_folders.empty(); }

    struct Changes {
        // The folder joined with the name of every entry named, each once, in no set order.
        std::vector<std::string> paths;
        // Events were lost (the system's queue overflowed, or a watched folder
        // itself went away): anything may have changed.
        bool overflowed = false;
    };
    // What happened since the last call; empty when nothing did.
    Changes Take();
    // A descriptor that becomes readable when Take() has something to give,
    // for a caller that waits on it rather than asking on a timer; -1 while
    // nothing is watched. It changes when the watch is made anew.
    int ReadyHandle() const { return m_fd; }

    const std::string& LastFailure() const { return m_lastFailure; }

private:
    int m_fd = -1;
    std::unordered_map<int, std::string> m_folders; // by watch descriptor
    std::string m_lastFailure;
};
