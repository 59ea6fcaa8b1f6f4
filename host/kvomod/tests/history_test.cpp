/*
 * Tests the ordered feature history of a model: walking it by class, owners and sub-features,
 * children, inserting, removing, deleting, rolling back and regenerating. The fixture builds the
 * same small history for each test out of features that log their regeneration instead of making
 * geometry. Because each of them answers the body after the one it was handed, the log shows both
 * the order of the calls and which body went where.
 */
#include "history_fixture.h"

#include "moProfileFeature_c.h"

#include <gtest/gtest.h>

// The header only declares the runtime classes; they are defined once, here. Naming test_feature_c
// as the base of the second lets class queries treat it as a kind of the first.
IMPLEMENT_DYNAMIC(test_feature_c, moBodyFeature_c)
IMPLEMENT_DYNAMIC(other_feature_c, test_feature_c)

namespace {
// A history a, b (other), c, d (other), with two sub-features s1, s2 of b.
class History : public ::testing::Test {
protected:
    // Runs before each test. The ASSERT checks matter: if a sub-feature cannot be filed, the test
    // body is not run on a half-built history.
    void SetUp() override
    {
        a = add("a", false);
        b = add("b", true);
        c = add("c", false);
        d = add("d", true);
        s1 = new test_feature_c(&model, "s1", &log);
        s2 = new other_feature_c(&model, "s2", &log);
        ASSERT_EQ(b->addNewFeature(s1, nullptr, 1), 1);
        ASSERT_EQ(b->addNewFeature(s2, nullptr, 1), 1);
    }
    test_feature_c* add(const char* name, bool other)
    {
        test_feature_c* f = other ? new other_feature_c(&model, name, &log) : new test_feature_c(&model, name, &log);
        EXPECT_EQ(model.addFeature(f), 1);
        return f;
    }
    // Puts a space after each name, the last one too, so expected strings end in a space.
    std::string names(const suObArray& features)
    {
        std::string out;
        for (int i = 0; i < features.GetSize(); ++i)
            out += static_cast<moFeature_c*>(features[i])->name().str() + " ";
        return out;
    }

    // Declared before the model so that it is destroyed after it; the features keep a pointer to
    // this log.
    regen_log log;
    moModel_c model;
    test_feature_c *a, *b, *c, *d, *s1, *s2;
};

// A null class puts no limit on the class in the queries.
const CRuntimeClass* const any = nullptr;

TEST_F(History, NextAndPreviousByClassFromAStartAndFromTheEnds)
{
    const CRuntimeClass* other = RUNTIME_CLASS(other_feature_c);
    // With a null start, the model searches from its two ends, and a feature searches from its own
    // place among its siblings. A given start wins over the feature asked: c asked from a answers
    // b. The start must be in the list searched, so the model finds nothing from s1. Asked from b
    // for the other class, the model answers d as next and nothing as previous, since a is of the
    // plain class.
    struct row {
        const moConcept_c* asked;
        const moFeature_c* start;
        const CRuntimeClass* cls;
        const moFeature_c* next;
        const moFeature_c* previous;
    } rows[] = {
        {&model, nullptr, any, a, d},      {&model, nullptr, other, b, d},   {&model, b, any, c, a},
        {&model, b, other, d, nullptr},    {&model, d, any, nullptr, c},     {&model, s1, any, nullptr, nullptr},
        {a, nullptr, other, b, nullptr},   {c, nullptr, any, d, b},          {d, nullptr, any, nullptr, c},
        {c, a, any, b, nullptr},           {s1, nullptr, any, s2, nullptr},  {b, nullptr, RUNTIME_CLASS(moProfileFeature_c), nullptr, nullptr},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::Message() << "asked " << r.asked << " start "
                                        << (r.start ? r.start->name().str() : "-"));
        EXPECT_EQ(r.asked->getNextFeature(r.start, r.cls), r.next);
        EXPECT_EQ(r.asked->getPreviousFeature(r.start, r.cls), r.previous);
    }
}

