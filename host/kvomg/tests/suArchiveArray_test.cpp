/*
 * Saves a growable array, a null array and a made-up header to a file, then loads them back in the
 * same order into one variable. Each load therefore also shows what happens to the array already
 * held.
 */
#include "afx.h"
#include "suArchiveArray.h"
#include "suDynArray.h"

#include <gtest/gtest.h>

#include <vector>

namespace {
TEST(ArchiveArray, GrowableArraysRoundTripAndACountBeyondTheFileIsRefused)
{
    void* a = suDynArrayAlloc(8, 2, 1, 2);
    for (double v : {1.5, -2.0, 7.25})
        a = amDynamicArrayAdd(a, &v);
    {
        // The inner scope ends the archive and then the file, so the data is written out before
        // the file is opened for reading.
        CFile file;
        ASSERT_TRUE(file.Open("arrays.bin", CFile::modeCreate | CFile::modeWrite));
        CArchive ar(&file, CArchive::store);
        su_saveArray(ar, a);
        su_saveArray(ar, nullptr);
        ar << DWORD(8) << DWORD(1000000);  // a count the file cannot hold
    }
    amDynamicArrayFree(a);
    CFile file;
    ASSERT_TRUE(file.Open("arrays.bin", CFile::modeRead));
    CArchive ar(&file, CArchive::load);
    void* loaded = nullptr;
    su_loadArray(ar, loaded);
    ASSERT_EQ(amDynamicArrayCount(loaded), 3);
    const double* v = static_cast<const double*>(loaded);
    EXPECT_EQ(std::vector<double>(v, v + 3), (std::vector<double>{1.5, -2.0, 7.25}));
    su_loadArray(ar, loaded);  // replaces (and frees) what it held
    EXPECT_EQ(amDynamicArrayCount(loaded), 0);
    // Starts at a value that is not the expected cause, so a load that throws nothing fails the
    // check.
    int cause = -1;
    try {
        su_loadArray(ar, loaded);
    } catch (CArchiveException* e) {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(cause, CArchiveException::endOfFile);
    EXPECT_EQ(amDynamicArrayCount(loaded), 0);  // left as it was
    amDynamicArrayFree(loaded);
}
}  // namespace
