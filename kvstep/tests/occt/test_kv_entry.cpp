// The add-in's entry points as the host calls them: the install registers the
// two file types whose callback texts name the exports, and the batch entry
// reads or writes the file its command names, with the resource library and
// the disposition exchange.

#include "kv_export_fixture.h"

#include "kv_errorlog.h"
#include "kvif_application.h"
#include "kvo_host_objects.h"
#include "kvoigs.h"
#include "kvstep.h"
#include "occt_test_solids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fstream>
#include <sys/stat.h>
#include <vector>

namespace {

bool exists(const std::string& path)
{
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// Runs a batch command in a buffer of exactly 256 bytes (as the host's), so
// that a write past it is the sanitizer's to see; answers the buffer's text.
std::string run(const std::string& command, IKvoMain* application, int& answer)
{
    std::vector<char> buffer(256, '\0');
    std::strncpy(buffer.data(), command.c_str(), buffer.size() - 1);
    answer = RunKvoStepDLL(buffer.data(), application);
    return std::string(buffer.data());
}

class BatchEntry : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::setenv("KVO_LANGUAGE_FOLDER", KVO_RESOURCE_FOLDER, 1);
        app_ = new KvoHostApplication;
        kvoigs_host() = kvoigs_exchange();
        KV_DesPartMgr::TheMgr().clear();
        kv_set_part("box", {occt_test_solid_named("box").shape});
        ASSERT_EQ(stepfilesave("batch-box.stp"), 1) << kv_last_log();
        std::ifstream in("batch-box.stp", std::ios::binary);
        std::ofstream("batch-box.step", std::ios::binary) << in.rdbuf();
    }
    void TearDown() override
    {
        KvifApplication::Install(nullptr, 0);
        app_->Release();
        ::unsetenv("KVO_LANGUAGE_FOLDER");
    }
    KvoHostApplication* app_ = nullptr;
};

}  // namespace

TEST(AddInInstall, RegistersTheTwoFileTypesWhoseCallbacksNameTheExports)
{
    auto* app = new KvoHostApplication;
    EXPECT_EQ(InitUserDLL3(app), 97001);
    ASSERT_EQ(app->fileTypes.size(), 2u);
    const KvoHostApplication::file_type& save = app->fileTypes[0];
    EXPECT_TRUE(save.save);
    EXPECT_EQ(save.callback, "DOZEDOVED@stepfilesave");
    EXPECT_EQ(save.filter, "stp\nSTP files (*.stp)");
    EXPECT_EQ(save.flag, 1);
    const KvoHostApplication::file_type& open = app->fileTypes[1];
    EXPECT_FALSE(open.save);
    EXPECT_EQ(open.callback, "KVOSTEP@stepfileopen");
    EXPECT_EQ(open.filter, "stp\nSTEP files (*.stp)");
    EXPECT_EQ(KvifApplication::TheApp().install_mode(), 1);
    // The host finds each callback by the name after its "@".
    void* library = dlopen("libKvoStep.so", RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr) << dlerror();
    for (const auto& type : app->fileTypes) {
        const std::string name = type.callback.substr(type.callback.find('@') + 1);
        void* callback = dlsym(library, name.c_str());
        EXPECT_EQ(callback, type.save ? reinterpret_cast<void*>(&stepfilesave) : reinterpret_cast<void*>(&stepfileopen))
            << name;
    }
    dlclose(library);
    // The framework made the add-in's two applets from their registrations.
    std::vector<std::string> names;
    for (const FH_Object* applet : KvifApplication::TheApp().applets())
        names.push_back(applet->name().long_name());
    EXPECT_EQ(std::count(names.begin(), names.end(), "kv_stepsave_app"), 1);
    EXPECT_EQ(std::count(names.begin(), names.end(), "kv_stepopen_app"), 1);
    // Installing again makes no second applet.
    const std::size_t applets = KvifApplication::TheApp().applets().size();
    EXPECT_EQ(InitUserDLL3(app), 97001);
    EXPECT_EQ(KvifApplication::TheApp().applets().size(), applets);
    KvifApplication::Install(nullptr, 0);
    app->Release();
}

TEST_F(BatchEntry, AnEmptyCommandAnswersZeroAndDoesNothing)
{
    const int activations = KV_Message_Mgr::activations();
    int answer = -1;
    EXPECT_EQ(run("", app_, answer), "");
    EXPECT_EQ(answer, 0);
    EXPECT_EQ(KV_Message_Mgr::activations(), activations);
    EXPECT_EQ(kvoigs_host().gets, 0);
}

