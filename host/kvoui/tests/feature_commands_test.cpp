// The host's side of feature commands: selections of features by registered
// class, their pop-up, deletion and actions, the edit-definition command with
// the document's feature-edit state, rollback, and the application's maps.

#include "moPart_c.h"
#include "uiApplication.h"
#include "uiCommands.h"
#include "uiModelDoc_c.h"
#include "uiSelection.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// A body feature that counts its regenerations.
class counted_feature_c : public moBodyFeature_c {
    DECLARE_DYNAMIC(counted_feature_c)
public:
    // A nonzero status makes each regeneration of this feature report that error.
    explicit counted_feature_c(moModel_c* model, int status = 0) : moBodyFeature_c(model), m_status(status) {}
    gcBody_w* iRegenGeom(gcBody_w* body, int, utStatus_c* status, int) override
    {
        // Counted before the status is set, so a failing regeneration counts too.
        ++regenerations;
        if (m_status)
            status->set(m_status, utStatus_c::error);
        // The body passes through unchanged, so these features affect only the counter and the
        // status.
        return body;
    }
    int regenerations = 0;

private:
    int m_status;
};
IMPLEMENT_DYNAMIC(counted_feature_c, moBodyFeature_c)

class derived_feature_c : public counted_feature_c {
    DECLARE_DYNAMIC(derived_feature_c)
public:
    using counted_feature_c::counted_feature_c;
};
IMPLEMENT_DYNAMIC(derived_feature_c, counted_feature_c)

// A selection class a module would register.
class module_selection_c : public uoSelBodyFeature_c {
    // Has to be creatable at run time, because createModelSelFeature builds it through
    // CreateObject.
    DECLARE_DYNCREATE(module_selection_c)
};
IMPLEMENT_DYNCREATE(module_selection_c, uoSelBodyFeature_c)

class FeatureCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = new counted_feature_c(&part);
        b = new derived_feature_c(&part);
        sub = new counted_feature_c(&part);
        part.addFeature(a);
        part.addFeature(b);
        // Nesting sub under b gives it a feature as owner instead of the model, which is the case
        // where deletion is not offered.
        b->addNewFeature(sub, nullptr, 1);
    }
    // The registration table outlives the fixture. Clearing it here also covers a test that an
    // assertion ends early.
    void TearDown() override { uoSelFeature_c::unregisterClass(RUNTIME_CLASS(module_selection_c)); }

    // Declared before the document so that it is destroyed after it; the document's destructor
    // still reads the part.
    moPart_c part;
    uiModelDoc_c document{&part};
    counted_feature_c *a, *b, *sub;
};

TEST_F(FeatureCommands, ASelectionTakesTheClassRegisteredForTheNearestBase)
{
    // No selection class is registered for b or its bases yet, so the fallback selection is
    // expected.
    std::unique_ptr<uoSelFeature_c> plain(uoSelFeature_c::createModelSelFeature(&document, nullptr, b, 1, nullptr));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetRuntimeClass(), RUNTIME_CLASS(uoSelBodyFeature_c));
    EXPECT_EQ(plain->getFeature(), b);
    EXPECT_EQ(plain->getDocument(), &document);
    EXPECT_EQ(plain->selType(), uo_GenSelFEATURES);
    EXPECT_EQ(uoSelFeature_c::createModelSelFeature(&document, nullptr, nullptr, 1, nullptr), nullptr);

    // Counts are compared with this starting value because the table is shared by the whole
    // process.
    const int before = uoSelFeature_c::registeredCount();
    uoSelFeature_c::registerClass(RUNTIME_CLASS(counted_feature_c), RUNTIME_CLASS(module_selection_c));
    uoSelFeature_c::registerClass(RUNTIME_CLASS(counted_feature_c), RUNTIME_CLASS(module_selection_c));
    uoSelFeature_c::registerClass(RUNTIME_CLASS(counted_feature_c), RUNTIME_CLASS(CObject));  // no selection class
    // Three calls add one entry: the first adds it, the second replaces it, and the third is
    // refused because CObject does not derive from uoSelFeature_c.
    EXPECT_EQ(uoSelFeature_c::registeredCount(), before + 1);
    // The derived class has no entry of its own and takes that of counted_feature_c. The search
    // only climbs towards bases, so moFeature_c finds nothing.
    EXPECT_EQ(uoSelFeature_c::registeredClass(RUNTIME_CLASS(derived_feature_c)), RUNTIME_CLASS(module_selection_c));
    EXPECT_EQ(uoSelFeature_c::registeredClass(RUNTIME_CLASS(moFeature_c)), nullptr);
    std::unique_ptr<uoSelFeature_c> made(uoSelFeature_c::createModelSelFeature(&document, nullptr, b, 1, nullptr));
    EXPECT_EQ(made->GetRuntimeClass(), RUNTIME_CLASS(module_selection_c));
    EXPECT_EQ(made->getFeature(), b);
    EXPECT_EQ(made->getHighlightBodyAnyway(), 0);
    made->setHighlightBodyAnyway(1);
    EXPECT_EQ(made->getHighlightBodyAnyway(), 1);
    uoSelFeature_c::unregisterClass(RUNTIME_CLASS(module_selection_c));
    EXPECT_EQ(uoSelFeature_c::registeredCount(), before);
}