TEST_F(History, SubFeaturesKnowTheirOwnerAndTheirModel)
{
    EXPECT_EQ(s1->getOwner(), b);
    EXPECT_EQ(b->getOwner(), &model);
    EXPECT_EQ(s2->getModelOwner(), &model);
    EXPECT_EQ(s2->getFiledOwner(), &model);
    // The answer points at the slot in the owner's own list, null if the feature is not there. The
    // model's list does not reach into sub-features, so s1 has no position in it.
    EXPECT_NE(b->getFeaturePosition(s1), nullptr);
    EXPECT_EQ(*b->getFeaturePosition(s2), s2);
    EXPECT_EQ(b->getFeaturePosition(a), nullptr);
    EXPECT_EQ(model.getFeaturePosition(s1), nullptr);
    suObArray subs;
    EXPECT_EQ(b->getFeatures(subs, any), 2);
    EXPECT_EQ(names(subs), "s1 s2 ");
    EXPECT_EQ(b->hasFeatures(RUNTIME_CLASS(other_feature_c)), 1);
    EXPECT_EQ(a->hasFeatures(any), 0);
    // A feature filed twice, or in itself, is refused.
    EXPECT_EQ(model.addNewFeature(s1, nullptr, 1), 0);
    EXPECT_EQ(b->addNewFeature(b, nullptr, 1), 0);
    EXPECT_EQ(model.addNewFeature(nullptr, nullptr, 1), 0);
}

TEST_F(History, HardChildrenAreTheFeaturesThatNameItAsParent)
{
    // The links run from a to c and s1, from c to d, and from d to s2.
    c->parents = {a};
    s1->parents = {a};
    d->parents = {c};
    s2->parents = {d};
    auto list_names = [](const suObList& list) {
        std::string out;
        for (POSITION p = list.GetHeadPosition(); p;)
            out += static_cast<moFeature_c*>(list.GetNext(p))->name().str() + " ";
        return out;
    };
    // Children come in history order with sub-features in their owner's place, not in the order of
    // the links. The recursive search from a reaches s2 only through c and d, yet lists it before
    // both because b stands before c.
    struct row {
        moFeature_c* of;
        int recursive;
        const char* children;
    } rows[] = {{a, 0, "s1 c "}, {a, 1, "s1 s2 c d "}, {c, 0, "d "}, {b, 1, ""}, {s2, 1, ""}};
    for (const row& r : rows) {
        suObList children;
        const int n = r.of->getHardChildren(children, r.recursive, 0);
        EXPECT_EQ(list_names(children), r.children) << r.of->name().str() << " " << r.recursive;
        EXPECT_EQ(n, children.GetCount());
    }
    // Deleted features are no children; a feature outside any model has none.
    model.deleteFeature(d, 0);
    suObList children;
    EXPECT_EQ(a->getHardChildren(children, 1, 0), 2);
    EXPECT_EQ(list_names(children), "s1 c ");
    // It knows the model but was never filed in it, and that is what counts here.
    test_feature_c loose(&model, "loose", &log);
    EXPECT_EQ(loose.getHardChildren(children, 1, 0), 0);
}

TEST_F(History, InsertsBeforeAPositionAndRemovesWithoutDeleting)
{
    auto* e = new test_feature_c(&model, "e", &log);
    // The position is the slot of c, so e lands just before it.
    ASSERT_EQ(model.addNewFeature(e, model.getFeaturePosition(c), 1), 1);
    suObArray all;
    model.getFeatures(all, any);
    EXPECT_EQ(names(all), "a b e c d ");
    // Removing gives the feature back to the caller, hence the delete below. It loses its owner
    // but still knows its model; a second removal is refused with 0.
    ASSERT_EQ(model.removeFeature(e), 1);
    EXPECT_EQ(e->getOwner(), nullptr);
    EXPECT_EQ(e->getFiledOwner(), nullptr);
    EXPECT_EQ(e->getModelOwner(), &model);
    EXPECT_EQ(model.removeFeature(e), 0);
    delete e;
    // A sub-feature of a feature taken out of the history is no longer filed.
    ASSERT_EQ(model.removeFeature(b), 1);
    // s1 is still in b's list; its filed owner is found through b, so it comes and goes with b's
    // place in the model.
    EXPECT_EQ(s1->getFiledOwner(), nullptr);
    model.addFeature(b);
    EXPECT_EQ(s1->getFiledOwner(), &model);
}

TEST_F(History, DeletedFeaturesStayOwnedButQueriesPassThemOver)
{
    ASSERT_EQ(model.deleteFeature(c, 0), 1);
    EXPECT_EQ(c->getState(), moFeature_c::stateDeleted);
    EXPECT_EQ(model.getNextFeature(b, any), d);
    EXPECT_EQ(model.getPreviousFeature(d, any), b);
    EXPECT_EQ(model.getFeatureCount(), 4);
    EXPECT_EQ(c->getFiledOwner(), &model);
    // s2 was the only sub-feature of the other class, so once it is deleted the query finds none,
    // though s1 is still there.
    ASSERT_EQ(b->deleteFeature(s2, 0), 1);
    EXPECT_EQ(b->hasFeatures(RUNTIME_CLASS(other_feature_c)), 0);
    EXPECT_EQ(model.deleteFeature(s1, 0), 0);  // not in the model's own list
    EXPECT_EQ(s1->getState(), moFeature_c::stateNormal);
}

