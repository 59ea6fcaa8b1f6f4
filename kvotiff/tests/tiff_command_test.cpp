/*
 * Checks how a command string is split into words and what whole requests do to the add-in's one
 * application object. The parser test calls parse_tiff_command alone; the others send commands
 * through the fixture's run(), then look at the result, at getTifApp(), at the files written and
 * at the messages shown. Requests within one test share that object, so later ones build on the
 * modes and path left by earlier ones. The fixture deletes the object before and after each test,
 * which is what makes the initial modes and the "no object yet" answers hold.
 */
#include "tiff_host_fixture.h"
#include "tiff_messages.h"

#include <memory>

namespace {

// Words are taken from the end of the command, which is what lets a path contain blanks: in "x
// /tmp/a b c.tif a 0 0 w" the last word is the mode, the two before it are colour and compression.
// The extension starts after the last dot of the file name; a dot in a folder such as v1.2 does
// not count.
TEST(TiffCommand, SplitsTheWordsOfSaveAndOpenRequests)
{
    struct {
        const char* command;
        const char* mode;
        // Always the third word from the end. A read request has no mode digits, so its path word
        // lands here and the "a" lands in the colour.
        const char* compression;
        const char* colour;
        const char* path;
        const char* extension;
    } cases[] = {
        {"x C:\\Images\\Part One.TIF a 1 0 w", "w", "1", "0", "C:\\Images\\Part One", "TIF"},
        {"x c:\\img\\view.bmp a r", "r", "c:\\img\\view.bmp", "a", "c:\\img\\view", "bmp"},
        {"x /tmp/shot.tiff a 2 1 w", "w", "2", "1", "/tmp/shot", "tiff"},
        {"x /tmp/ends-with-dot. a 1 0 w", "w", "1", "0", "/tmp/ends-with-dot", ""},
        {"x /tmp/no-dot a 1 0 w", "w", "1", "0", "/tmp/no-dot", ""},
        {"x /tmp/v1.2/no-dot a 1 0 w", "w", "1", "0", "/tmp/v1.2/no-dot", ""},
        {"x C:\\v1.2\\pic a r", "r", "C:\\v1.2\\pic", "a", "C:\\v1.2\\pic", ""},
        {"x /tmp/a b c.tif a 0 0 w", "w", "0", "0", "/tmp/a b c", "tif"},
        {"w", "w", "", "", "", ""},
    };
    for (const auto& c : cases) {
        tiff_request r = parse_tiff_command(c.command);
        EXPECT_EQ(r.mode, c.mode) << c.command;
        EXPECT_EQ(r.compressionWord, c.compression) << c.command;
        EXPECT_EQ(r.colourWord, c.colour) << c.command;
        EXPECT_EQ(r.path, c.path) << c.command;
        EXPECT_EQ(r.extension, c.extension) << c.command;
    }
}

using TiffRequests = TiffHost;

// The steps run in order on one object, and each expected value depends on the rows before it. A
// word that names no mode leaves the stored one: "9 9" keeps the initial 0 and 3, while "1 0" sets
// 1 and 0, which then survive "0 7".
TEST_F(TiffRequests, ModesAndPathCarryOverBetweenRequests)
{
    makeView(20, 10);
    struct {
        const char* command;
        int result;
        int compression;
        int colour;
        const char* path;
    } steps[] = {
        // initial modes: no compression, colour
        {"x req-a.tif a 9 9 w", 1, 0, 3, "req-a.tif"},
        {"x req-b.tif a 1 0 w", 1, 1, 0, "req-b.tif"},
        {"x req-c.tif a 0 7 w", 1, 1, 0, "req-c.tif"},   // "0" and "7" keep both modes
        {"x req-d a 3 0 w", 1, 1, 0, "req-d.tif"},       // "3" keeps the compression; no "." gets "tif"
        {"x req-e. a 2 0 w", 1, 2, 0, "req-e.tif"},
        {"x Req F.TIFF a 1 1 w", 1, 1, 3, "Req F.TIFF"}, // blanks and case kept
        {"x  a 1 0 w", 1, 1, 0, "Req F.TIFF"},           // no path: the stored one, unchanged
    };
    for (const auto& s : steps) {
        file(s.path);
        EXPECT_EQ(run(s.command), s.result) << s.command;
        tiffApplication* t = getTifApp();
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->core().getCompressionMode(), s.compression) << s.command;
        EXPECT_EQ(t->core().getColourMode(), s.colour) << s.command;
        EXPECT_EQ(t->core().getPath(), s.path) << s.command;
        FILE* f = std::fopen(s.path, "rb");
        EXPECT_NE(f, nullptr) << s.path << " not written";
        if (f)
            std::fclose(f);
    }
    // One save for each of the seven steps, including the last, whose file was already on disk
    // from the step before.
    EXPECT_EQ(document()->imageSavedCalls, 7);
    EXPECT_EQ(afx_wait_cursor_depth(), 0);
}

