// Linkages of parts on world pins built through the am classes, solved from
// several starts: two plates each on a pin of its own, coupled by a point of
// one on a face of the other (line pins and cylinder pins), a leaf on a pin
// held at a world point on the pin's axis, a leaf seated on a floor with its
// axis through a world point, a leaf hinged on a pinned base; the world loose
// or held by amFixed. Every mate is measured by the test's own vector code
// from the geometry as the engine leaves it.

#include "interface/amDimSys.h"
#include "interface/am_layer3.h"
#include "interface/callbacks3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const mgUnitVector_c x_axis(1, 0, 0), z_axis(0, 0, 1);

mgVector_c along(const amCGeometry* g)
{
    if (auto* l = dynamic_cast<const amCLine*>(g))
        return l->line()->direction().vector();
    if (auto* c = dynamic_cast<const amCCylinder*>(g))
        return c->cylinder()->axis().vector();
    return dynamic_cast<const amCPlane*>(g)->plane()->normal().vector();
}

mgPoint_c root(const amCGeometry* g)
{
    if (auto* p = dynamic_cast<const amCPoint*>(g))
        return *p->point();
    if (auto* l = dynamic_cast<const amCLine*>(g))
        return l->line()->rootPoint();
    if (auto* c = dynamic_cast<const amCCylinder*>(g))
        return c->cylinder()->rootPoint();
    return dynamic_cast<const amCPlane*>(g)->plane()->rootPoint();
}

bool is_point(const amCGeometry* g) { return dynamic_cast<const amCPoint*>(g) != nullptr; }
bool is_plane(const amCGeometry* g) { return dynamic_cast<const amCPlane*>(g) != nullptr; }

// How far a mate's two geometries lie from holding it: two axes (lines or
// cylinders) by their angle and distance, two planes by the angle of their
// normals and their offset, a point on a plane or an axis by
// its distance, two points by theirs.
double gap(const amCGeometry* a, const amCGeometry* b)
{
    if (is_point(b) && !is_point(a))
        std::swap(a, b);
    const mgVector_c d = root(b) - root(a);
    if (is_point(a) && is_point(b))
        return d.length();
    if (is_point(a) && is_plane(b))
        return std::fabs(d.dot(along(b)));
    if (is_point(a))
        return d.cross(along(b)).length();
    if (is_plane(a))
        return along(a).cross(along(b)).length() + std::fabs(d.dot(along(a)));
    return along(a).cross(along(b)).length() + d.cross(along(a)).length();
}

// Where a part starts: turned about the vertical by k * 0.03 * (part + 1),
// tipped about x by half that, and shifted by k * (0.05, -0.04, 0.02) *
// (part + 1) from its assembled place.
class linkage {
public:
    explicit linkage(double k) : k_(k) {}

    amCSet* part()
    {
        parts.push_back(std::make_unique<amCSet>(&sys));
        return parts.back().get();
    }
    // World geometry (set 0) or a member of the given part, made at its
    // assembled place and moved to its start.
    amCGeometry* point(amCSet* in, double x, double y, double z)
    {
        return keep(in, std::make_unique<amCPoint>(at(in, mgPoint_c(x, y, z))));
    }
    amCGeometry* line(amCSet* in, mgPoint_c p, mgUnitVector_c d)
    {
        return keep(in, std::make_unique<amCLine>(at(in, p), turned(in, d)));
    }
    amCGeometry* plane(amCSet* in, mgPoint_c p, mgUnitVector_c n)
    {
        return keep(in, std::make_unique<amCPlane>(at(in, p), turned(in, n)));
    }
    amCGeometry* cylinder(amCSet* in, mgPoint_c p, mgUnitVector_c d, double r)
    {
        return keep(in, std::make_unique<amCCylinder>(at(in, p), turned(in, d), r));
    }
    void coincident(amCGeometry* a, amCGeometry* b)
    {
        mates.push_back(std::make_unique<amCoincident>(a, b, &sys));
        ends.emplace_back(a, b);
    }
    // The world geometry made so far as one set held by amFixed.
    void hold_world()
    {
        held = std::make_unique<amCSet>(&sys);
        for (auto& w : world)
            held->add(w.get());
        hold = std::make_unique<amFixed>(held.get(), &sys);
    }
    void concentric(amCGeometry* a, amCGeometry* b)
    {
        mates.push_back(std::make_unique<amConcentric>(a, b, &sys));
        ends.emplace_back(a, b);
    }

