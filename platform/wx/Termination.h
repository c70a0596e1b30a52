#pragma once
#include <functional>

// Calls `close` on the UI thread, from the event loop, when the process is
// asked to stop (SIGTERM, SIGHUP when the session's terminal goes, SIGINT),
// so that the program ends as its own Exit command ends it. A second request
// while the first is handled ends the process at once.
void InstallTerminationHandler(std::function<void()> close);

// Answers every modal dialog that is open, the native message boxes among
// them, with Cancel, so that the loops they run end and a close can follow.
void EndModalDialogs();
