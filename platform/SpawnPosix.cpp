/*
 * Starts programs with posix_spawnp and reaps each on a detached thread, and searches PATH for a
 * bare program name, testing each directory in turn.
 */
#include "platform/Spawn.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <thread>

extern char** environ;

bool SpawnDetached(const std::string& program, const std::vector<std::string>& args, std::string& error,
                   std::function<void()> afterEnd)
{
    std::vector<char*> argv;
    // The casts only meet posix_spawnp's char* parameter type; argv[0] is the name as given, and
    // the vector ends with the null it requires.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0) {
        // posix_spawnp returns its error number rather than setting errno.
        error = program + ": " + std::strerror(rc);
        return false;
    }
    std::thread([pid, afterEnd = std::move(afterEnd)] {
        int status = 0;
        // Waiting reaps the child so it leaves no zombie; a wait interrupted by a signal is
        // retried.
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (afterEnd)
            afterEnd();
    }).detach();
    return true;
}

bool ProgramOnPath(const std::string& program)
{
    auto runnable = [](const std::string& path) {
        struct stat st {};
        return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
    };
    if (program.find('/') != std::string::npos)
        return runnable(program);
    const char* path = std::getenv("PATH");
    const std::string_view dirs = path ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // The <= lets a trailing colon yield a final empty entry.
    while (start <= dirs.size()) {
        size_t colon = dirs.find(':', start);
        if (colon == std::string_view::npos)
            colon = dirs.size();
        // An empty entry means the current folder: "/usr/bin::/bin" tries /usr/bin, . and /bin in
        // turn.
        std::string candidate(colon > start ? dirs.substr(start, colon - start) : std::string_view("."));
        candidate += '/';
        candidate += program;
        if (runnable(candidate))
            return true;
        start = colon + 1;
    }
    return false;
}