    // Declared first: the am objects below go before the system.
    amDimSys sys;
    std::vector<std::unique_ptr<amCGeometry>> world;
    std::unique_ptr<amCSet> held;
    std::unique_ptr<amFixed> hold;
    std::vector<std::unique_ptr<amCSet>> parts;
    std::vector<std::unique_ptr<amCGeometry>> members;
    std::vector<std::unique_ptr<amConstraint>> mates;
    std::vector<std::pair<amCGeometry*, amCGeometry*>> ends;

private:
    int index_of(const amCSet* in) const
    {
        for (std::size_t i = 0; i < parts.size(); ++i)
            if (parts[i].get() == in)
                return static_cast<int>(i);
        return -1;
    }
    mgVector_c turn(const amCSet* in, const mgVector_c& v) const
    {
        const double t = in ? k_ * 0.03 * (index_of(in) + 1) : 0.0, c = std::cos(t), s = std::sin(t);
        const double ch = std::cos(t / 2), sh = std::sin(t / 2);
        const mgVector_c u(v.x(), ch * v.y() - sh * v.z(), sh * v.y() + ch * v.z());
        return mgVector_c(c * u.x() - s * u.y(), s * u.x() + c * u.y(), u.z());
    }
    mgPoint_c at(const amCSet* in, const mgPoint_c& p) const
    {
        const double m = in ? k_ * (index_of(in) + 1) : 0.0;
        const mgVector_c q = turn(in, p - mgPoint_c()) + mgVector_c(0.05 * m, -0.04 * m, 0.02 * m);
        return mgPoint_c(q.x(), q.y(), q.z());
    }
    mgUnitVector_c turned(const amCSet* in, const mgUnitVector_c& d) const
    {
        const mgVector_c v = turn(in, d.vector());
        return mgUnitVector_c(v.x(), v.y(), v.z());
    }
    amCGeometry* keep(amCSet* in, std::unique_ptr<amCGeometry> g)
    {
        g->addToZem(&sys);
        amCGeometry* out = g.get();
        if (in) {
            in->add(out);
            members.push_back(std::move(g));
        } else {
            world.push_back(std::move(g));
        }
        return out;
    }

    double k_;
};

struct linkage_case {
    const char* name;
    std::function<void(linkage&)> build;
};

// Two plates, each turning and sliding on a vertical world pin of its own
// (at x = 0 and x = 5); the second plate's point 3 from its pin lies on the
// first plate's face 2 from its pin (or on its top face across the pins).
// Seated, both plates lie on a world floor as well (each keeps its turn
// only); swapped, the second plate's part is made first; crossed, the second
// pin lies along x (through the first pin's foot), and the second plate's
// point, turning about it, keeps to the first plate's face only by its slide.
void two_plates(linkage& l, bool cylinders, bool seated = false, bool swapped = false, bool top = false,
                bool crossed = false)
{
    amCSet* a = l.part();
    amCSet* b = l.part();
    if (swapped)
        std::swap(a, b);
    if (seated) {
        amCGeometry* floor = l.plane(nullptr, mgPoint_c(0, 0, 0), z_axis);
        l.coincident(floor, l.plane(a, mgPoint_c(0, 0, 0), z_axis));
        l.coincident(floor, l.plane(b, mgPoint_c(5, 0, 0), z_axis));
    }
    for (int i = 0; i < 2; ++i) {
        const mgPoint_c at(5.0 * i, 0, 0);
        amCSet* plate = i ? b : a;
        const mgUnitVector_c& pin = crossed && i ? x_axis : z_axis;
        if (cylinders)
            l.concentric(l.cylinder(nullptr, at, pin, 0.5), l.cylinder(plate, at, pin, 0.5));
        else
            l.coincident(l.line(nullptr, at, pin), l.line(plate, at, pin));
    }
    amCGeometry* face = top ? l.plane(a, mgPoint_c(2, 0, 1), z_axis) : l.plane(a, mgPoint_c(2, 0, 0), x_axis);
    l.coincident(l.point(b, 2, 0, 1), face);
}

// A leaf turning on a vertical world pin through the origin, held at height
// 1 by its point on the pin's axis at a world point there (line or cylinder
// pin).
void leaf_on_a_pin(linkage& l, bool cylinder)
{
    amCSet* leaf = l.part();
    const mgPoint_c o(0, 0, 0);
    if (cylinder)
        l.concentric(l.cylinder(nullptr, o, z_axis, 0.5), l.cylinder(leaf, o, z_axis, 0.5));
    else
        l.coincident(l.line(nullptr, o, z_axis), l.line(leaf, o, z_axis));
    l.coincident(l.point(nullptr, 0, 0, 1), l.point(leaf, 0, 0, 1));
    l.plane(leaf, mgPoint_c(2, 0, 0), x_axis);
}

