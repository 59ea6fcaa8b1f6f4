// "kvohost assembly": builds a small assembly through the 3D solver's am
// classes (world geometry, which the engine grounds, and a part set holding
// the mated geometry), prints every geometry's and mate's status after an
// evaluation, each part's motion and what the assembly measures of its
// mates, and with --journal leaves "zem3.jou", with --xmit FILE writes the
// transmit file.

#include "host_command.h"

#include "interface/amDimSys.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

const char* g_status_name(ZEM3_g_node_status s)
{
    static const char* const names[] = {"unknown",        "fixed",       "over defined", "not consistent",
                                        "not changed",    "well defined", "under defined"};
    return s >= ZEM3_G_UNKNOWN && s <= ZEM3_G_UNDER_DEFINED ? names[s] : "?";
}

const char* d_status_name(ZEM3_d_node_status s)
{
    static const char* const names[] = {"unknown", "over defined", "not consistent", "not changed", "solved"};
    return s >= ZEM3_D_UNKNOWN && s <= ZEM3_D_SOLVED ? names[s] : "?";
}

// One assembly: its geometries (named, in order) and mates.
struct assembly {
    amDimSys system;
    std::vector<std::pair<std::string, std::unique_ptr<amCGeometry>>> geometries;
    std::vector<std::pair<std::string, std::unique_ptr<amConstraint>>> mates;

    template <class G>
    G* add(const std::string& name, G* g, amCSet* part = nullptr)
    {
        geometries.emplace_back(name, std::unique_ptr<amCGeometry>(g));
        if (g->zemIdentity() != ZEM3_SET)
            g->addToZem(&system);
        if (part)
            part->add(g);
        return g;
    }
    void mate(const std::string& name, amConstraint* c, std::function<double()> residual = nullptr)
    {
        mates.emplace_back(name, std::unique_ptr<amConstraint>(c));
        residuals.push_back(std::move(residual));
    }
    // Per mate, how far it is from holding as the assembly measures it (none
    // for the mates the report measures itself).
    std::vector<std::function<double()>> residuals;
    // What the assembly measures of its mates after the evaluation.
    std::function<void()> report;
    // Drags a part by a turn of the degrees given (a group drag); null when
    // the assembly has nothing to turn. Answers the drag's result.
    std::function<ZEM3_dragging_result(double)> turn;
    ~assembly()
    {
        mates.clear();  // the mates first, then the geometry, then the system
        geometries.clear();
    }
};

// The accuracy the measured values are held to.
constexpr double mate_tolerance = 1e-8;

void print_measure(const char* what, double value)
{
    std::printf("  %s: %.3g (%s %g)\n", what, value, value < mate_tolerance ? "below" : "not below", mate_tolerance);
}

// The angle between two directions taken as lines (sense ignored).
double line_angle(const mgUnitVector_c& a, const mgUnitVector_c& b)
{
    return std::acos(std::min(1.0, std::fabs(a.vector().dot(b.vector()))));
}

// A plane coincidence: the larger of the second plane's offset from the first
// and the angle between the normals (as lines).
double planes_apart(const amCPlane* a, const amCPlane* b)
{
    return std::max(std::fabs(a->plane()->distance(b->plane()->rootPoint())),
                    line_angle(a->plane()->normal(), b->plane()->normal()));
}

// A concentric mate: the larger of the axes' distance and their angle.
double axes_apart(const amCCylinder* a, const amCCylinder* b)
{
    const mgCylinder_c &h = *a->cylinder(), &p = *b->cylinder();
    return std::max(mgLine_c(h.rootPoint(), h.axis()).distance(p.rootPoint()), line_angle(h.axis(), p.axis()));
}

