#include "platform/Clock.h"

#include <ctime>

int64_t CSystemClock::Now()
{
    return static_cast<int64_t>(std::time(nullptr));
}

IClock& DefaultClock()
{
    static CSystemClock clock;
    return clock;
}
