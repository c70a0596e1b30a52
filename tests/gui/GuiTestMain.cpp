// The GUI test program: the real windows and the real WebKit engine, inside
// a running wxWidgets event loop on an X display (see scripts/with-xvfb.sh).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <wx/app.h>
#include <wx/debug.h>

#include "ui/app/QuillnoteApp.h"
#include "tests/support/TestUtil.h"

namespace {

int g_result = 1;

class CGuiTestApp : public wxApp {
public:
    bool OnInit() override
    {
        PrepareGuiProcess();
        // A failed wx check is a test failure, never a modal box.
        wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                              const wxString& msg) {
            ADD_FAILURE_AT(file.utf8_str(), line) << func << ": " << cond << " " << msg;
        });
        CallAfter([this] {
            g_result = RUN_ALL_TESTS();
            ExitMainLoop();
        });
        return true;
    }
};

} // namespace

int main(int argc, char** argv)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ::setenv("LC_ALL", "C.UTF-8", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
    testing::InitGoogleTest(&argc, argv);
    CTempDir home;
    ::setenv("HOME", home.Path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home / ".cache").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (home / ".local/share").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (home / "run").c_str(), 1);
    ::mkdir((home / "run").c_str(), 0700);
    ::unsetenv("XDG_DOCUMENTS_DIR");
    ::setenv("NO_AT_BRIDGE", "1", 1);
    // Links go to a stand-in for xdg-open that writes down what it was given.
    ::mkdir((home / "bin").c_str(), 0755);
    const std::string fake = home / "bin/xdg-open";
    std::ofstream(fake) << "#!/bin/sh\nprintf '%s\\n' \"$*\" >> \"$QN_OPEN_LOG\"\n";
    ::chmod(fake.c_str(), 0755);
    ::setenv("QN_OPEN_LOG", (home / "opened.log").c_str(), 1);
    ::setenv("PATH", (home.Path() + "/bin:" + std::getenv("PATH")).c_str(), 1);

    wxApp::SetInstance(new CGuiTestApp);
    wxEntry(argc, argv);
    return g_result;
}
