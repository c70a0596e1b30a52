// The program as a process: a second start raises the first and ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <wx/uiaction.h>

#include "platform/FileSystem.h"
#include "platform/TextCodec.h"
#include "tests/gui/GuiTestUtil.h"

namespace {

std::string ProgramPath()
{
    return std::string(QN_BINARY_DIR) + "/quillnote";
}

// Starts the program on `store`; its stderr goes to `errors` when given.
pid_t Start(const std::string& store, const std::string& events, const std::string& errors = {})
{
    pid_t pid = fork();
    if (pid == 0) {
        ::setenv("QUILLNOTE_EVENT_LOG", events.c_str(), 1);
        if (!errors.empty())
            if (FILE* f = std::freopen(errors.c_str(), "w", stderr); !f)
                _exit(126);
        execl(ProgramPath().c_str(), "quillnote", "--store", store.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    return pid;
}

bool Exits(pid_t pid, int& status, int timeoutMs)
{
    return PumpUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs);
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

// A second start for other notes raised the first window, which still
// showed its own notes, and said nothing about it.
TEST(Process, SecondStartForOtherNotesSaysWhichAreOpen)
{
    CTempDir work;
    const std::string storeA = work / "a";
    const std::string storeB = work / "b";
    const std::string firstLog = work / "first.log";
    WriteBytes(firstLog, "");
    pid_t first = Start(storeA, firstLog);
    ASSERT_GT(first, 0);
    ASSERT_TRUE(WaitForLine(firstLog, "ready", 30000) || WaitForLine(firstLog, "loaded", 1));

    pid_t second = Start(storeB, work / "second.log", work / "second.err");
    int status = -1;
    ASSERT_TRUE(Exits(second, status, 20000));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1) << "the notes asked for were not opened";
    const std::string err = ReadBytes(work / "second.err");
    EXPECT_NE(err.find("already running with the notes in " + storeA), std::string::npos) << err;
    EXPECT_TRUE(WaitForLine(firstLog, "told other store " + storeB, 10000));

    // Closes even with its message on screen.
    kill(first, SIGTERM);
    EXPECT_TRUE(Exits(first, status, 20000));
    if (waitpid(first, &status, WNOHANG) == 0) {
        kill(first, SIGKILL);
        waitpid(first, &status, 0);
    }
}

// A logout or kill -TERM ended the program on the spot: the last seconds of
// typing, the placement and the current note were lost.
TEST(Process, SigtermClosesAsExitDoes)
{
    CTempDir work;
    const std::string store = work / "store";
    const std::string log = work / "events.log";
    WriteBytes(log, "");
    // A window at a known place, so the test can click into its note.
    ::mkdir(store.c_str(), 0700);
    WriteBytes(store + "/Quillnote.ini", EncodeUtf16File("[startup]\r\npos_x=40\r\npos_y=30\r\nwidth=1000\r\n"
                                                         "height=700\r\nsidebar_width=250\r\n"));
    const std::string cli = std::string(QN_BINARY_DIR) + "/cli/quillnote-cli";
    ASSERT_EQ(std::system((cli + " --store '" + store + "' new --title Last >/dev/null").c_str()), 0);
    pid_t pid = Start(store, log);
    ASSERT_GT(pid, 0);
    ASSERT_TRUE(WaitForLine(log, "loaded", 30000));
    wxUIActionSimulator input;
    input.MouseMove(40 + 250 + 300, 30 + 350);
    PumpFor(200);
    input.MouseClick();
    PumpFor(500);
    input.Text("last words");
    PumpFor(800); // well under the five seconds of the autosave
    kill(pid, SIGTERM);
    int status = -1;
    const bool exited = Exits(pid, status, 20000);
    if (!exited) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(exited);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal, not by its own close";
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string pages;
    std::vector<std::string> names;
    CPosixFileSystem fs;
    ASSERT_TRUE(fs.ListFolder(store + "/html", names));
    for (const std::string& name : names)
        if (name.size() > 4 && name.substr(name.size() - 4) == ".htm")
            pages += DecodeUtf16File(ReadBytes(store + "/html/" + name));
    EXPECT_NE(pages.find("last words"), std::string::npos) << pages;
}

} // namespace
