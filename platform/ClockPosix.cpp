#include "platform/Clock.h"

#include <cstdlib>
#include <ctime>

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