// A part's accumulated motion: its shift and the angle it turns by.
void print_motion(const std::string& name, const amCSet& part)
{
    const mgXform_c& x = part.xform();
    const mgMatrix_c& m = x.matrix();
    const double trace = m(0, 0) + m(1, 1) + m(2, 2);
    const double sx = m(2, 1) - m(1, 2), sy = m(0, 2) - m(2, 0), sz = m(1, 0) - m(0, 1);
    const double turn = std::atan2(std::sqrt(sx * sx + sy * sy + sz * sz), trace - 1.0) * 180.0 / 3.14159265358979323846;
    const mgVector_c& t = x.translation();
    auto tidy = [](double v) { return std::fabs(v) < 1e-12 ? 0.0 : v; };
    std::printf("  %s motion: translation (%.6g, %.6g, %.6g), turn %.6g degrees\n", name.c_str(), tidy(t.x()),
                tidy(t.y()), tidy(t.z()), tidy(turn));
}

// A world point and a part holding a point, the two coincident.
void build_point(assembly& a)
{
    auto* world = a.add("world point", new amCPoint(mgPoint_c(0, 0, 0)));
    auto* part = a.add("part", new amCSet(&a.system));
    auto* p = a.add("part point", new amCPoint(mgPoint_c(10, 5, 2)), part);
    a.mate("coincident", new amCoincident(world, p, &a.system));
}

// A part holding a line through a world point and 5 from a second one.
void build_guide(assembly& a)
{
    auto* through = a.add("world point", new amCPoint(mgPoint_c(1, 1, 0)));
    auto* apart = a.add("second point", new amCPoint(mgPoint_c(4, -2, 3)));
    auto* part = a.add("part", new amCSet(&a.system));
    auto* guide = a.add("part line", new amCLine(mgPoint_c(0, 0, 2), mgUnitVector_c(0.6, 0, 0.8)), part);
    a.mate("through the point", new amCoincident(through, guide, &a.system));
    a.mate("5 from the second", new amDistanceDim(5.0, apart, guide, &a.system));
    a.report = [=] {
        const mgLine_c& l = *guide->line();
        std::printf("  line to the world point: %.12g\n", l.distance(*through->point()));
        std::printf("  line to the second point: %.12g\n", l.distance(*apart->point()));
        print_measure("off the world point", l.distance(*through->point()));
        print_measure("off the distance 5", std::fabs(l.distance(*apart->point()) - 5.0));
    };
}

// A plate on a base plane with a pin in a hole: the plate's bottom plane on
// the base, its pin cylinder concentric with the hole.
void build_pin(assembly& a)
{
    auto* base = a.add("base plane", new amCPlane(mgPoint_c(0, 0, 0), mgUnitVector_c(0, 0, 1)));
    auto* hole = a.add("hole", new amCCylinder(mgPoint_c(2, 3, 0), mgUnitVector_c(0, 0, 1), 1.0));
    auto* plate = a.add("plate", new amCSet(&a.system));
    auto* bottom = a.add("plate bottom", new amCPlane(mgPoint_c(1, 1, 2), mgUnitVector_c(0.6, 0, 0.8)), plate);
    auto* pin = a.add("pin", new amCCylinder(mgPoint_c(1, 1, 2), mgUnitVector_c(0.6, 0, 0.8), 1.0), plate);
    a.mate("bottom on the base", new amCoincident(base, bottom, &a.system));
    a.mate("pin in the hole", new amConcentric(hole, pin, &a.system));
    a.report = [=] {
        print_measure("angle between the plane normals", line_angle(base->plane()->normal(), bottom->plane()->normal()));
        print_measure("distance between the axes", axes_apart(hole, pin));
    };
    a.turn = [&a, plate, pin](double degrees) {
        // The rotation about the pin's axis as it stands after the
        // evaluation: x -> c + R (x - c), rows of a 4x4 matrix.
        const mgCylinder_c& p = *pin->cylinder();
        const mgUnitVector_c& u = p.axis();
        const mgPoint_c& c = p.rootPoint();
        const double t = degrees * mg_Pi / 180.0, co = std::cos(t), si = std::sin(t), k = 1.0 - co;
        const double ux = u.x(), uy = u.y(), uz = u.z();
        double m[4][4] = {{co + ux * ux * k, ux * uy * k - uz * si, ux * uz * k + uy * si, 0},
                          {uy * ux * k + uz * si, co + uy * uy * k, uy * uz * k - ux * si, 0},
                          {uz * ux * k - uy * si, uz * uy * k + ux * si, co + uz * uz * k, 0},
                          {0, 0, 0, 1}};
        const double cx[3] = {c.x(), c.y(), c.z()};
        for (int i = 0; i < 3; ++i)
            m[i][3] = cx[i] - (m[i][0] * cx[0] + m[i][1] * cx[1] + m[i][2] * cx[2]);
        g_node* nodes[1] = {plate->zemGeometry()};
        ZEM3_dragging_result result = ZEM3_DRAG_FAILED;
        a.system.transform_and_evaluate(1, nodes, m, ZEM3_MINIMUM_MOVE_MODE, &result, nullptr);
        return result;
    };
}