TEST_F(FeatureCommands, TheBaseSelectionsPopupDeletionAndActions)
{
    uoSelBodyFeature_c top, inner, none;
    top.setFeature(b);
    inner.setFeature(sub);
    struct row {
        uoSelBodyFeature_c* selection;
        int edit, remove;
    } rows[] = {{&top, 1, 1}, {&inner, 1, 0}, {&none, 0, 0}};
    for (const row& r : rows) {
        EXPECT_EQ(r.selection->iSupportsAction(uoSelBodyFeature_c::actionEditDefinition, nullptr), r.edit);
        EXPECT_EQ(r.selection->iSupportsAction(uoSelBodyFeature_c::actionDelete, nullptr), r.remove);
    }
    uiBaseView_c view(&document);
    uiPopup_c popup;
    EXPECT_EQ(top.doPopup(&view, &popup), 1);
    EXPECT_EQ(none.doPopup(&view, &popup), 0);
    // The base doPopup answers 1 for a selection with a feature but adds no items itself.
    EXPECT_TRUE(popup.items().empty());
    EXPECT_EQ(popup.appendUniqueItem(0, 7, 0, nullptr), 1);
    EXPECT_EQ(popup.appendUniqueItem(0, 7, 0, nullptr), 0);
    EXPECT_EQ(popup.items(), std::vector<UINT>{7});
    // Deleting puts the feature into the deleted state in its owner's list.
    EXPECT_EQ(inner.doDelete(), 1);
    EXPECT_EQ(sub->getState(), moFeature_c::stateDeleted);
    EXPECT_EQ(b->hasFeatures(nullptr), 0);
    EXPECT_EQ(none.doDelete(), 0);
    // The base supplies no edit command, so editDefinition has nothing to start and answers 0.
    EXPECT_EQ(top.createEditDefCommand(&document), nullptr);
    EXPECT_EQ(top.editDefinition(&document), 0);
}

