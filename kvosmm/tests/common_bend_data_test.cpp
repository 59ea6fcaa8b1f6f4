/*
 * Checks how sheet-metal features settle their bend radius and allowance: from their own record,
 * or from the parent's while a use-parent flag is set. The fixture chains three features on one
 * model: root has both values, follower takes both from root, and own has a radius but gets its
 * allowance through follower. The tests read the chain, change radii in it, inspect the dimensions
 * made along with it and copy settings from one record to another. The last test uses records that
 * belong to no feature.
 */
#include "moBendAllowData_c.h"
#include "moCommonBendData_c.h"
#include "moDisplayDim_c.h"
#include "moModel_c.h"
#include "moSheetMetalCommon_c.h"

#include <gtest/gtest.h>

namespace {
// A sheet-metal feature of no particular kind, to hang bend data on.
class chain_feature_c : public moSheetMetalCommon_c {
public:
    chain_feature_c(moModel_c* model, moSheetMetalCommon_c* parent, double radius, const moBendAllowData_c* data)
        : moSheetMetalCommon_c(model, parent, radius, data)
    {
    }
    void getTypeName(CString& text) const override { text = "chain"; }
    // Hands the incoming body back as it is, so these features carry bend data but neither build
    // nor alter geometry.
    gcBody_w* iRegenGeom(gcBody_w* body, int, utStatus_c*, int) override { return body; }
};

class BendDataChain : public ::testing::Test {
protected:
    void SetUp() override
    {
        CString table("steel.btl");
        // The data and its table name are locals that end with SetUp, so what the tests read later
        // has to come from the feature's own copy.
        moBendAllowData_c given(0, 0.4, 0.8, &table, nullptr);
        root = new chain_feature_c(&model, nullptr, 2.0, &given);
        model.addFeature(root);
        // A negative radius and null data turn on the two use-parent flags: -1.0 ends up as flag 1
        // with a stored radius of 0.
        follower = new chain_feature_c(&model, root, -1.0, nullptr);
        model.addFeature(follower);
        // Only the radius is its own here; null data leaves the allowance to be found two links
        // up, at root.
        own = new chain_feature_c(&model, follower, 5.0, nullptr);
        follower->addNewFeature(own, nullptr, 1);
    }
    moModel_c model;
    chain_feature_c *root, *follower, *own;
};

TEST_F(BendDataChain, FollowsTheParentLinksWhileAFlagIsSet)
{
    EXPECT_EQ(root->getCommonBendData().getBendRadius(), 2.0);
    EXPECT_EQ(follower->getCommonBendData().getBendRadius(), 2.0);
    EXPECT_EQ(own->getCommonBendData().getBendRadius(), 5.0);
    moBendAllowData_c* data = root->getCommonBendData().getOwnAllowanceData();
    ASSERT_NE(data, nullptr);
    // Pointers are compared, not values: follower and own were given no data, so both must reach
    // the very object root holds.
    EXPECT_EQ(follower->getCommonBendData().getAllowanceData(), data);
    EXPECT_EQ(own->getCommonBendData().getAllowanceData(), data);
    EXPECT_EQ(own->getRootSheetMetal(), root);
    EXPECT_EQ(root->getRootSheetMetal(), root);
    // Setting the root's radius shows through the followers.
    root->getCommonBendData().setBendRadius(3.0);
    EXPECT_EQ(follower->getCommonBendData().getBendRadius(), 3.0);
    // A follower's own radius dimension is set but not in force.
    follower->getCommonBendData().setBendRadius(9.0);
    EXPECT_EQ(follower->getCommonBendData().getBendRadius(), 3.0);
    EXPECT_EQ(follower->getCommonBendData().getRadiusDim()->getValue(), 9.0);
}

TEST_F(BendDataChain, InitCopiesTheGivenDataAndMakesTheRadiusDimension)
{
    const moCommonBendData_c& r = root->getCommonBendData();
    EXPECT_EQ(r.getUseParentRadius(), 0);
    EXPECT_EQ(r.getUseParentAllowance(), 0);
    moBendAllowData_c* data = r.getOwnAllowanceData();
    EXPECT_EQ(data->getKind(), 0);
    EXPECT_EQ(data->getKfactor(), 0.4);
    EXPECT_EQ(data->getAllowance(), 0.8);
    CString name;
    EXPECT_EQ(data->getTableName(name), 1);
    EXPECT_EQ(name, "steel.btl");
    // The copy's dimensions belong to the feature, on its model.
    EXPECT_EQ(data->getKfactorDim()->getFeatureOwner(), root);
    EXPECT_EQ(data->getKfactorDim()->getModel(), &model);
    EXPECT_EQ(data->getKfactorDim()->getNumber(), 2);
    EXPECT_EQ(data->getAllowanceDim()->getNumber(), 3);
    // The radius dimension: on the parent's filed model (none for the root).
    moDisplayDim_c* radius = r.getRadiusDim();
    EXPECT_TRUE(radius->IsKindOf(RUNTIME_CLASS(moDisplayRadialDim_c)));
    EXPECT_EQ(radius->getDimClass(), RUNTIME_CLASS(ThreeDRadiusDim_c));
    EXPECT_EQ(radius->getModel(), nullptr);
    EXPECT_EQ(radius->getNumber(), 1);
    EXPECT_EQ(radius->getFeatureOwner(), root);
    EXPECT_EQ(r.getOwnRadiusDim(), radius);

    const moCommonBendData_c& f = follower->getCommonBendData();
    EXPECT_EQ(f.getUseParentRadius(), 1);
    EXPECT_EQ(f.getUseParentAllowance(), 1);
    EXPECT_EQ(f.getOwnAllowanceData(), nullptr);
    EXPECT_EQ(f.getRadiusDim()->getValue(), 0.0);
    EXPECT_EQ(f.getRadiusDim()->getModel(), &model);
    // Null although getRadiusDim gives a dimension: while the parent's radius is in force, the
    // record's dimension does not count as its own.
    EXPECT_EQ(f.getOwnRadiusDim(), nullptr);
}

TEST_F(BendDataChain, SetTakesTheOthersSettings)
{
    moCommonBendData_c edited;
    // The second argument becomes the owner of the copied dimensions, so they belong to own and
    // not to root.
    edited.set(root->getCommonBendData(), own);
    EXPECT_EQ(edited.getBendRadius(), 2.0);
    EXPECT_EQ(edited.getUseParentRadius(), 0);
    ASSERT_NE(edited.getOwnAllowanceData(), nullptr);
    EXPECT_NE(edited.getOwnAllowanceData(), root->getCommonBendData().getOwnAllowanceData());
    EXPECT_EQ(edited.getOwnAllowanceData()->getKfactor(), 0.4);
    EXPECT_EQ(edited.getOwnAllowanceData()->getKfactorDim()->getFeatureOwner(), own);
    // The same record is set again, so its allowance copy from root is still there. With the flag
    // now 1, getAllowanceData passes over that copy and answers with root's object.
    edited.set(follower->getCommonBendData(), own);
    EXPECT_EQ(edited.getParent(), root);
    EXPECT_EQ(edited.getUseParentRadius(), 1);
    EXPECT_EQ(edited.getBendRadius(), 2.0);
    // No allowance data in the other: this record keeps its own copy.
    EXPECT_NE(edited.getOwnAllowanceData(), nullptr);
    EXPECT_EQ(edited.getAllowanceData(), root->getCommonBendData().getOwnAllowanceData());
}

TEST(BendData, RecordsWithoutAnOwner)
{
    moBendAllowData_c given(2, 0.5, 1.5, nullptr, nullptr);
    moCommonBendData_c record(nullptr, -2.0, &given);
    EXPECT_EQ(record.getUseParentRadius(), 1);
    EXPECT_EQ(record.getBendRadius(), 0.0);  // nothing to follow: its own, made 0
    // The radius and K-factor dimensions, numbered 1 and 2 on root, carry -1 here because no
    // feature owns them.
    EXPECT_EQ(record.getRadiusDim()->getNumber(), -1);
    EXPECT_EQ(record.getAllowanceData()->getKind(), 2);
    EXPECT_EQ(record.getAllowanceData()->getKfactorDim()->getNumber(), -1);
    CString name;
    EXPECT_EQ(record.getAllowanceData()->getTableName(name), 0);

    moCommonBendData_c loaded;
    // A default-made record has -1 in both flags, neither 0 (own) nor 1 (parent), and no dimension
    // or data; its radius reads as 0.
    EXPECT_EQ(loaded.getUseParentRadius(), -1);
    EXPECT_EQ(loaded.getUseParentAllowance(), -1);
    EXPECT_EQ(loaded.getBendRadius(), 0.0);
    EXPECT_EQ(loaded.getAllowanceData(), nullptr);
    EXPECT_EQ(loaded.getOwnRadiusDim(), nullptr);
    loaded.setBendRadius(4.0);  // no dimension yet: nothing to set
    EXPECT_EQ(loaded.getBendRadius(), 0.0);
}
}  // namespace