// A leaf on a hinge pin with its face on the knuckle's face: one turn left.
void build_hinge(assembly& a)
{
    auto* pin = a.add("hinge pin", new amCCylinder(mgPoint_c(0, 0, 0), mgUnitVector_c(1, 0, 0), 0.5));
    auto* knuckle = a.add("knuckle face", new amCPlane(mgPoint_c(0, 0, 0), mgUnitVector_c(-1, 0, 0)));
    auto* leaf = a.add("leaf", new amCSet(&a.system));
    auto* bore = a.add("leaf bore", new amCCylinder(mgPoint_c(0.3, 0.2, 0.4), mgUnitVector_c(0.96, 0, 0.28), 0.5), leaf);
    auto* face = a.add("leaf face", new amCPlane(mgPoint_c(0.3, 0.2, 0.4), mgUnitVector_c(0.96, 0, 0.28)), leaf);
    a.mate("leaf on the pin", new amConcentric(pin, bore, &a.system), [=] { return axes_apart(pin, bore); });
    auto* on = new amCoincident(knuckle, face, &a.system);
    on->setAlignment(ZEM3_ALIGNMENT_ANTI_ALIGN);
    a.mate("leaf face on the knuckle", on, [=] { return planes_apart(knuckle, face); });
}

// A plate on a base located by two pins in two holes: fully defined.
void build_two_pins(assembly& a)
{
    auto* base = a.add("base plane", new amCPlane(mgPoint_c(0, 0, 0), mgUnitVector_c(0, 0, 1)));
    auto* hole1 = a.add("first hole", new amCCylinder(mgPoint_c(0, 0, 0), mgUnitVector_c(0, 0, 1), 1.0));
    auto* hole2 = a.add("second hole", new amCCylinder(mgPoint_c(6, 0, 0), mgUnitVector_c(0, 0, 1), 1.0));
    auto* plate = a.add("plate", new amCSet(&a.system));
    // The plate as made: turned a little and off the base.
    const mgXform_c off = mg_RotateAtPoint(mgPoint_c(1, 1, 0), 0.15, mgVector_c(1, 2, 4)) *
                          mg_TranslateXform(mgVector_c(0.3, -0.2, 0.25));
    auto* bottom = a.add("plate bottom", new amCPlane(off.apply(mgPoint_c(3, 1, 0)), off.apply(mgUnitVector_c(0, 0, -1))), plate);
    auto* pin1 = a.add("first pin", new amCCylinder(off.apply(mgPoint_c(0, 0, 0)), off.apply(mgUnitVector_c(0, 0, 1)), 1.0), plate);
    auto* pin2 = a.add("second pin", new amCCylinder(off.apply(mgPoint_c(6, 0, 0)), off.apply(mgUnitVector_c(0, 0, 1)), 1.0), plate);
    auto* on = new amCoincident(base, bottom, &a.system);
    on->setAlignment(ZEM3_ALIGNMENT_ANTI_ALIGN);
    a.mate("plate on the base", on, [=] { return planes_apart(base, bottom); });
    a.mate("first pin in its hole", new amConcentric(hole1, pin1, &a.system), [=] { return axes_apart(hole1, pin1); });
    a.mate("second pin in its hole", new amConcentric(hole2, pin2, &a.system), [=] { return axes_apart(hole2, pin2); });
}

