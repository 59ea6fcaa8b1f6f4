/*
 * Exercises the bending order that the bends of two groups, fb and pb, share, and how a bend ties
 * to its dimensions, its sketch line and the root feature. Tests make bends in either group with a
 * starting order, where 0 means not ordered yet, change the orders and read them back from the
 * order dimensions. Update states are set by hand before a silent change, so that an unwanted
 * notification shows. The ParentChain tests follow radius, allowance data and thickness from the
 * root feature down to the bends.
 */
#include "sheet_metal_fixture.h"

#include "moDisplayDim_c.h"
#include "moFixedFaceInFlat_c.h"

#include <cmath>
#include <vector>

namespace {
using BendOrder = sheet_metal_part;

// Keeps the sequence of its argument, so each number in an expected list belongs to the bend at
// the same index.
std::vector<int> orders(const std::vector<moOneBend_c*>& bends)
{
    std::vector<int> out;
    for (const moOneBend_c* b : bends)
        out.push_back(b->getOrder());
    return out;
}

// Six bends ordered 1 to 6, three found by the flatten, three drawn.
class SixBends : public sheet_metal_part {
protected:
    void SetUp() override
    {
        sheet_metal_part::SetUp();
        // Even indices go to fb and odd ones to pb, so a move across several orders has to shift
        // bends of both groups.
        for (int i = 0; i < 6; ++i)
            bends.push_back(i % 2 ? line_bend(pb, i, i + 1) : line_bend(fb, i, i + 1));
    }
    std::vector<moOneBend_c*> bends;
};

TEST_F(SixBends, MovingABendShiftsTheBendsBetweenAndMovingBackRestores)
{
    moOneBend_c* second = bends[1];
    // The bends ordered 3, 4 and 5 each step down by one to fill the gap, while 1 and 6 lie
    // outside the range and stay.
    EXPECT_EQ(second->onChangeBendOrder(2, 5), 1);
    EXPECT_EQ(orders(bends), (std::vector<int>{1, 5, 2, 3, 4, 6}));
    EXPECT_EQ(second->onChangeBendOrder(5, 2), 1);
    EXPECT_EQ(orders(bends), (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // A bend of the flatten moves the same way among all bends of the part.
    EXPECT_EQ(bends[4]->onChangeBendOrder(5, 1), 1);
    EXPECT_EQ(orders(bends), (std::vector<int>{2, 3, 4, 5, 1, 6}));
    // Equal old and new orders change nothing and still answer 1, even in the second call, where 4
    // is not this bend's order, which is 5 by now.
    EXPECT_EQ(bends[3]->onChangeBendOrder(5, 5), 1);
    EXPECT_EQ(bends[3]->onChangeBendOrder(4, 4), 1);
    EXPECT_EQ(orders(bends), (std::vector<int>{2, 3, 4, 5, 1, 6}));
}

TEST_F(BendOrder, WithNoBendOrderedInTheRangeTheBendJustTakesItsOrder)
{
    moOneBend_c* a = line_bend(pb, 1.0, 1);
    moOneBend_c* b = line_bend(pb, 2.0, 0);
    // The only ordered bend has order 1, outside 3 to 6, so nothing shifts and the answer is 0,
    // yet the bend still takes 6.
    EXPECT_EQ(b->onChangeBendOrder(3, 6), 0);
    EXPECT_EQ(b->getOrder(), 6);
    EXPECT_EQ(a->getOrder(), 1);
}

TEST_F(BendOrder, OrderBendsNumbersTheOrderedFirstThenTheOthersInListOrder)
{
    moOneBend_c* b3 = line_bend(fb, 0, 3);
    moOneBend_c* u1 = line_bend(fb, 1, 0);
    moOneBend_c* b1 = line_bend(pb, 2, 1);
    moOneBend_c* u2 = line_bend(pb, 3, 0);
    // Silent: the features keep their update states.
    for (moFeature_c* f : std::vector<moFeature_c*>{b3, u1, b1, u2, fb, pb})
        f->setNeedsUpdate(0, 1);
    suPtrArray sequence;
    pb->orderBends(sequence);
    // Orders 1 and 3 close up to 1 and 2, so b1 comes first and b3 second. The bends with order 0
    // follow as 3 and 4, those of fb before those of pb.
    EXPECT_EQ(orders({b3, u1, b1, u2}), (std::vector<int>{2, 3, 1, 4}));
    ASSERT_EQ(sequence.GetSize(), 4);
    std::vector<CObject*> folded;
    for (int i = 0; i < sequence.GetSize(); ++i)
        folded.push_back(static_cast<gcBendData_c*>(sequence[i])->getUnBendData());
    // Each entry of the sequence leads back to its bend, which shows that the array itself is in
    // bending order, not in list order.
    EXPECT_EQ(folded, (std::vector<CObject*>{b1, b3, u1, u2}));
    for (moFeature_c* f : std::vector<moFeature_c*>{b3, u1, b1, u2, fb, pb})
        EXPECT_EQ(f->needsUpdate(1), 0);
}

TEST_F(BendOrder, OrderIsTheOrderDimensionTruncated)
{
    moOneBend_c* b = line_bend(pb, 0);
    // Truncation goes toward zero: -1.7 gives -1, where rounding down would give -2.
    struct row {
        double value;
        int order;
    } rows[] = {{2.9, 2}, {3.0, 3}, {0.4, 0}, {-1.7, -1}};
    for (const row& r : rows) {
        b->getOrderDim()->setValue(r.value);
        EXPECT_EQ(b->getOrder(), r.order) << r.value;
    }
}

TEST_F(BendOrder, SilentSetOrderKeepsTheUpdateStates)
{
    moOneBend_c* b = line_bend(pb, 0);
    b->setNeedsUpdate(0, 1);
    pb->setNeedsUpdate(0, 1);
    b->setOrder(4, 0);
    EXPECT_EQ(b->getOrder(), 4);
    EXPECT_EQ(b->needsUpdate(1), 0);
    EXPECT_EQ(pb->needsUpdate(1), 0);
    // A bend that needed an update keeps needing one.
    b->setNeedsUpdate(1, 1);
    // Cleared again after the bend was marked, so that the check below speaks only of what
    // setOrder does to the group.
    pb->setNeedsUpdate(0, 1);
    b->setOrder(5, 0);
    EXPECT_EQ(b->needsUpdate(1), 1);
    EXPECT_EQ(pb->needsUpdate(1), 0);
    // Notifying marks the bend, as any edit of its dimensions does.
    b->setNeedsUpdate(0, 1);
    b->setOrder(6, 1);
    EXPECT_EQ(b->needsUpdate(1), 1);
    // Without an owner a silent change does nothing.
    moOneBend_c loose;
    loose.setOrder(3, 0);
    EXPECT_EQ(loose.getOrder(), 0);
}

TEST_F(BendOrder, GetAllBendsCountsListsAndSorts)
{
    suPtrArray none;
    EXPECT_EQ(pb->getAllBends(&none, 1), 0);
    EXPECT_EQ(none.GetSize(), 0);
    moOneBend_c* f1 = line_bend(fb, 0, 3);
    moOneBend_c* f2 = line_bend(fb, 1, 1);
    moOneBend_c* p1 = line_bend(pb, 2, 2);
    // A null array asks for the count alone.
    EXPECT_EQ(pb->getAllBends(nullptr, 1), 3);
    EXPECT_EQ(f1->getOrder(), 3);
    suPtrArray listed;
    EXPECT_EQ(pb->getAllBends(&listed, 0), 3);
    // Without sorting, the bends of fb come before those of pb, each group in order of making.
    // Sorting below gives orders 1, 2, 3, which mixes the groups.
    EXPECT_EQ(std::vector<void*>(listed.GetData(), listed.GetData() + 3), (std::vector<void*>{f1, f2, p1}));
    suPtrArray sorted;
    EXPECT_EQ(pb->getAllBends(&sorted, 1), 3);
    EXPECT_EQ(std::vector<void*>(sorted.GetData(), sorted.GetData() + 3), (std::vector<void*>{f2, p1, f1}));
}

TEST_F(BendOrder, BendsOfAGroupTakeTheIdsInOrderOfMaking)
{
    std::vector<int> ids;
    for (int i = 0; i < 3; ++i)
        ids.push_back(line_bend(pb, i)->getBendId());
    EXPECT_EQ(ids, (std::vector<int>{0, 1, 2}));
    // Ids run separately in each group: the first bend of fb gets 0 although pb has already used 0
    // to 2.
    EXPECT_EQ(entity_bend(fb, false)->getBendId(), 0);
    EXPECT_EQ(pb->getNextBendId(), 3);
}

TEST_F(BendOrder, ABendIsASubFeatureMadeUpToDateWithItsDimensions)
{
    moOneBend_c* line = line_bend(pb, 1.0);
    moOneBend_c* face = entity_bend(fb, true);
    EXPECT_EQ(line->getOwner(), pb);
    EXPECT_NE(pb->getFeaturePosition(line), nullptr);
    EXPECT_EQ(line->getFiledOwner(), &model);
    EXPECT_EQ(line->needsUpdate(1), 0);
    // The expected angle is a right angle rounded to 13 decimals. It lies about 3e-15 from the
    // nearest double to pi/2, more than this comparison allows, so the digits matter.
    EXPECT_DOUBLE_EQ(line->getAngle(), 1.5707963267949);
    EXPECT_EQ(face->getAngle(), 0.0);
    EXPECT_EQ(line->getAngleDim()->getDimClass(), RUNTIME_CLASS(AngleDim_c));
    EXPECT_TRUE(line->getAngleDim()->IsKindOf(RUNTIME_CLASS(moDisplayAngularDim_c)));
    EXPECT_EQ(line->getAngleDim()->getNumber(), 4);
    EXPECT_EQ(line->getOrderDim()->getDimClass(), RUNTIME_CLASS(moNumberDim_c));
    EXPECT_EQ(line->getOrderDim()->getNumber(), 5);
    EXPECT_EQ(line->getOrderDim()->getModel(), &model);
    EXPECT_EQ(line->getBendSense(), 1);
    EXPECT_EQ(line->getFixedSide(), 1);
    EXPECT_EQ(face->getFixedSide(), -1);
    EXPECT_EQ(line->canBeDeletedByUser(), 1);
    line->setAngle(0.5);
    EXPECT_EQ(line->getAngle(), 0.5);
}

TEST_F(BendOrder, SketchLineIsMadeOnceThenMovedAndRemovedWithTheBend)
{
    sgSketch* s = sketch->getSketch();
    auto* bend = new moOneBend_c(pb, nullptr, 0);
    pb->addBend(bend);
    // -1 stands for no sketch line yet; the first update below makes the line and its two end
    // points.
    EXPECT_EQ(bend->getSketchLineId(), -1);
    bend->updateSketchLine(sketch, mgPoint_c(1, 2, 0), mgPoint_c(1, 8, 0));
    const int id = bend->getSketchLineId();
    ASSERT_GT(id, 0);
    EXPECT_EQ(s->getLinArr().size(), 1u);
    EXPECT_EQ(s->getPntArr().size(), 2u);
    EXPECT_FALSE(bend->getSketchLine()->isNotPermanent());
    // A second update moves the existing line, so the id and the count of lines stay as they were.
    bend->updateSketchLine(sketch, mgPoint_c(3, 2, 0), mgPoint_c(3, 9, 0));
    EXPECT_EQ(bend->getSketchLineId(), id);
    EXPECT_EQ(s->getLinArr().size(), 1u);
    EXPECT_EQ(bend->getSketchLine()->getEndPt(), mgPoint_c(3, 9, 0));
    // A line deleted from the sketch is made again.
    s->deleteEntity(id);
    bend->updateSketchLine(sketch, mgPoint_c(3, 2, 0), mgPoint_c(3, 9, 0));
    EXPECT_NE(bend->getSketchLineId(), id);
    EXPECT_EQ(s->getPntArr().size(), 2u);  // the points were found again
    EXPECT_EQ(pb->removeBend(bend), 1);
    EXPECT_TRUE(s->getLinArr().empty());
}

TEST_F(BendOrder, FixedFaceRecordDropsADeletedOrUnfiledBend)
{
    moOneBend_c* a = line_bend(pb, 1.0);
    moOneBend_c* b = line_bend(pb, 2.0);
    moFixedFaceInFlat_c record(a, 0);
    // A bend that is still filed under its group stays in the record; only the later calls drop
    // one.
    record.clearDeletedBend();
    EXPECT_EQ(record.getBend(), a);
    pb->deleteFeature(a, 0);
    record.clearDeletedBend();
    EXPECT_EQ(record.getBend(), nullptr);
    EXPECT_EQ(record.getSide(), -1);
    record.setBend(b, 1);
    // Removing only takes the bend out of its group without destroying it, so the test deletes it
    // at the end, once the record has let go of it.
    pb->removeFeature(b);
    record.clearDeletedBend();
    EXPECT_EQ(record.getBend(), nullptr);
    delete b;
}

using ParentChain = sheet_metal_part;

TEST_F(ParentChain, GroupsAndBendsFollowTheSheetMetalFeature)
{
    moOneBend_c* edge = entity_bend(fb, false);
    moOneBend_c* face = entity_bend(fb, true);
    moOneBend_c* line = line_bend(pb, 1.0);
    moBendAllowData_c* data = sm->getCommonBendData().getAllowanceData();
    ASSERT_NE(data, nullptr);
    // The face bend is left out of this list because its radius does not come from the parent. Its
    // allowance data does, as checked further down.
    for (moSheetMetalCommon_c* f : std::vector<moSheetMetalCommon_c*>{fb, pb, edge, line}) {
        EXPECT_EQ(f->getCommonBendData().getBendRadius(), 2.0);
        EXPECT_EQ(f->getCommonBendData().getAllowanceData(), data);
        EXPECT_EQ(f->getRootSheetMetal(), sm);
    }
    // A face bend keeps a radius of its own (0 until the bend data gives it one).
    EXPECT_EQ(face->getCommonBendData().getUseParentRadius(), 0);
    EXPECT_EQ(face->getCommonBendData().getBendRadius(), 0.0);
    face->getCommonBendData().setBendRadius(3.5);
    EXPECT_EQ(face->getCommonBendData().getBendRadius(), 3.5);
    EXPECT_EQ(face->getCommonBendData().getAllowanceData(), data);
    // The change at the root reaches a bend made earlier, so the radius is looked up through the
    // parents at each call and not kept from the time of making.
    sm->getCommonBendData().setBendRadius(4.0);
    EXPECT_EQ(line->getCommonBendData().getBendRadius(), 4.0);
}

// A bend's allowance: A (R + K T) with the root's K-factor and stored thickness.
TEST_F(ParentChain, ABendsAllowanceUsesTheRootsKfactorAndStoredThickness)
{
    moOneBend_c* bend = line_bend(pb, 1.0);
    // The thickness has to be stored before the allowances are asked for: with R=2 and A=pi/2 the
    // bend gives 1.5708 * (2 + 0.675), about 4.202.
    sm->setMeasuredThickness(1.5);
    struct row {
        double R, A;
    } rows[] = {{2.0, 1.5707963267948966}, {0.5, 0.7}, {3.0, 2.5}};
    for (const row& r : rows) {
        utStatus_c status;
        EXPECT_NEAR(bend->getBendAllowance(r.R, r.A, status), r.A * (r.R + 0.45 * 1.5), 1e-12);
        EXPECT_NEAR(bend->getAllowanceLessSetback(r.R, r.A, status),
                    r.A * (r.R + 0.45 * 1.5) - 2 * r.R * std::tan(r.A / 2), 1e-12);
        EXPECT_EQ(status, utStatus_c());
    }
    // The data belongs to the root, so the new K-factor shows in the group's answer too: 1 * (1 +
    // 0.45) = 1.45.
    sm->getCommonBendData().getAllowanceData()->setKfactor(0.3);
    utStatus_c status;
    EXPECT_NEAR(fb->getBendAllowance(1.0, 1.0, status), 1.0 * (1.0 + 0.3 * 1.5), 1e-12);
}
}  // namespace
