/*
 * Checks display dimensions, the shared parameters that can drive them, and an extrusion whose
 * depth is linked to one. The first test reads back what four dimensions were built with, then
 * edits them. The second binds two dimensions to one parameter, so that a value set through one
 * shows in the other until the binding is undone. The third makes the same link through the
 * extrusion.
 */
#include "moDisplayDim_c.h"
#include "moExtrusion_c.h"
#include "moModel_c.h"

#include <gtest/gtest.h>

#include <memory>

namespace {
// Adds nothing to the body feature it derives from; it only gives the dimensions an owner whose
// update mark can be read.
class plain_feature_c : public moBodyFeature_c {
public:
    explicit plain_feature_c(moModel_c* model) : moBodyFeature_c(model) {}
};

TEST(DisplayDimension, KeepsValueClassOwnerAndNumber)
{
    moModel_c model;
    // Declared after the model and before the rows: the dimensions, which answer its address, are
    // destroyed first, then the owner, then the model.
    plain_feature_c owner(&model);
    struct row {
        std::unique_ptr<moDisplayDim_c> dim;
        const CRuntimeClass* display;
        const CRuntimeClass* cls;
        double value;
        int number;
    };
    row rows[4];
    rows[0] = {std::make_unique<moDisplayRadialDim_c>(&model, RUNTIME_CLASS(ThreeDRadiusDim_c), 2.5, &owner, 1),
               RUNTIME_CLASS(moDisplayRadialDim_c), RUNTIME_CLASS(ThreeDRadiusDim_c), 2.5, 1};
    rows[1] = {std::make_unique<moDisplayDim_c>(&model, RUNTIME_CLASS(moScalerDim_c), 0.45, &owner, 2),
               RUNTIME_CLASS(moDisplayDim_c), RUNTIME_CLASS(moScalerDim_c), 0.45, 2};
    rows[2] = {std::make_unique<moDisplayAngularDim_c>(&model, RUNTIME_CLASS(AngleDim_c), 1.25, &owner, 4),
               RUNTIME_CLASS(moDisplayAngularDim_c), RUNTIME_CLASS(AngleDim_c), 1.25, 4};
    // Neither model nor owner is given, so this row shows that building, reading and setting a
    // value work with both null.
    rows[3] = {std::make_unique<moDisplayDistanceDim_c>(nullptr, RUNTIME_CLASS(moScalerDim_c), 0.000009, nullptr, -1),
               RUNTIME_CLASS(moDisplayDistanceDim_c), RUNTIME_CLASS(moScalerDim_c), 0.000009, -1};
    for (row& r : rows) {
        EXPECT_EQ(r.dim->GetRuntimeClass(), r.display);
        EXPECT_TRUE(r.dim->IsKindOf(RUNTIME_CLASS(moDisplayDim_c)));
        EXPECT_EQ(r.dim->getDimClass(), r.cls);
        EXPECT_EQ(r.dim->getValue(), r.value);
        EXPECT_EQ(r.dim->getNumber(), r.number);
        r.dim->setValue(r.value * 2);
        EXPECT_EQ(r.dim->getValue(), r.value * 2);
    }
    EXPECT_EQ(rows[0].dim->getFeatureOwner(), &owner);
    EXPECT_EQ(rows[0].dim->getModel(), &model);
    EXPECT_EQ(rows[3].dim->getFeatureOwner(), nullptr);
    // An owner can still be given after construction to a dimension made without one.
    rows[3].dim->safeSetFeatureOwner(&owner, nullptr);
    EXPECT_EQ(rows[3].dim->getFeatureOwner(), &owner);
    // An edit marks the owner feature for an update; making a dimension does not.
    owner.setNeedsUpdate(0, 1);
    moDisplayDim_c fresh(&model, RUNTIME_CLASS(moScalerDim_c), 1.0, &owner, 9);
    EXPECT_EQ(owner.needsUpdate(1), 0);
    fresh.setValue(2.0);
    EXPECT_EQ(owner.needsUpdate(1), 1);
    // The second and third arguments come back as reference point and normal.
    rows[2].dim->regenDimRef(mgVector_c(1, 0, 0), mgPoint_c(0, 2, 0), mgVector_c(0, 0, 1));
    EXPECT_EQ(rows[2].dim->getRefPoint(), mgPoint_c(0, 2, 0));
    EXPECT_EQ(rows[2].dim->getRefNormal(), mgVector_c(0, 0, 1));
}

TEST(SharedParameter, TwoDimensionsBoundToOneShowOneValue)
{
    moModel_c model;
    // Starts at -1, so a 0 or 1 read later was written by the call.
    int created = -1;
    moParameter_c* p =
        model.getSharedParams()->get(RUNTIME_CLASS(moLengthParameter_c), "Sheet Thickness", 2.0, &created);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(created, 1);
    EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(moLengthParameter_c)));
    EXPECT_EQ(p->getValue(), 2.0);
    // Asked again, by the same class and name, the same parameter comes back
    // with its value unchanged; another name or class makes another.
    EXPECT_EQ(model.getSharedParams()->get(RUNTIME_CLASS(moLengthParameter_c), "Sheet Thickness", 9.0, &created), p);
    EXPECT_EQ(created, 0);
    EXPECT_EQ(p->getValue(), 2.0);
    // The class is part of the key: the same name under another class gives a different parameter.
    // The last argument may be null.
    EXPECT_NE(model.getSharedParams()->get(RUNTIME_CLASS(moParameter_c), "Sheet Thickness", 9.0, nullptr), p);
    EXPECT_EQ(model.getSharedParams()->get(RUNTIME_CLASS(moDisplayDim_c), "x", 1.0, &created), nullptr);
    EXPECT_EQ(created, 0);

    moDisplayDistanceDim_c d1(&model, RUNTIME_CLASS(ParallelPlaneDistanceDim_c), 5.0, nullptr, 2);
    moDisplayDistanceDim_c d2(&model, RUNTIME_CLASS(ParallelPlaneDistanceDim_c), 7.0, nullptr, 1);
    // Binding drops the dimension's own value: d1 goes from 5.0 to the parameter's 2.0.
    d1.getModelDimH()->useSharedParameter(p);
    d2.getModelDimH()->useSharedParameter(p);
    EXPECT_EQ(d1.getValue(), 2.0);
    EXPECT_EQ(d1.getParameter(), p);
    // The edit goes through to the parameter, so d2, bound to the same one, reads 3.5 as well.
    d1.setValue(3.5);
    EXPECT_EQ(d2.getValue(), 3.5);
    EXPECT_TRUE(d2.getModelDimH()->isShared());
    // Unbound again, a dimension keeps the value it showed.
    d2.getModelDimH()->useSharedParameter(nullptr);
    d1.setValue(4.0);
    EXPECT_EQ(d2.getValue(), 3.5);
    EXPECT_FALSE(d2.getModelDimH()->isShared());
}

TEST(Extrusion, LinksItsDepthToAParameter)
{
    moModel_c model;
    auto* e = new moExtrusion_c(&model, 10.0);
    model.addFeature(e);
    moParameter_c* p = model.getSharedParams()->get(RUNTIME_CLASS(moLengthParameter_c), "depth", 1.5, nullptr);
    // A null parameter is refused with 0 and the depth stays 10.0; the real one then replaces it
    // with 1.5.
    EXPECT_EQ(e->linkParameter(nullptr), 0);
    EXPECT_EQ(e->getDepthDim()->getValue(), 10.0);
    EXPECT_EQ(e->linkParameter(p), 1);
    EXPECT_EQ(e->getDepthDim()->getValue(), 1.5);
    EXPECT_EQ(e->getDepthDim()->getFeatureOwner(), e);
    suObArray found;
    EXPECT_EQ(model.getFeatures(found, RUNTIME_CLASS(moExtrusion_c)), 1);
}
}  // namespace