const linkage_case cases[] = {
    {"two plates on line pins, a point of one on a face of the other", [](linkage& l) { two_plates(l, false); }},
    {"two plates on cylinder pins, a point of one on a face of the other", [](linkage& l) { two_plates(l, true); }},
    {"the same on cylinder pins, the face across the pins", [](linkage& l) { two_plates(l, true, false, false, true); }},
    {"the same on line pins, both plates on a world floor", [](linkage& l) { two_plates(l, false, true); }},
    {"the same on cylinder pins, both on the floor, the plates' parts made the other way round",
     [](linkage& l) { two_plates(l, true, true, true); }},
    {"two plates on crossed line pins, a point of one on a face of the other",
     [](linkage& l) { two_plates(l, false, false, false, false, true); }},
    {"two plates on crossed cylinder pins, a point of one on a face of the other",
     [](linkage& l) { two_plates(l, true, false, false, false, true); }},
    {"a leaf on a line pin, its axis point at a world point", [](linkage& l) { leaf_on_a_pin(l, false); }},
    {"a leaf on a cylinder pin, its axis point at a world point", [](linkage& l) { leaf_on_a_pin(l, true); }},
    // The leaf's axis through a world point (no pin) and its face on a
    // world floor across the axis: only the turn about the axis is left.
    {"a leaf seated on a floor, its axis through a world point",
     [](linkage& l) {
         amCSet* leaf = l.part();
         l.coincident(l.point(nullptr, 0, 0, 1), l.line(leaf, mgPoint_c(0, 0, 0), z_axis));
         l.coincident(l.plane(nullptr, mgPoint_c(0, 0, 0), z_axis), l.plane(leaf, mgPoint_c(0, 0, 0), z_axis));
     }},
    // A base turning on a world pin, seated on the floor; a leaf hinged on
    // the base's second axis, held at its height by a point on that axis.
    {"a leaf hinged on a pinned base, its axis point at the base's",
     [](linkage& l) {
         amCSet* base = l.part();
         amCSet* leaf = l.part();
         l.coincident(l.line(nullptr, mgPoint_c(0, 0, 0), z_axis), l.line(base, mgPoint_c(0, 0, 0), z_axis));
         l.coincident(l.plane(nullptr, mgPoint_c(0, 0, 0), z_axis), l.plane(base, mgPoint_c(0, 0, 0), z_axis));
         l.coincident(l.line(base, mgPoint_c(3, 0, 0), z_axis), l.line(leaf, mgPoint_c(3, 0, 0), z_axis));
         l.coincident(l.point(base, 3, 0, 1), l.point(leaf, 3, 0, 1));
     }},
};

const double starts[] = {0.0, 0.3, -1.0, 3.0};

// Every mate solved and holding within 1e-8, the world where it was, each
// part under defined (a turn about its pin is always left).
TEST(PinnedLinkages3, EveryMateHoldsFromEveryStart)
{
    for (const linkage_case& c : cases)
    for (double k : starts)
    for (bool held : {false, true}) {
        SCOPED_TRACE(std::string(c.name) + ", start " + std::to_string(k) + (held ? ", held world" : ", loose world"));
        reset_zem3_callbacks();
        linkage l(k);
        c.build(l);
        if (held)
            l.hold_world();
        std::vector<mgPoint_c> world_roots;
        for (auto& w : l.world)
            world_roots.push_back(root(w.get()));
        l.sys.evaluate();
        for (std::size_t i = 0; i < l.mates.size(); ++i) {
            EXPECT_EQ(l.sys.getConstrStatus(l.mates[i].get()), ZEM3_D_SOLVED) << i;
            EXPECT_LT(gap(l.ends[i].first, l.ends[i].second), 1e-8) << i;
        }
        for (std::size_t i = 0; i < l.world.size(); ++i) {
            EXPECT_EQ(l.sys.getGeomStatus(l.world[i].get()), ZEM3_G_FIXED) << i;
            EXPECT_LT((root(l.world[i].get()) - world_roots[i]).length(), 1e-12) << i;
        }
        for (auto& p : l.parts)
            EXPECT_EQ(l.sys.getGeomStatus(p.get()), ZEM3_G_UNDER_DEFINED);
        for (auto& m : l.mates)
            m.reset();
        l.hold.reset();
    }
}

}  // namespace
