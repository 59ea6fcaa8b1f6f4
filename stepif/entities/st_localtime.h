#pragma once
// The local clock of the administrative records: the date, the time and the
// offset from UTC that CALENDAR_DATE, LOCAL_TIME and
// COORDINATED_UNIVERSAL_TIME_OFFSET write. The clock and the time zone are
// injectable so that written records can be compared byte for byte.

#include <ctime>

// One moment on the local clock.
struct st_local_moment {
    int year = 0;    // four digits
    int month = 0;   // 1 to 12
    int day = 0;     // day of the month
    int hour = 0;    // 0 to 23
    int minute = 0;
    int second = 0;
    // Seconds the local time lies west of UTC at this moment, daylight saving
    // included (negative east of UTC).
    long seconds_west = 0;
};

// A time zone: breaks a moment down into local time.
class ST_TimeZone {
public:
    virtual ~ST_TimeZone() = default;
    virtual st_local_moment local(std::time_t when) const = 0;
};

// The machine's zone (TZ and the system's rules, refreshed at every call).
class ST_MachineZone : public ST_TimeZone {
public:
    st_local_moment local(std::time_t when) const override;
};

// A zone at a fixed offset from UTC, without daylight saving.
class ST_FixedZone : public ST_TimeZone {
public:
    explicit ST_FixedZone(long seconds_east) : seconds_east_(seconds_east) {}
    st_local_moment local(std::time_t when) const override;

private:
    long seconds_east_;
};

// Installs the clock (seconds since the epoch; null: the system clock) and the
// zone (null: the machine's zone; not owned). Each answers the previous one.
using st_local_clock = std::time_t (*)();
st_local_clock st_install_local_clock(st_local_clock clock);
const ST_TimeZone* st_install_time_zone(const ST_TimeZone* zone);

// The current moment on the installed clock, in the installed zone.
st_local_moment st_local_now();