// A world plane and point, a part holding a plane and a point; the planes and
// the points coincident.
void build_plate(assembly& a)
{
    auto* floor = a.add("world plane", new amCPlane(mgPoint_c(0, 0, 0), mgUnitVector_c(0, 0, 1)));
    auto* pin = a.add("world point", new amCPoint(mgPoint_c(0, 0, 0)));
    auto* part = a.add("part", new amCSet(&a.system));
    auto* face = a.add("part plane", new amCPlane(mgPoint_c(3, 1, 4), mgUnitVector_c(0, 1, 1)), part);
    auto* corner = a.add("part point", new amCPoint(mgPoint_c(3, 1, 4)), part);
    a.mate("planes coincident", new amCoincident(floor, face, &a.system));
    a.mate("points coincident", new amCoincident(pin, corner, &a.system));
}

struct assembly_kind {
    const char* name;
    void (*build)(assembly&);
};

const assembly_kind kinds[] = {{"point", build_point}, {"plate", build_plate}, {"guide", build_guide},
                               {"pin", build_pin},     {"hinge", build_hinge}, {"twopin", build_two_pins}};

// Every mate's status, each part's motion and what the assembly measures.
void print_mates_and_motions(assembly& a)
{
    for (auto& m : a.mates)
        std::printf("  %-18s %s\n", m.first.c_str(), d_status_name(a.system.getConstrStatus(m.second.get())));
    for (auto& g : a.geometries)
        if (g.second->zemIdentity() == ZEM3_SET)
            print_motion(g.first, *static_cast<amCSet*>(g.second.get()));
    for (size_t i = 0; i < a.mates.size(); ++i)
        if (a.residuals[i]) {
            const double r = a.residuals[i]();
            std::printf("  %s: residual %.3g (%s %g), %s\n", a.mates[i].first.c_str(), r,
                        r < mate_tolerance ? "below" : "not below", mate_tolerance,
                        d_status_name(a.system.getConstrStatus(a.mates[i].second.get())));
        }
    if (a.report)
        a.report();
}

int run_assembly_named(const std::string& name, bool journal, const char* xmit, const double* turn)
{
    const assembly_kind* kind = nullptr;
    for (const assembly_kind& k : kinds)
        if (name == k.name)
            kind = &k;
    if (!kind) {
        std::fprintf(stderr, "kvohost assembly: no assembly named \"%s\" (point, plate, guide, pin, hinge, twopin)\n", name.c_str());
        return 2;
    }
    assembly a;
    if (!a.system.zemSystem()) {
        std::fprintf(stderr, "kvohost assembly: no system could be made\n");
        return 1;
    }
    if (journal && !a.system.journal()) {
        std::fprintf(stderr, "kvohost assembly: zem3.jou could not be written\n");
        return 1;
    }
    kind->build(a);
    a.system.evaluate();
    std::printf("assembly \"%s\": %zu geometries, %zu mates\n", kind->name, a.geometries.size(), a.mates.size());
    for (auto& g : a.geometries)
        std::printf("  %-12s %s\n", g.first.c_str(), g_status_name(a.system.getGeomStatus(g.second.get())));
    print_mates_and_motions(a);
    // The three counters: the total freedoms, the balance (the total less
    // what solving removed) and the rigid-body freedoms the model keeps. The
    // balance's counter stays as it was when the balance could not be counted.
    const int not_counted = -2147483647;
    int total = 0, balance = not_counted, rigid_body = 0;
    a.system.constraint_balance(&total, &balance, &rigid_body);
    if (balance == not_counted)
        std::printf("  constraint balance: total freedoms %d, balance not counted, rigid-body freedoms %d\n", total,
                    rigid_body);
    else
        std::printf("  constraint balance: total freedoms %d, balance %d, rigid-body freedoms %d\n", total, balance,
                    rigid_body);
    int failed = 0;
    if (turn) {
        if (!a.turn) {
            std::fprintf(stderr, "kvohost assembly: the %s assembly has no part to turn (pin has)\n", kind->name);
            return 2;
        }
        const ZEM3_dragging_result result = a.turn(*turn);
        std::printf("  turned by %g degrees about the pin's axis: drag %s\n", *turn,
                    result == ZEM3_DRAG_SUCCEEDED ? "succeeded" : "failed");
        print_mates_and_motions(a);
    }
    if (xmit) {
        if (a.system.debug_xmit(xmit)) {
            std::printf("  transmit file %s written\n", xmit);
        } else {
            std::fprintf(stderr, "kvohost assembly: %s could not be written\n", xmit);
            failed = 1;
        }
    }
    if (journal) {
        a.system.journal();
        std::printf("  journal zem3.jou written\n");
    }
    return failed;
}

