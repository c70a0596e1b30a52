// The program as a process: a second start raises the first and ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "tests/gui/GuiTestUtil.h"

namespace {

std::string ProgramPath()
{
    return std::string(QN_BINARY_DIR) + "/quillnote";
}

pid_t Start(const std::string& store, const std::string& events)
{
    pid_t pid = fork();
    if (pid == 0) {
        ::setenv("QUILLNOTE_EVENT_LOG", events.c_str(), 1);
        execl(ProgramPath().c_str(), "quillnote", "--store", store.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

bool WaitForLine(const std::string& file, const std::string& prefix, int timeoutMs)
{
    return PumpUntil(
        [&] {
            for (const std::string& line : [&] {
                     std::vector<std::string> lines;
                     std::string text = ReadBytes(file);
                     size_t start = 0;
                     for (size_t nl = text.find('\n'); nl != std::string::npos; nl = text.find('\n', start)) {
                         lines.push_back(text.substr(start, nl - start));
                         start = nl + 1;
                     }
                     return lines;
                 }())
                if (line.rfind(prefix, 0) == 0)
                    return true;
            return false;
        },
        timeoutMs);
}

TEST(Process, SecondStartRaisesTheFirstAndEnds)
{
    CTempDir work;
    const std::string store = work / "store";
    const std::string firstLog = work / "first.log";
    const std::string secondLog = work / "second.log";
    WriteBytes(firstLog, "");
    pid_t first = Start(store, firstLog);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitForLine(firstLog, "ready", 30000) || WaitForLine(firstLog, "loaded", 1));

    pid_t second = Start(store, secondLog);
    int status = -1;
    ASSERT_TRUE(PumpUntil([&] { return waitpid(second, &status, WNOHANG) == second; }, 20000));
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(WaitForLine(firstLog, "raised", 10000));
    EXPECT_EQ(ReadBytes(secondLog), "") << "the second copy opened no window";

    kill(first, SIGTERM);
    waitpid(first, &status, 0);
}

} // namespace
