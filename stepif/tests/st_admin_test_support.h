#pragma once
// Helpers of the administrative-record tests: a fixed clock and zone for the
// length of a scope, and the written text of single records.

#include "entities/st_localtime.h"
#include "entities/st_nodechart.h"

#include <ctime>
#include <memory>
#include <string>

// 2026-12-21T09:05:03 UTC.
inline constexpr std::time_t st_test_moment = 1797843903;

// Sets the clock to a moment (changeable later) and the zone for a scope.
class st_fixed_local_clock {
public:
    explicit st_fixed_local_clock(long seconds_east = 0, std::time_t when = st_test_moment)
        : zone_(std::make_unique<ST_FixedZone>(seconds_east))
    {
        moment() = when;
        previous_clock_ = st_install_local_clock([] { return moment(); });
        previous_zone_ = st_install_time_zone(zone_.get());
    }
    ~st_fixed_local_clock()
    {
        st_install_local_clock(previous_clock_);
        st_install_time_zone(previous_zone_);
    }
    st_fixed_local_clock(const st_fixed_local_clock&) = delete;
    st_fixed_local_clock& operator=(const st_fixed_local_clock&) = delete;

    static std::time_t& moment()
    {
        static std::time_t when = st_test_moment;
        return when;
    }

private:
    std::unique_ptr<ST_FixedZone> zone_;
    st_local_clock previous_clock_;
    const ST_TimeZone* previous_zone_;
};

// The text one record writes.
inline std::string st_record_text(ST_RecNode* node, ST_NodeChart& chart)
{
    std::string text;
    BL_OStream out(text);
    node->write(out, chart);
    return text;
}

// The text every record of the chart writes, in chart order.
inline std::string st_chart_text(ST_NodeChart& chart)
{
    std::string text;
    BL_OStream out(text);
    for (ST_RecNode* node : chart.rec_list())
        node->write(out, chart);
    return text;
}