// The answer comes before an application object is made or the host is called. That is why
// InitUserDLL3 still gives its first-time answer afterwards.
TEST_F(TiffRequests, EmptyCommandAnswersOneAndMakesNothing)
{
    EXPECT_EQ(RunKvoTIFDLL("", app), 1);
    EXPECT_EQ(RunKvoTIFDLL(nullptr, app), 1);
    EXPECT_EQ(getTifApp(), nullptr);
    EXPECT_EQ(InitUserDLL3(), 97001);
    EXPECT_TRUE(app->calls.empty());
}

// Initialising does not make the object, so repeating it changes nothing; the first request makes
// it, and from then on the answer is -1.
TEST_F(TiffRequests, SecondInitialisationAfterARequestAnswersMinusOne)
{
    EXPECT_EQ(InitUserDLL3(), 97001);
    EXPECT_EQ(InitUserDLL3(), 97001);
    makeView(8, 8);
    file("init.tif");
    EXPECT_EQ(run("x init.tif a 1 0 w"), 1);
    EXPECT_EQ(InitUserDLL3(), -1);
    EXPECT_EQ(getTifApp(), tiffApplication::getApp());
}

TEST_F(TiffRequests, AutomationLinkFindsTheRunningApplication)
{
    ASSERT_EQ(app->registerRunning(), S_OK);
    makeView(8, 8);
    file("link.tif");
    EXPECT_EQ(run("x link.tif a 1 0 w"), 1);
    EXPECT_EQ(shown(TIFF_MSG_NO_AUTOMATION), 0u);
    EXPECT_EQ(app->references(), 3u) << "ours, the running-object table's and the add-in's";
}

TEST_F(TiffRequests, AutomationLinkStartsTheServerThroughAPartDocument)
{
    ASSERT_EQ(app->registerRunning(), S_OK);
    app->revokeRunning();
    // The part document's ProgID alone is enough.
    ASSERT_EQ(KvoRegisterProgID(u"KvoPart.Document", CLSID_KvoPartDocument,
                                [] { return static_cast<IUnknown*>(static_cast<IKvoDocument*>(new KvoHostDocument(nullptr))); }),
              S_OK);
    makeView(8, 8);
    file("link2.tif");
    EXPECT_EQ(run("x link2.tif a 1 0 w"), 1);
    EXPECT_EQ(shown(TIFF_MSG_NO_AUTOMATION), 0u);
    // TearDown revokes only the running application, so the ProgID registered here has to be
    // withdrawn by the test itself.
    KvoRevokeProgID(u"KvoPart.Document");
}

TEST_F(TiffRequests, NoAutomationShowsItsMessageAndTheRequestGoesOn)
{
    makeView(8, 8);
    file("nolink.tif");
    EXPECT_EQ(run("x nolink.tif a 1 0 w"), 1);
    EXPECT_EQ(shownIds(), std::vector<unsigned>{TIFF_MSG_NO_AUTOMATION});
    // made once: a second request does not try again
    EXPECT_EQ(run("x nolink.tif a 1 0 w"), 1);
    EXPECT_EQ(shown(TIFF_MSG_NO_AUTOMATION), 1u);
}

TEST_F(TiffRequests, ClassRecordMakesAnObjectWithoutInterface)
{
    CRuntimeClass* record = CRuntimeClass::FromName("tiffApplication");
    ASSERT_NE(record, nullptr);
    // In MFC, 0xFFFF is the schema of a class that can be created by name but not serialized.
    EXPECT_EQ(record->m_wSchema, 0xFFFFu);
    EXPECT_EQ(record->m_pBaseClass, RUNTIME_CLASS(CObject));
    std::unique_ptr<CObject> made(record->CreateObject());
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(made->IsKindOf(RUNTIME_CLASS(tiffApplication)));
    auto* t = static_cast<tiffApplication*>(made.get());
    EXPECT_EQ(t->core().getCompressionMode(), 0);
    EXPECT_EQ(t->core().getColourMode(), 3);
    EXPECT_EQ(t->getBits(), nullptr);
    // An object made from its class record was never given a host, so a save stops at the missing
    // document and says so.
    EXPECT_EQ(t->core().saveImage(), 0);
    EXPECT_EQ(shownIds(), std::vector<unsigned>{TIFF_MSG_SAVE_NO_DOCUMENT});
}

}  // namespace
