/*
 * Tests CArchive by storing values and objects to files in the working directory, then checking
 * the bytes, the reloaded objects or the cause of the exception raised. Two small serializable
 * classes supply the objects. with_archive opens a file and runs a test body on an archive over
 * it, and archive_cause turns a thrown CArchiveException into a number that can be compared. The
 * later tests feed in damaged or shortened files and expect a particular cause for each.
 */
#include "afx.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

// Classes with linkage, so that their records can be found by name.
class archived_point_c : public CObject {
    DECLARE_SERIAL(archived_point_c)
public:
    double x = 0, y = 0;
    CObject* next = nullptr;  // not owned
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring()) {
            ar << x << y;
            // Stores the linked object from inside this one's own Serialize, so writing one point
            // writes everything reachable through next. The loading branch must read the fields in
            // the same order.
            ar.WriteObject(next);
        } else {
            ar >> x >> y;
            // A null class record places no demand on the class of the object read.
            next = ar.ReadObject(nullptr);
        }
    }
};
// The high bit is VERSIONABLE_SCHEMA, which leaves 1 as the schema number.
IMPLEMENT_SERIAL(archived_point_c, CObject, 0x80000001)

class archived_label_c : public CObject {
    DECLARE_SERIAL(archived_label_c)
public:
    CString text;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << text;
        else
            ar >> text;
    }
};
// A plain schema of 2 without the versionable bit; the bad-schema row below stores 3 for this
// class.
IMPLEMENT_SERIAL(archived_label_c, CObject, 0x2)

