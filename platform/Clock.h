#pragma once
#include <cstdint>
#include <ctime>

// Seconds since 1970-01-01 00:00 UTC. Everything that stamps or schedules takes
// its time from an IClock so that tests and `quillnote-cli --now` can fix it.
class IClock {
public:
    virtual ~IClock() = default;
    virtual int64_t Now() = 0;
};

class CSystemClock : public IClock {
public:
    int64_t Now() override;
};

// A clock that stands still until it is set again.
class CFixedClock : public IClock {
public:
    explicit CFixedClock(int64_t now) : m_now(now) {}
    int64_t Now() override { return m_now; }
    void Set(int64_t now) { m_now = now; }
    void Advance(int64_t seconds) { m_now += seconds; }

private:
    int64_t m_now;
};

// The clock of every part that is not given one: the system's, unless a
// test has put another in its place (none puts the system's back). Set it
// before the parts that take it are made; they keep the one they found.
IClock& DefaultClock();
void SetDefaultClock(IClock* clock);

// Makes the C library read the local time zone once instead of checking
// /etc/localtime on every local-time conversion (glibc does when TZ is unset).
// Call at program start, before any thread is made.
void PinLocalTimeZone();

// The calendar time in the local time zone of `t`; false when the system cannot tell it.
[[nodiscard]] bool ToLocalTime(int64_t t, std::tm& local);

// How long this process has run, in milliseconds (to the system's clock
// tick, 10 ms); -1 when the system cannot tell.
double ProcessAgeMilliseconds();
