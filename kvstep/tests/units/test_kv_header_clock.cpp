// The export's header and administration dates on installed clocks: the
// time stamp and the dates are the clocks' moment, every other header text
// as the host gives it.

#include "kv_export_fixture.h"
#include "kv_test_support.h"

#include "IfUtil/st_stepfile.h"
#include "entities/st_localtime.h"
#include "kv_errorlog.h"
#include "kvif_application.h"
#include "kvo_host_objects.h"
#include "kvstep.h"
#include "occt_test_solids.h"

#include <gtest/gtest.h>

namespace {

std::time_t fixed_moment()
{
    return 1797841800;  // 2026-12-21T08:30:00 UTC
}

// The two clocks at one moment, in a zone five hours west of UTC, for a scope.
class installed_clocks {
public:
    installed_clocks()
        : clock_(st_install_clock(fixed_moment)),
          local_(st_install_local_clock(fixed_moment)),
          zone_(st_install_time_zone(&west_))
    {
    }
    ~installed_clocks()
    {
        st_install_clock(clock_);
        st_install_local_clock(local_);
        st_install_time_zone(zone_);
    }
    installed_clocks(const installed_clocks&) = delete;
    installed_clocks& operator=(const installed_clocks&) = delete;

private:
    const ST_FixedZone west_{-5 * 3600};
    st_clock clock_;
    st_local_clock local_;
    const ST_TimeZone* zone_;
};

}  // namespace

TEST(ExportHeaderClock, TheTimeStampAndTheDatesAreTheInstalledMoment)
{
    kv_set_part("box", {occt_test_solid_named("box").shape});
    auto* app = new KvoHostApplication;
    app->revision = 7;
    KvifApplication::Install(app, 0);
    {
        installed_clocks clocks;
        settings_file none(nullptr);
        ASSERT_EQ(stepfilesave("clocked.stp"), 1) << kv_last_log();
    }
    const kv_step_text file = kv_read_step_text("clocked.stp");
    EXPECT_EQ(file.file_name,
              (std::vector<std::string>{"clocked.stp", "2026-12-21T08:30:00", "", "", "KvStep 1.0", "Kvoria 7", ""}));
    EXPECT_NE(file.text.find("HEADER;\nFILE_DESCRIPTION (( 'STEP AP203' ),\n\t'1' );\nFILE_NAME ('clocked.stp',\n"
                             "\t'2026-12-21T08:30:00',\n\t( '' ),\n\t( '' ),\n\t'KvStep 1.0',\n\t'Kvoria 7',\n\t'' );\n"
                             "FILE_SCHEMA (( 'CONFIG_CONTROL_DESIGN' ));\nENDSEC;\n"),
              std::string::npos)
        << file.text.substr(0, 400);
    // The administration set's date and time: the local time, five hours west.
    ASSERT_EQ(file.count("CALENDAR_DATE"), 1);
    ASSERT_EQ(file.count("LOCAL_TIME"), 1);
    ASSERT_EQ(file.count("COORDINATED_UNIVERSAL_TIME_OFFSET"), 1);
    EXPECT_EQ(file.body.at(file.records("CALENDAR_DATE")[0]), " ( 2026, 21, 12 )");
    const long offset = file.records("COORDINATED_UNIVERSAL_TIME_OFFSET")[0];
    EXPECT_EQ(file.body.at(file.records("LOCAL_TIME")[0]), " ( 3, 30, 0., #" + std::to_string(offset) + " )");
    EXPECT_EQ(file.body.at(offset), " ( 5, 0, .BEHIND. )");
    KvifApplication::Install(nullptr, 0);
    app->Release();
}
