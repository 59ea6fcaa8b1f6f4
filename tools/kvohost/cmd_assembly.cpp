// "kvohost assembly": builds a small assembly through the 3D solver's am
// classes (world geometry, which the engine grounds, and a part set holding
// the mated geometry), prints every geometry's and mate's status after an
// evaluation, and with --journal leaves "zem3.jou", with --xmit FILE writes
// the transmit file.

#include "host_command.h"

#include "interface/amDimSys.h"

#include <cstdio>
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
    void mate(const std::string& name, amConstraint* c) { mates.emplace_back(name, std::unique_ptr<amConstraint>(c)); }
    ~assembly()
    {
        mates.clear();  // the mates first, then the geometry, then the system
        geometries.clear();
    }
};

// A world point and a part holding a point, the two coincident.
void build_point(assembly& a)
{
    auto* world = a.add("world point", new amCPoint(mgPoint_c(0, 0, 0)));
    auto* part = a.add("part", new amCSet(&a.system));
    auto* p = a.add("part point", new amCPoint(mgPoint_c(10, 5, 2)), part);
    a.mate("coincident", new amCoincident(world, p, &a.system));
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

const assembly_kind kinds[] = {{"point", build_point}, {"plate", build_plate}};

int run_assembly_named(const std::string& name, bool journal, const char* xmit)
{
    const assembly_kind* kind = nullptr;
    for (const assembly_kind& k : kinds)
        if (name == k.name)
            kind = &k;
    if (!kind) {
        std::fprintf(stderr, "kvohost assembly: no assembly named \"%s\" (point, plate)\n", name.c_str());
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
    for (auto& m : a.mates)
        std::printf("  %-18s %s\n", m.first.c_str(), d_status_name(a.system.getConstrStatus(m.second.get())));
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
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--journal") {
            journal = true;
        } else if (args[i] == "--xmit") {
            if (i + 1 >= args.size()) {
                std::fprintf(stderr, "kvohost assembly: --xmit needs a file name\n");
                return 2;
            }
            xmit = args[++i].c_str();
        } else if (!args[i].empty() && args[i][0] == '-') {
            std::fprintf(stderr, "kvohost assembly: unknown option %s\n", args[i].c_str());
            return 2;
        } else {
            name = args[i];
        }
    }
    return run_assembly_named(name, journal, xmit);
}

int demo_assembly()
{
    demo_heading("3D assembly constraints (libkvosv3.so)");
    int failed = 0;
    for (const assembly_kind& k : kinds)
        failed |= run_assembly_named(k.name, false, nullptr);
    return failed;
}

host_command_registrar registrar({"assembly",
                                  "build a small assembly through the am classes of the 3D solver (point: a world\n"
                                  "point and a part holding a point, coincident; plate: a world plane and point and\n"
                                  "a part holding a plane and a point, both pairs coincident), evaluate it and print\n"
                                  "every geometry's and mate's status and the constraint balance; --journal leaves\n"
                                  "zem3.jou in the current folder, --xmit FILE writes the transmit file",
                                  50, run_assembly, demo_assembly, "[NAME] [--journal] [--xmit FILE]",
                                  "kvohost assembly plate --journal --xmit plate.xmt"});

}  // namespace