int run_assembly(const host_args& args)
{
    std::string name = "point";
    bool journal = false;
    const char* xmit = nullptr;
    double turn = 0.0;
    bool turning = false;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--journal") {
            journal = true;
        } else if (args[i] == "--xmit") {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "kvohost assembly: --xmit needs a file name\n");
                return 2;
            }
            xmit = args[++i].c_str();
        } else if (args[i] == "--turn") {
            char* end = nullptr;
            const char* text = i + 1 < args.size() ? args[i + 1].c_str() : "";
            turn = std::strtod(text, &end);
            if (end == text || *end != '\0' || !std::isfinite(turn)) {
                std::fprintf(stderr, "kvohost assembly: --turn needs an angle in degrees\n");
                return 2;
            }
            turning = true;
            ++i;
        } else if (!args[i].empty() && args[i][0] == '-') {
            std::fprintf(stderr, "kvohost assembly: unknown option %s\n", args[i].c_str());
            return 2;
        } else {
            name = args[i];
        }
    }
    return run_assembly_named(name, journal, xmit, turning ? &turn : nullptr);
}

int demo_assembly()
{
    demo_heading("3D assembly constraints (libkvosv3.so)");
    int failed = 0;
    for (const assembly_kind& k : kinds)
        failed |= run_assembly_named(k.name, false, nullptr, nullptr);
    // The pin's plate turned about the pin by a group drag.
    const double quarter = 90.0;
    failed |= run_assembly_named("pin", false, nullptr, &quarter);
    return failed;
}

host_command_registrar registrar({"assembly",
                                  "build a small assembly through the am classes of the 3D solver (point: a world\n"
                                  "point and a part holding a point, coincident; plate: a world plane and point and\n"
                                  "a part holding a plane and a point, both pairs coincident; guide: a part line\n"
                                  "through a world point and 5 from another; pin: a plate on a base plane with a\n"
                                  "pin in a hole; hinge: a leaf on a hinge pin, its face on the knuckle's; twopin:\n"
                                  "a plate on a base located by two pins), evaluate it and print every geometry's\n"
                                  "and mate's status, each part's motion, what it measures of the mates (each\n"
                                  "mate's residual with its status) and the constraint balance;\n"
                                  "--turn DEG (pin) then drags the plate by a turn about the pin's axis and\n"
                                  "prints the drag's result, the mates' statuses and the new motion;\n"
                                  "--journal leaves zem3.jou in the current folder, --xmit FILE writes the\n"
                                  "transmit file",
                                  50, run_assembly, demo_assembly, "[NAME] [--turn DEG] [--journal] [--xmit FILE]",
                                  "kvohost assembly plate --journal --xmit plate.xmt"});

}  // namespace
