// The sheet-metal state commands through their two entry points: the item
// states by rollback position, the flat pattern (of the plate and of a bent
// bracket) and the state before the sheet-metal feature toggled, the
// bend-order command, and documents the commands do not serve.

#include "kvosmu_fixture.h"

#include "uiBendOrderDlg_c.h"
#include "uoSelBend_c.h"

namespace {
using Dispatch = sheet_metal_document;

struct item_state {
    int enabled, checked;  // -1: left alone
    bool operator==(const item_state& o) const { return enabled == o.enabled && checked == o.checked; }
};

std::ostream& operator<<(std::ostream& out, const item_state& s)
{
    return out << "{enabled " << s.enabled << ", checked " << s.checked << "}";
}

item_state update(uiModelDoc_c* document, UINT id)
{
    CCmdUI item(id);
    SMCommandUpdate record{document, &item};
    EXPECT_EQ(OnUpdateSMCommand(&record), 1);
    return {item.enabled(), item.checked()};
}

int run(uiModelDoc_c* document, int id)
{
    SMCommandRun record{document, id};
    return OnSMCommand(&record);
}

TEST_F(Dispatch, TheItemStatesFollowTheRollbackPosition)
{
    enum situation { forward, beforeProcessBends, beforeSheetMetal, withoutProcessBends };
    struct row {
        situation where;
        UINT id;
        item_state state;
    } rows[] = {
        {forward, 33404, {1, 0}},
        {forward, 33405, {1, 0}},
        {forward, 33406, {1, -1}},
        {beforeProcessBends, 33404, {1, 1}},
        {beforeProcessBends, 33405, {1, 0}},
        {beforeSheetMetal, 33404, {1, 0}},  // the process-bends feature is rolled back too
        {beforeSheetMetal, 33405, {1, 1}},
        {withoutProcessBends, 33404, {0, 0}},
        {withoutProcessBends, 33405, {1, 0}},
        {withoutProcessBends, 33406, {0, -1}},
        {forward, 33403, {0, -1}},
        {beforeProcessBends, 33453, {0, -1}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "situation " << r.where << ", id " << r.id);
        if (r.where == withoutProcessBends)
            part->deleteFeature(pb, 0);
        else
            pb->setState(moFeature_c::stateNormal);
        document->doRollback(r.where == beforeProcessBends ? static_cast<moFeature_c*>(pb)
                             : r.where == beforeSheetMetal ? sm
                                                           : nullptr);
        EXPECT_EQ(update(document.get(), r.id), r.state);
    }
    EXPECT_TRUE(afx_shown_messages().empty());
    // An id the module does not know shows its message and is disabled.
    EXPECT_EQ(update(document.get(), 12345), (item_state{0, -1}));
    ASSERT_EQ(afx_shown_messages().size(), 1u);
    EXPECT_EQ(afx_shown_messages()[0].text, "Unknown SheetMetal Command");
    EXPECT_EQ(afx_shown_messages()[0].type, MB_OK);
    EXPECT_EQ(afx_shown_messages()[0].helpId, 0u);
    EXPECT_EQ(OnUpdateSMCommand(nullptr), 1);
}

TEST_F(Dispatch, DocumentsWithoutASheetMetalPartAreNotServed)
{
    // The plate before any insert, and a document that is no part document.
    open(occt_sheetmetal_plate());
    moPart_c other;
    uiModelDoc_c assembly(&other, uiModelDoc_c::assemblyDocument);
    for (uiModelDoc_c* d : {document.get(), &assembly, static_cast<uiModelDoc_c*>(nullptr)})
        for (UINT id : {33404u, 33405u, 33406u, 12345u}) {
            EXPECT_EQ(update(d, id), (item_state{0, -1})) << id;
            EXPECT_EQ(run(d, static_cast<int>(id)), 0) << id;
        }
    EXPECT_TRUE(afx_shown_messages().empty());
    EXPECT_EQ(OnSMCommand(nullptr), 0);
}

TEST_F(Dispatch, TheFlatPatternAndTheStateBeforeTheSheetMetalFeatureToggle)
{
    const double folded = part->getBody()->volume();
    EXPECT_GT(folded, 0.0);
    // Flat pattern on: rolled back to just before the last process-bends
    // feature, the body is the flatten's; off: forward again.
    EXPECT_EQ(run(document.get(), 33404), 1);
    EXPECT_TRUE(pb->isRolledBack());
    EXPECT_FALSE(fb->isRolledBack());
    EXPECT_EQ(part->getCurrentPosition(), pb);
    ASSERT_NE(part->getBody(), nullptr);
    EXPECT_NEAR(part->getBody()->volume(), folded, 1e-9 * folded);  // a plate has no bends to unbend
    EXPECT_EQ(update(document.get(), 33404), (item_state{1, 1}));
    EXPECT_EQ(run(document.get(), 33404), 1);
    EXPECT_EQ(part->getCurrentPosition(), nullptr);
    EXPECT_NEAR(part->getBody()->volume(), folded, 1e-9 * folded);
    // Before the sheet-metal feature and back.
    EXPECT_EQ(run(document.get(), 33405), 1);
    EXPECT_EQ(part->getCurrentPosition(), sm);
    EXPECT_TRUE(pb->isRolledBack());
    EXPECT_NEAR(part->getBody()->volume(), folded, 1e-9 * folded);
    // With the sheet-metal feature rolled back the flat pattern is not shown:
    // 33404 rolls back to before the process-bends feature.
    EXPECT_EQ(run(document.get(), 33404), 1);
    EXPECT_EQ(part->getCurrentPosition(), pb);
    EXPECT_EQ(run(document.get(), 33405), 1);
    EXPECT_EQ(part->getCurrentPosition(), sm);
    EXPECT_EQ(run(document.get(), 33405), 1);
    EXPECT_EQ(part->getCurrentPosition(), nullptr);
    // Without a process-bends feature the flat-pattern command rolls forward to the end.
    document->doRollback(s1);
    part->deleteFeature(pb, 0);
    EXPECT_EQ(run(document.get(), 33404), 1);
    EXPECT_EQ(part->getCurrentPosition(), nullptr);
    // An unknown command shows its message.
    EXPECT_TRUE(afx_shown_messages().empty());
    EXPECT_EQ(run(document.get(), 1), 1);
    ASSERT_EQ(afx_shown_messages().size(), 1u);
    EXPECT_EQ(afx_shown_messages()[0].text, "Unknown SheetMetal Command");
}

TEST_F(Dispatch, TheBendOrderCommandOpensADialogOnASelectedProcessBendsFeature)
{
    add_bend(fb, "B", 2);
    add_bend(pb, "A", 1);
    add_bend(fb, "C", 3);
    // Nothing selected, a face, the sheet-metal feature: nothing happens.
    EXPECT_EQ(run(document.get(), 33406), 1);
    select_top();
    EXPECT_EQ(run(document.get(), 33406), 1);
    select_feature(sm);
    EXPECT_EQ(run(document.get(), 33406), 1);
    EXPECT_TRUE(afx_open_dialogs().empty());
    // The process-bends feature, selected as the host selects it (the module's selection class).
    uoSelFeature_c* selected = select_feature(pb);
    ASSERT_TRUE(selected->IsKindOf(RUNTIME_CLASS(uoSelBend_c)));
    EXPECT_EQ(run(document.get(), 33406), 1);
    ASSERT_EQ(afx_open_dialogs().size(), 1u);
    CDialog* dialog = afx_open_dialogs()[0];
    ASSERT_TRUE(dialog->IsKindOf(RUNTIME_CLASS(uiBendOrderDlg_c)));
    EXPECT_EQ(dialog->templateId(), 777u);
    EXPECT_EQ(dialog->parentWindow(), nullptr);
    EXPECT_TRUE(dialog->IsWindowVisible());
    auto* order = static_cast<uiBendOrderDlg_c*>(dialog);
    EXPECT_EQ(order->feature(), pb);
    ASSERT_EQ(order->bends().GetItemCount(), 3);
    const char* names[] = {"A", "B", "C"};  // by bend order, the flatten's and the feature's own
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(order->bends().GetItemText(i, 0), names[i]);
        EXPECT_EQ(order->bendAt(i)->name(), names[i]);
    }
    EXPECT_TRUE(afx_shown_messages().empty());
}
// On a bent bracket the flat pattern is the flatten's layout: one sheet of
// the developed length lying in the fixed face's slab (K-factor 0.5 keeps the
// folded volume), shown until the command is given again.
TEST_F(Dispatch, TheFlatPatternOfABentBracketIsLaidOutFlatAndFoldedBack)
{
    constexpr double mm = 0.001, T = 2 * mm;
    open(occt_sheetmetal_bracket());
    const double folded = part->getBody()->volume();
    mgPoint_c original_low, original_high;
    ASSERT_TRUE(part->getBody()->getBBox(original_low, original_high));
    ASSERT_NE(select([&](gcFace_w* f) {
                  mgPoint_c p;
                  mgUnitVector_c n;
                  return f->isPlanar() && f->getPointOnSurf(p, n) && n.z() > 0.99 &&
                         f->isPointOn(mgPoint_c(0, 0, T), 1e-9) > 0;
              }),
              nullptr);
    InsertBendsParams params{document.get(), 3 * mm, "", 0.5, -1.0, 0, 0.5};
    ASSERT_EQ(InsertBendsAPI(&params), 1);
    EXPECT_TRUE(messages().empty());  // the flatten found the bracket's bend
    ASSERT_EQ(part->getFeatureCount(), 6);
    auto* flatten = static_cast<moFlattenBends_c*>(part->getFeatureAt(2));
    auto* processBends = static_cast<moProcessBends_c*>(part->getFeatureAt(4));
    EXPECT_EQ(flatten->getBendDataCount(), 1);
    document->getSelectionMan()->clear();

    EXPECT_EQ(run(document.get(), 33404), 1);
    EXPECT_EQ(part->getCurrentPosition(), processBends);
    EXPECT_EQ(update(document.get(), 33404), (item_state{1, 1}));
    gcBody_w* flat = part->getBody();
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(flat->check(), 0);
    mgPoint_c low, high;
    ASSERT_TRUE(flat->getBBox(low, high));
    EXPECT_NEAR(low.z(), 0.0, 1e-6);
    EXPECT_NEAR(high.z(), T, 1e-6);
    EXPECT_NEAR(flat->volume(), folded, 1e-6 * folded);
    // The flat pattern off: forward to the end of the history, where the
    // process-bends feature folds the flat pattern back into the bracket.
    EXPECT_EQ(run(document.get(), 33404), 1);
    EXPECT_EQ(part->getCurrentPosition(), nullptr);
    EXPECT_EQ(update(document.get(), 33404), (item_state{1, 0}));
    EXPECT_TRUE(afx_shown_messages().empty());
    gcBody_w* bent = part->getBody();
    ASSERT_NE(bent, nullptr);
    EXPECT_EQ(bent->check(), 0);
    EXPECT_NEAR(bent->volume(), folded, 1e-6 * folded);
    EXPECT_EQ(processBends->getLastStatus().getSeverity(), 0) << processBends->getLastStatus().getMessageId();
    EXPECT_EQ(processBends->forceBodyToDumpTessellation(), 1);
    mgPoint_c bentLow, bentHigh;
    ASSERT_TRUE(bent->getBBox(bentLow, bentHigh));
    EXPECT_NEAR(bentLow.x(), original_low.x(), 1e-6);
    EXPECT_NEAR(bentHigh.x(), original_high.x(), 1e-6);
    EXPECT_NEAR(bentLow.z(), original_low.z(), 1e-6);
    EXPECT_NEAR(bentHigh.z(), original_high.z(), 1e-6);
    EXPECT_NEAR(bentHigh.y() - bentLow.y(), original_high.y() - original_low.y(), 1e-6);
}

}  // namespace