TEST_F(FeatureCommands, AFeatureEditLastsFromItsStartToItsFinish)
{
    // The edit-definition command begins the edit with an undo record naming
    // the feature and ends itself.
    auto* start = new uiEditFeatDefCmd_c(&document, b);
    start->startRun();
    EXPECT_EQ(document.featureInEdit(), b);
    ASSERT_NE(document.featureEditUndo(), nullptr);
    // The cast holds because the base createUndoObject makes a uiFeatureUndo_c.
    EXPECT_EQ(static_cast<uiFeatureUndo_c*>(document.featureEditUndo())->getFeature(), b);
    // Finishing without applying changes nothing.
    utStatus_c regenerated;
    // Regenerates once first, so that the count taken next is a settled value to compare the
    // cancelled edit with.
    part.regenerateBody(regenerated);
    const int before = b->regenerations;
    // A different command can finish the edit because its state lives in the document. This one
    // may be on the stack, as startRun is not called on it.
    uiEditFeatDefCmd_c cancel(&document, b);
    EXPECT_TRUE(cancel.finishFeatureEdit(0, 5).isOk());
    EXPECT_EQ(document.featureInEdit(), nullptr);
    EXPECT_EQ(document.featureEditUndo(), nullptr);
    EXPECT_EQ(b->regenerations, before);
    EXPECT_EQ(cancel.finishedCount(), 0);  // the caller ends the command
    // Applying regenerates the part and answers the feature's status.
    auto* failing = new counted_feature_c(&part, 20002);
    part.addFeature(failing);
    uiEditFeatDefCmd_c apply(&document, failing);
    apply.initFeatureEdit();
    EXPECT_EQ(document.featureInEdit(), failing);
    EXPECT_EQ(apply.finishFeatureEdit(1, 3), utStatus_c(20002, utStatus_c::error));
    // The edit was on another feature, yet b is regenerated once more, because applying
    // regenerates the part and not just the edited feature.
    EXPECT_EQ(b->regenerations, before + 1);
    // The cancelled edit is recorded as well: the first entry has applied 0 and extra 5, the
    // second applied 1 and extra 3.
    ASSERT_EQ(document.finishedEdits().size(), 2u);
    EXPECT_EQ(document.finishedEdits()[0].feature, b);
    EXPECT_EQ(document.finishedEdits()[0].applied, 0);
    EXPECT_EQ(document.finishedEdits()[0].extra, 5);
    EXPECT_EQ(document.finishedEdits()[1].applied, 1);
    EXPECT_EQ(document.finishedEdits()[1].extra, 3);
}

TEST_F(FeatureCommands, RollingBackRegeneratesUpToThePosition)
{
    // The position lies just before b, so a is regenerated and b is not. Both counters start at
    // zero, since adding the features regenerates nothing.
    document.doRollback(b);
    EXPECT_TRUE(b->isRolledBack());
    EXPECT_FALSE(a->isRolledBack());
    EXPECT_EQ(a->regenerations, 1);
    EXPECT_EQ(b->regenerations, 0);
    EXPECT_EQ(part.getCurrentPosition(), b);
    document.doRollback(nullptr);
    EXPECT_FALSE(b->isRolledBack());
    // Rolling forward with null brings b back in, and this is its first regeneration.
    EXPECT_EQ(b->regenerations, 1);
    EXPECT_EQ(part.getCurrentPosition(), nullptr);
}

TEST(Application, IconsAndColoursByFeatureClass)
{
    // The maps belong to the one application object, so the entries made here are removed at the
    // end; the size checks rely on no other entries being present.
    uiBrowserIconMap* icons = am_GetApp()->getBrowserIconMap();
    uiFeatColorMap_c* colours = am_GetApp()->getFeatColorMap();
    EXPECT_EQ(am_GetApp(), am_GetApp());
    icons->registerIcon(RUNTIME_CLASS(counted_feature_c), 1, 2, 3, 0);
    icons->registerIcon(RUNTIME_CLASS(counted_feature_c), 4, 5, 6, 0);
    ASSERT_NE(icons->find(RUNTIME_CLASS(counted_feature_c)), nullptr);
    // The first icon is 4 and not 1, so the second registration replaced the first and left a
    // single entry.
    EXPECT_EQ(icons->find(RUNTIME_CLASS(counted_feature_c))->icons[0], 4u);
    EXPECT_EQ(icons->entries().size(), 1u);
    // Icons are looked up by exact class, so a registration for the base does not serve the
    // derived class.
    EXPECT_EQ(icons->find(RUNTIME_CLASS(derived_feature_c)), nullptr);
    colours->registerFeatColor(RUNTIME_CLASS(derived_feature_c), 0);
    ASSERT_NE(colours->find(RUNTIME_CLASS(derived_feature_c)), nullptr);
    // Colour 0 is a valid entry, which is why the test checks the pointer from find before the
    // value.
    EXPECT_EQ(colours->find(RUNTIME_CLASS(derived_feature_c))->color, 0);
    icons->unregisterIcon(RUNTIME_CLASS(counted_feature_c));
    colours->unregisterFeatColor(RUNTIME_CLASS(derived_feature_c));
    EXPECT_TRUE(icons->entries().empty());
    EXPECT_TRUE(colours->entries().empty());
}
}  // namespace
