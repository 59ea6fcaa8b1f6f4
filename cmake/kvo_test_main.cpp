// The main of every test program. ctest runs each test case as a process of
// its own, all of a suite in one working folder and many at once; files a
// module writes to the current folder ("zem.jou", written images and STEP
// files) would race. Each process therefore works in a folder of its own
// below that one, removed again when every test passed.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    namespace fs = std::filesystem;
    std::error_code error;
    const fs::path run = fs::current_path(error) / ("run-" + std::to_string(::getpid()));
    const bool own_folder = !error && fs::create_directories(run, error) && !error;
    if (own_folder)
        fs::current_path(run, error);
    const int result = RUN_ALL_TESTS();
    if (own_folder && result == 0) {
        fs::current_path(run.parent_path(), error);
        fs::remove_all(run, error);
    }
    return result;
}
