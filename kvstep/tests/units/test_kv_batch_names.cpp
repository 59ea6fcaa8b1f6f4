// The batch entry's hold on the entity library's names: a write has every
// record written under its long entity name, whichever names were in force
// before; a read leaves them as they were.

#include "kv_export_fixture.h"

#include "entities/st_nodechart.h"
#include "entities/st_recnode.h"
#include "kv_errorlog.h"
#include "kvif_application.h"
#include "kvo_host_objects.h"
#include "kvstep.h"
#include "occt_test_solids.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

int run(const char* command, IKvoMain* application)
{
    std::vector<char> buffer(256, '\0');
    std::strncpy(buffer.data(), command, buffer.size() - 1);
    return RunKvoStepDLL(buffer.data(), application);
}

}  // namespace

TEST(BatchNames, AWriteSetsTheLongNamesAndAReadLeavesThemAsSet)
{
    kv_set_part("box", {occt_test_solid_named("box").shape});
    auto* app = new KvoHostApplication;
    // Under the short names the export writes them.
    st_set_primary_index(1);
    ASSERT_EQ(stepfilesave("short-names.stp"), 1) << kv_last_log();
    EXPECT_EQ(kv_read_step_text("short-names.stp").count("MNSLBR"), 1);
    // The batch write puts the long names in force and writes under them.
    EXPECT_EQ(run("x long-names.step w D", app), 1);
    EXPECT_EQ(st_entity_factory().primary_index(), 0);
    EXPECT_EQ(st_component_factory().primary_index(), 0);
    ASSERT_EQ(KV_ErrorLogHandler::last()->ok(), 1) << kv_last_log();
    const kv_step_text file = kv_read_step_text("long-names.step");
    EXPECT_EQ(file.count("MANIFOLD_SOLID_BREP"), 1);
    EXPECT_EQ(file.count("MNSLBR"), 0);
    // A batch read changes nothing of them.
    st_set_primary_index(1);
    EXPECT_EQ(run("x long-names.step 1 r D", app), 1);
    EXPECT_EQ(st_entity_factory().primary_index(), 1);
    st_set_primary_index(0);
    KvifApplication::Install(nullptr, 0);
    app->Release();
}
