/*
 * Checks what the helper answers for an archive with no document, with a loader context and with
 * some other object as its document. The helper keeps no reference to the archive, so a new one is
 * built after each change of m_pDocument.
 */
#include "moArchiveHelper_c.h"

#include <gtest/gtest.h>

namespace {
class thing_c : public CObject {};

TEST(ArchiveHelper, TheLoaderContextsVersionModelAndLoadedObjects)
{
    CFile file;
    ASSERT_TRUE(file.Open("helper.bin", CFile::modeCreate | CFile::modeWrite));
    CArchive ar(&file, CArchive::store);
    // No context: every question about the document is a file exception.
    moArchiveHelper_c none(ar);
    EXPECT_FALSE(none.hasContext());
    // Start values that differ from the expected ones, so a call that does not throw fails the
    // checks below.
    int cause = -1;
    long os = 0;
    try {
        none.getVersion();
    } catch (CFileException* e) {
        cause = e->m_cause;
        os = e->m_lOsError;
        e->Delete();
    }
    EXPECT_EQ(cause, CFileException::genericException);
    EXPECT_EQ(os, -1);
    thing_c model, loaded;
    none.addLoadedObject(&loaded);  // nowhere to go: nothing happens

    // A stored 0 reads as 822, while 900, above the current version, comes back unchanged.
    struct row {
        int stored, read;
    } rows[] = {{0, 822}, {822, 822}, {447, 447}, {900, 900}};
    for (const row& r : rows) {
        moArchiveContext_c context(r.stored, &model);
        ar.m_pDocument = &context;
        moArchiveHelper_c helper(ar);
        EXPECT_EQ(helper.getVersion(), r.read);
        EXPECT_EQ(helper.getModel(), &model);
        helper.addLoadedObject(&loaded);
        helper.addLoadedObject(nullptr);
        // Two calls but one element: the null is not appended.
        EXPECT_EQ(context.getLoadedObjects().GetSize(), 1);
    }
    // Another kind of document is no loader context.
    ar.m_pDocument = &model;
    EXPECT_FALSE(moArchiveHelper_c(ar).hasContext());
    // The model is declared after the archive and so destroyed before it; the archive must not
    // keep pointing at it.
    ar.m_pDocument = nullptr;
}
}  // namespace
