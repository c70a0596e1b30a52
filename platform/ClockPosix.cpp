#include "platform/Clock.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <unistd.h>

int64_t CSystemClock::Now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

namespace {
IClock* g_defaultClock = nullptr;
} // namespace

IClock& DefaultClock()
{
    static CSystemClock clock;
    return g_defaultClock ? *g_defaultClock : clock;
}

void SetDefaultClock(IClock* clock)
{
    g_defaultClock = clock;
}

void PinLocalTimeZone()
{
    const char* tz = std::getenv("TZ");
    if (!tz || !*tz)
        ::setenv("TZ", ":/etc/localtime", 1);
    ::tzset();
}

bool ToLocalTime(int64_t t, std::tm& local)
{
    const std::time_t tt = static_cast<std::time_t>(t);
    return ::localtime_r(&tt, &local) != nullptr;
}

double ProcessAgeMilliseconds()
{
    // The process's start, in clock ticks since boot, is the 22nd field of
    // /proc/self/stat (after the command name, which may hold spaces).
    std::FILE* f = std::fopen("/proc/self/stat", "r");
    if (!f)
        return -1;
    char line[1024];
    const bool read = std::fgets(line, sizeof line, f) != nullptr;
    std::fclose(f);
    const char* end = read ? std::strrchr(line, ')') : nullptr;
    if (!end)
        return -1;
    unsigned long long start = 0;
    // Fields 3 to 21 are skipped; field 22 is the start time.
    if (std::sscanf(end + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu",
                    &start) != 1)
        return -1;
    timespec now{};
    if (clock_gettime(CLOCK_BOOTTIME, &now) != 0)
        return -1;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9 -
            static_cast<double>(start) / ticks) *
           1000.0;
}