TEST_F(BatchEntry, AReadWithFlagZeroLoadsTheResourcesAndLeavesTheReturnedDisposition)
{
    kvoigs_host().reply = "DONE";
    const int activations = KV_Message_Mgr::activations();
    int answer = 0;
    EXPECT_EQ(run("x batch-box.step 0 r 7,1,2", app_, answer), "DONE");
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(KV_Message_Mgr::activations(), activations + 1);
    EXPECT_NE(KV_Message_Mgr::active(), nullptr) << "kvostepres.so in " << KVO_RESOURCE_FOLDER;
    // The disposition text went to KVOIGS, which set the values it names.
    EXPECT_EQ(kvoigs_host().received, "7,1,2");
    EXPECT_EQ(kvoigs_host().returned.size(), 8u);
    EXPECT_EQ(kvoigs_host().returned[1], 1);  // the application's first setting, as read
    EXPECT_EQ(KvifApplication::TheApp().disposition_a, 1);
    EXPECT_EQ(KvifApplication::TheApp().disposition_b, 2);
    // The file was read: one part of the box.
    EXPECT_EQ(KV_DesPartMgr::TheMgr().made().size(), 1u);
    EXPECT_EQ(KV_ErrorLogHandler::last()->ok(), 1) << kv_last_log();
    EXPECT_EQ(KvifApplication::TheApp().install_mode(), 0);
}

TEST_F(BatchEntry, AReadWithAnotherFlagLeavesTheResourcesUnloaded)
{
    const int activations = KV_Message_Mgr::activations();
    int answer = 0;
    EXPECT_EQ(run("x batch-box.step 1 r D", app_, answer), "D");  // KVOIGS echoes what it was given
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(KV_Message_Mgr::activations(), activations);
    EXPECT_EQ(KV_DesPartMgr::TheMgr().made().size(), 1u);
}

TEST_F(BatchEntry, AWriteLoadsTheResourcesAndExportsToThePathInItsOwnCase)
{
    const int activations = KV_Message_Mgr::activations();
    std::remove("Batch-Out.step");
    int answer = 0;
    const std::string left = run("x Batch-Out.step extra w D", app_, answer);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(left, "x Batch-Out.step extra w D");  // a write leaves the command as it was
    EXPECT_EQ(KV_Message_Mgr::activations(), activations + 1);
    ASSERT_TRUE(exists("Batch-Out.step"));
    EXPECT_FALSE(exists("batch-out.step"));
    const kv_step_text file = kv_read_step_text("Batch-Out.step");
    EXPECT_EQ(file.count("MANIFOLD_SOLID_BREP"), 1);
    EXPECT_EQ(file.file_name.at(0), "Batch-Out.step");
    EXPECT_EQ(kvoigs_host().gets, 0);
}

// The batch path is cut just after ".step" in its file name only: a folder
// named with ".step" stays whole, and the case is kept.
TEST_F(BatchEntry, APathIsCutAfterStepInItsFileNameOnly)
{
    mkdir("Batch.step.d", 0755);
    const struct {
        const char* command;
        const char* written;
    } cases[] = {
        {"x Batch.step.d/Out.STEP.bak w D", "Batch.step.d/Out.STEP"},
        {"x Batch.step.d/Two Words.Step w D", "Batch.step.d/Two Words.Step"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        std::remove(c.written);
        int answer = 0;
        run(c.command, app_, answer);
        EXPECT_EQ(answer, 1);
        EXPECT_TRUE(exists(c.written));
        EXPECT_EQ(KV_ErrorLogHandler::last()->path(), c.written);
        EXPECT_EQ(KV_ErrorLogHandler::last()->ok(), 1) << kv_last_log();
    }
    EXPECT_FALSE(exists("Batch.step"));
}

TEST_F(BatchEntry, ACommandOfTwoWordsWritesNothingAndAnswersOne)
{
    int answer = 0;
    const KV_ErrorLogHandler* before = KV_ErrorLogHandler::last();
    run("a b", app_, answer);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(KV_ErrorLogHandler::last(), before) << "no file was opened";
}

TEST_F(BatchEntry, ALongDispositionTextIsCutToTheBuffer)
{
    kvoigs_host().reply = std::string(300, 'd');
    int answer = 0;
    const std::string left = run("x batch-box.step 1 r D", app_, answer);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(left, std::string(255, 'd'));
}

TEST_F(BatchEntry, APathWithoutStepIsTheWholeRemainingText)
{
    std::ifstream in("batch-box.stp", std::ios::binary);
    std::ofstream("batch box 2", std::ios::binary) << in.rdbuf();
    int answer = 0;
    run("x batch box 2 r D", app_, answer);
    EXPECT_EQ(answer, 1);
    EXPECT_EQ(KV_ErrorLogHandler::last()->path(), "batch box 2");
    EXPECT_EQ(KV_ErrorLogHandler::last()->ok(), 1) << kv_last_log();
}