namespace {
std::vector<unsigned char> bytes_of(const char* name)
{
    std::ifstream in(name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_bytes(const char* name, const std::vector<unsigned char>& bytes)
{
    std::ofstream out(name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Runs `body` on an archive over `name` opened for storing or loading.
template <class F>
void with_archive(const char* name, UINT mode, F body)
{
    // Declared before the archive, so it is destroyed after the archive that points to it.
    CFile file;
    // A failed assertion returns from this helper only: body is not run, but the calling test goes
    // on.
    ASSERT_TRUE(file.Open(name, mode == CArchive::store ? CFile::modeCreate | CFile::modeWrite : CFile::modeRead));
    CArchive ar(&file, mode);
    body(ar);
    ar.Close();
}

// The cause of the CArchiveException that `body` raises, -1 when none.
template <class F>
int archive_cause(F body)
{
    try {
        body();
    } catch (CArchiveException* e) {
        // The cause is copied out first because Delete frees the exception. Exceptions of other
        // types pass through to the test.
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

TEST(CArchive, PrimitivesAreLittleEndianAndReadBack)
{
    with_archive("primitives.bin", CArchive::store, [](CArchive& ar) {
        ar << BYTE(0xAB) << short(-2) << WORD(0x1234) << int(-70000) << DWORD(0xDEADBEEF) << 1.5
           << CString("h\xe9llo");
    });
    // Lowest byte first: -2 is FE FF, and -70000 is 0xFFFEEE90, stored as 90 EE FE FF. The double
    // 1.5 is six zero bytes followed by F8 3F, and the string is a four-byte length of 5 followed
    // by its characters without a terminator. The sizes 1, 2, 2, 4, 4, 8 and 9 add up to the 30
    // bytes checked below.
    std::vector<unsigned char> expected = {0xAB, 0xFE, 0xFF, 0x34, 0x12, 0x90, 0xEE, 0xFE, 0xFF, 0xEF, 0xBE, 0xAD,
                                           0xDE, 0, 0, 0, 0, 0, 0, 0xF8, 0x3F, 5, 0, 0, 0, 'h', 0xE9, 'l', 'l', 'o'};
    EXPECT_EQ(bytes_of("primitives.bin"), expected);
    with_archive("primitives.bin", CArchive::load, [](CArchive& ar) {
        BYTE b;
        short s;
        WORD w;
        int i;
        DWORD d;
        double x;
        CString t;
        EXPECT_EQ(ar.GetBytesLeft(), 30u);
        ar >> b >> s >> w >> i >> d >> x >> t;
        EXPECT_EQ(b, 0xAB);
        EXPECT_EQ(s, -2);
        EXPECT_EQ(w, 0x1234);
        EXPECT_EQ(i, -70000);
        EXPECT_EQ(d, 0xDEADBEEFu);
        EXPECT_EQ(x, 1.5);
        EXPECT_EQ(t, "h\xe9llo");
        EXPECT_EQ(ar.GetBytesLeft(), 0u);
        // With nothing left, even a single byte must raise the end-of-file cause.
        EXPECT_EQ(archive_cause([&] { ar >> b; }), CArchiveException::endOfFile);
        EXPECT_TRUE(ar.IsLoading());
    });
}

// An object written twice is stored once and then referenced; loading makes
// it again by its class record, and the reference finds it.
TEST(CArchive, ObjectsAreStoredOnceAndMadeAgainByClass)
{
    archived_point_c a, b;
    a.x = 1;
    a.y = 2;
    a.next = &b;
    b.x = 3;
    b.next = &a;  // a cycle back to an object being written
    with_archive("objects.bin", CArchive::store, [&](CArchive& ar) {
        ar.WriteObject(&a);
        // b was already written through a.next, so this call stores just a reference to it.
        ar.WriteObject(&b);
        ar.WriteObject(nullptr);
    });
    with_archive("objects.bin", CArchive::load, [](CArchive& ar) {
        // Loading the first point also loads the second, whose next refers back to the first while
        // that one is still being read.
        std::unique_ptr<CObject> first(ar.ReadObject(RUNTIME_CLASS(archived_point_c)));
        auto* p = static_cast<archived_point_c*>(first.get());
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->GetRuntimeClass(), RUNTIME_CLASS(archived_point_c));
        EXPECT_EQ(p->y, 2.0);
        auto* q = static_cast<archived_point_c*>(p->next);
        ASSERT_NE(q, nullptr);
        // next does not own its target, so the second point needs an owner of its own here.
        std::unique_ptr<CObject> owned_q(q);
        EXPECT_EQ(q->x, 3.0);
        EXPECT_EQ(q->next, p);
        EXPECT_EQ(ar.ReadObject(nullptr), q);
        EXPECT_EQ(ar.ReadObject(nullptr), nullptr);
        // Two objects were made; the references and the null add no entries.
        ASSERT_EQ(ar.GetLoadedObjects().size(), 2u);
        EXPECT_TRUE(ar.GetLoadedObjects()[0].handedOver);
    });
    EXPECT_LT(bytes_of("objects.bin").size(), 100u);
}

TEST(CArchive, ExtractionRefusesAnotherClassAndBadTagsAndSchemas)
{
    archived_label_c label;
    label.text = "x";
    with_archive("label.bin", CArchive::store, [&](CArchive& ar) {
        ar.WriteObject(&label);
        ar.WriteObject(&label);
    });
    with_archive("label.bin", CArchive::load, [](CArchive& ar) {
        archived_point_c* wrong = nullptr;
        // The file holds a label, which is not derived from the point class asked for.
        EXPECT_EQ(archive_cause([&] { afx_extract(ar, wrong); }), CArchiveException::badClass);
        EXPECT_TRUE(ar.GetLoadedObjects().empty());  // refused before anything was made
    });
    with_archive("label.bin", CArchive::load, [](CArchive& ar) {
        archived_label_c* first = nullptr;
        afx_extract(ar, first);
        // Takes ownership before the second extraction, which refers to this same label and must
        // fail without making another.
        std::unique_ptr<CObject> owned(first);
        EXPECT_EQ(first->text, "x");
        archived_point_c* second = nullptr;
        // The class check covers references to objects already loaded as well as new ones.
        EXPECT_EQ(archive_cause([&] { afx_extract(ar, second); }), CArchiveException::badClass);
    });
    // Each row is a complete small file with a single fault, paired with the cause it must raise.
    // The CObject row names a registered class, but its record has no creation function, so no
    // object can be made from it.
    struct row {
        const char* name;
        std::vector<unsigned char> bytes;
        int cause;
    } rows[] = {
        {"unknown tag", {9, 0, 0, 0}, CArchiveException::badIndex},
        {"reference to nothing", {1, 0, 0, 0, 0, 0, 0, 0}, CArchiveException::badIndex},
        {"unknown class index", {3, 0, 0, 0, 5, 0, 0, 0}, CArchiveException::badIndex},
        {"unknown class", {2, 0, 0, 0, 1, 0, 0, 0x80, 3, 0, 0, 0, 'n', 'o', 'x'}, CArchiveException::badClass},
        {"abstract class", {2, 0, 0, 0, 0xFF, 0xFF, 0, 0, 7, 0, 0, 0, 'C', 'O', 'b', 'j', 'e', 'c', 't'},
         CArchiveException::badClass},
        {"schema of another version",
         {2, 0, 0, 0, 3, 0, 0, 0, 16, 0, 0, 0, 'a', 'r', 'c', 'h', 'i', 'v', 'e', 'd', '_', 'l', 'a', 'b', 'e', 'l',
          '_', 'c'},
         CArchiveException::badSchema},
        {"string longer than the file", {2, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 'a'}, CArchiveException::endOfFile},
    };
    for (const row& r : rows) {
        write_bytes("bad.bin", r.bytes);
        with_archive("bad.bin", CArchive::load, [&](CArchive& ar) {
            // Deleting the result frees the object should a row load without raising; the name
            // tells which row failed.
            EXPECT_EQ(archive_cause([&] { delete ar.ReadObject(nullptr); }), r.cause) << r.name;
        });
    }
}

// Cut short at any byte, a stored list of objects is refused with the end of
// the file and nothing is read past it.
TEST(CArchive, AFileCutShortAnywhereEndsWithEndOfFile)
{
    archived_point_c a, b;
    // b is first reached through a, so its own place in the array below becomes a reference to an
    // object already stored.
    a.next = &b;
    archived_label_c label;
    label.text = "label text";
    CObArray array;
    array.Add(&a);
    array.Add(&label);
    array.Add(&b);
    array.Add(nullptr);
    CUIntArray numbers;
    numbers.Add(7);
    numbers.Add(9);
    with_archive("whole.bin", CArchive::store, [&](CArchive& ar) {
        array.Serialize(ar);
        numbers.Serialize(ar);
    });
    const std::vector<unsigned char> whole = bytes_of("whole.bin");
    // The loop includes the full length, so its last pass checks that the uncut file loads without
    // an exception.
    for (size_t cut = 0; cut <= whole.size(); ++cut) {
        write_bytes("cut.bin", std::vector<unsigned char>(whole.begin(), whole.begin() + static_cast<long>(cut)));
        with_archive("cut.bin", CArchive::load, [&](CArchive& ar) {
            CObArray loaded;
            CUIntArray loadedNumbers;
            int cause = archive_cause([&] {
                loaded.Serialize(ar);
                loadedNumbers.Serialize(ar);
            });
            // A load that stops midway can leave objects that never reached the array. The
            // archive's list is used because it has them all, and it names b once although both
            // a.next and the array point to it.
            for (const CArchive::loaded_object& o : ar.GetLoadedObjects())
                delete o.object;
            if (cut == whole.size()) {
                EXPECT_EQ(cause, -1);
                // The null element counts towards the size: a, label, b and null make 4.
                EXPECT_EQ(loaded.GetSize(), 4);
                EXPECT_EQ(loadedNumbers.GetAt(1), 9u);
            } else {
                EXPECT_EQ(cause, CArchiveException::endOfFile) << "cut at " << cut;
            }
        });
    }
}
}  // namespace
