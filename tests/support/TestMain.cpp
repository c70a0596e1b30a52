// Every test program starts here: a fixed time zone and locale (tests that
// need another set TZ themselves), and HOME and XDG_CONFIG_HOME in a private
// folder so that nothing touches the real home folder.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <clocale>
#include <cstdlib>
#include <ctime>

#include "tests/support/TestUtil.h"

int main(int argc, char** argv)
{
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    ::setenv("LC_ALL", "C.UTF-8", 1);
    std::setlocale(LC_ALL, "C.UTF-8");
    CTempDir home;
    ::setenv("HOME", home.Path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    ::unsetenv("XDG_DOCUMENTS_DIR");
    testing::InitGoogleMock(&argc, argv);
    return RUN_ALL_TESTS();
}