TEST_F(History, UpdateStatesAndTheRolledBackBit)
{
    EXPECT_EQ(a->needsUpdate(1), 1);
    a->setNeedsUpdate(0, 1);
    EXPECT_EQ(a->needsUpdate(1), 0);
    model.setRollbackPosition(c);
    EXPECT_FALSE(a->isRolledBack());
    EXPECT_FALSE(b->isRolledBack());
    // The rollback position itself counts as rolled back, together with what follows it.
    EXPECT_TRUE(c->isRolledBack());
    EXPECT_TRUE(d->isRolledBack());
    EXPECT_EQ(model.getRollbackPosition(), c);
    EXPECT_EQ(c->getFlags() & moFeature_c::flagRolledBack, 1u);
    // A second flag is set while d is rolled back, to show that lifting the rollback clears just
    // the one bit.
    d->setFlags(d->getFlags() | moFeature_c::flagThickenOption);
    model.setRollbackPosition(nullptr);
    EXPECT_EQ(model.getRollbackPosition(), nullptr);
    EXPECT_FALSE(d->isRolledBack());
    EXPECT_EQ(d->getFlags(), moFeature_c::flagThickenOption);  // other bits stay
}

// The history regenerates in order, each feature on the body before it,
// stopping at the rollback position and passing over deleted features.
TEST_F(History, RegeneratesInOrderUpToTheRollbackPosition)
{
    // The number in a call is the index of the body handed in, and each call answers the next one.
    // With b deleted, c gets body 1 straight from a, and the last body is 3. Rolled back to a,
    // nothing runs and body 0 comes back as it went in.
    struct row {
        moFeature_c* rollback;
        moFeature_c* deleted;
        std::vector<std::string> calls;
        int last;
    } rows[] = {
        {nullptr, nullptr, {"a(0)", "b(1)", "c(2)", "d(3)"}, 4},
        {nullptr, b, {"a(0)", "c(1)", "d(2)"}, 3},
        {c, nullptr, {"a(0)", "b(1)"}, 2},
        {a, nullptr, {}, 0},
    };
    for (const row& r : rows) {
        log.calls.clear();
        model.setRollbackPosition(r.rollback);
        // Sets all four states again for each row, so a deletion in one row does not last into the
        // next.
        for (moFeature_c* f : {a, b, c, d})
            f->setState(f == r.deleted ? moFeature_c::stateDeleted : moFeature_c::stateNormal);
        utStatus_c status;
        gcBody_w* out = model.regenerate(log.body(0), status);
        EXPECT_EQ(log.calls, r.calls);
        EXPECT_EQ(log.index(out), r.last);
        EXPECT_EQ(status, utStatus_c());
    }
}

TEST_F(History, EachFeatureKeepsItsStatusAndTheWorstIsGathered)
{
    // The fixture takes the severity from the code by whole division: 10006 / 10000 is 1 and 20016
    // / 10000 is 2.
    auto* warn = new test_feature_c(&model, "w", &log, 10006);  // severity 1
    auto* fail = new test_feature_c(&model, "f", &log, 20016);  // severity 2
    model.addFeature(warn);
    model.addFeature(fail);
    utStatus_c status;
    model.regenerate(log.body(0), status);
    // The more severe status is the one gathered, while each feature keeps its own. A failed
    // feature still counts as up to date, and a warning is not an error.
    EXPECT_EQ(status, utStatus_c(20016, 2));
    EXPECT_EQ(warn->getLastStatus(), utStatus_c(10006, 1));
    EXPECT_EQ(warn->hasErrors(1, 1), 0);
    EXPECT_EQ(fail->hasErrors(1, 1), 1);
    EXPECT_EQ(fail->needsUpdate(1), 0);
}

TEST_F(History, UpdateEngineBringsANodeUpToDateAndGathersStatuses)
{
    moUpdateEngine_c engine;
    EXPECT_EQ(c->update(&engine), 1);
    EXPECT_EQ(c->needsUpdate(1), 0);
    EXPECT_EQ(c->update(nullptr), 0);
    // The severity is given apart from the code here, so 20006 can stand as a warning.
    utStatus_c warn(20006, 1);
    engine.onEachFeature(c, warn);
    EXPECT_EQ(engine.getStatus(), warn);
}
}  // namespace
