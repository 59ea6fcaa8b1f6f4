/*
 * Gives the current local time by handing the installed clock's reading to the installed zone.
 * Both are process-wide pointers that start at the system clock and the machine's zone, so an
 * install changes what later calls of st_local_now answer.
 */
#include "entities/st_localtime.h"

namespace {

std::time_t system_clock()
{
    return std::time(nullptr);
}

st_local_moment moment_of(const std::tm& broken, long seconds_west)
{
    st_local_moment moment;
    moment.year = broken.tm_year + 1900;
    moment.month = broken.tm_mon + 1;
    moment.day = broken.tm_mday;
    moment.hour = broken.tm_hour;
    moment.minute = broken.tm_min;
    moment.second = broken.tm_sec;
    moment.seconds_west = seconds_west;
    return moment;
}

const ST_MachineZone machine_zone;
st_local_clock local_clock = system_clock;
const ST_TimeZone* time_zone = &machine_zone;

}  // namespace

st_local_moment ST_MachineZone::local(std::time_t when) const
{
    // localtime_r need not look at TZ by itself, so without this call a changed TZ could go
    // unseen.
    tzset();
    std::tm broken{};
    localtime_r(&when, &broken);
    // The offset of this very moment (tm_gmtoff), so that a summer time is
    // written with its summer offset, as the local time beside it.
    return moment_of(broken, -broken.tm_gmtoff);
}

st_local_moment ST_FixedZone::local(std::time_t when) const
{
    // Shifting first lets the UTC breakdown give local fields: with 3600 seconds east, moment 0
    // has hour 1 and a west offset of -3600.
    const std::time_t shifted = when + seconds_east_;
    std::tm broken{};
    gmtime_r(&shifted, &broken);
    return moment_of(broken, -seconds_east_);
}

st_local_clock st_install_local_clock(st_local_clock clock)
{
    st_local_clock previous = local_clock;
    local_clock = clock ? clock : system_clock;
    return previous;
}

const ST_TimeZone* st_install_time_zone(const ST_TimeZone* zone)
{
    const ST_TimeZone* previous = time_zone;
    time_zone = zone ? zone : &machine_zone;
    return previous;
}

st_local_moment st_local_now()
{
    return time_zone->local(local_clock());
}
