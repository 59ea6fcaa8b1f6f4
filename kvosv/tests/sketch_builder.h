#pragma once
// A small sketch builder over the SOLV exports for the solver tests: it owns
// the application records (points, lines, circles, ellipses, dimensions) and
// adds them to one dimension system.

#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/system_core.h"

#include <cmath>
#include <memory>
#include <vector>

class sketch_builder {
public:
    sketch_builder() : system(SOLVnewdimsys()) {}
    ~sketch_builder() { SOLVdeletedimsys(system); }
    sketch_builder(const sketch_builder&) = delete;
    sketch_builder& operator=(const sketch_builder&) = delete;

    template <class R>
    g_node* add(std::unique_ptr<R> record)
    {
        void* p = record.get();
        geometries_.push_back(std::move(record));
        return SOLVadd_g(system, p);
    }
    g_node* add_point(double x, double y) { return add(std::make_unique<point>(x, y)); }
    g_node* add_line(double x, double y, double ux, double uy)
    {
        const double n = std::hypot(ux, uy);
        return add(std::make_unique<line>(x, y, ux / n, uy / n));
    }
    g_node* add_circle(double x, double y, double r) { return add(std::make_unique<circle>(x, y, r)); }
    g_node* add_ellipse(double x, double y, double ux, double uy, double major, double minor)
    {
        return add(std::make_unique<ellipse>(x, y, ux, uy, major, minor));
    }
    // An empty application set, and a geometry moved into one.
    g_node* add_set() { return add(std::make_unique<set_record>()); }
    void add_to_set(g_node* member, g_node* set) { SOLVaddToSet(system, member, set); }
    // A dimension or logical constraint of d_type between two geometries.
    d_node* constrain(int d_type, g_node* a, g_node* b, double value = 0.0)
    {
        dimension* d = new_dimension(d_type, value);
        return SOLVadd_d(system, d, a, b);
    }
    // The same constraint made below the SOLV layer as a d_node that keeps
    // itself in the analysis while an end is free (rigid class 2; 1 between
    // fixed ends): for solving tests that must not depend on the rigid
    // classes of the model.
    d_node* constrain_kept(int d_type, g_node* a, g_node* b, double value = 0.0)
    {
        struct kept_d_node : d_node {
            using d_node::d_node;
            int rigid_class() override
            {
                return first_g_node()->is_fixed() && second_g_node()->is_fixed() ? 1 : 2;
            }
        };
        system_core& core = *system->core();
        system_context_guard guard(core.state_record());
        core.reset(0);
        auto* d = new kept_d_node(nullptr, a, b, &core.d_node_list, d_type, new_dimension(d_type, value));
        d->activate();
        return d;
    }
    d_node* distance(g_node* a, g_node* b, double value) { return constrain(ZEM_DISTANCE, a, b, value); }
    // An open parametric curve over the host's curve, its parameter from 0 to
    // upper; and a point at a distance from a curve near its help parameter.
    g_node* add_open_curve(gcCurve_w* curve, double upper, parametric_record** record = nullptr)
    {
        auto r = std::make_unique<parametric_record>(curve);
        r->second_limit = upper;
        r->open = 1;
        if (record)
            *record = r.get();
        return add(std::move(r));
    }
    d_node* distance_to_curve(g_node* p, g_node* curve, double value, double help)
    {
        dimension* d = new_dimension(ZEM_DISTANCE, value);
        d->help_parameter = help;
        return SOLVadd_d(system, d, p, curve);
    }
    // A distance added through SOLVadd_d as a host adds it (null when refused).
    d_node* distance_record(g_node* a, g_node* b, double value)
    {
        return SOLVadd_d(system, new_dimension(ZEM_DISTANCE, value), a, b);
    }
    d_node* angle(g_node* a, g_node* b, double value) { return constrain(ZEM_ANGLE, a, b, value); }
    // a and b symmetric about the axis line (null when refused).
    d_node* symmetric(g_node* a, g_node* b, g_node* axis)
    {
        return SOLVadd_d3(system, new_dimension(ZEM_SYMMETRIC, 0.0), a, b, axis);
    }
    // The distance a-b equal to the distance c-d (null when refused).
    d_node* equal_distance(g_node* a, g_node* b, g_node* c, g_node* d)
    {
        return SOLVadd_d4(system, new_dimension(ZEM_EQUAL_DISTANCE, 0.0), a, b, c, d);
    }
    // m midway between a and b (null when refused).
    d_node* midpoint(g_node* a, g_node* b, g_node* m)
    {
        return SOLVadd_d3(system, new_dimension(ZEM_MIDPOINT, 0.0), a, b, m);
    }
    // The points at their drawn places, the first two fixed, and a distance
    // of the given value for every pair (the sketch families' form): the
    // point nodes and the distances in order.
    template <class Points, class Links>
    void add_point_sketch(const Points& drawn, const Links& links, std::vector<g_node*>& points,
                          std::vector<d_node*>& distances)
    {
        for (const auto& p : drawn)
            points.push_back(add_point(p.x, p.y));
        fix(points[0]);
        fix(points[1]);
        for (const auto& l : links)
            distances.push_back(distance_record(points[l.a], points[l.b], l.value));
    }
    // A family sketch (drawn places and links) evaluated with numerical
    // solving on.
    template <class Sketch>
    void solve_numerically(const Sketch& f, std::vector<g_node*>& points, std::vector<d_node*>& distances)
    {
        SOLVuseNumericalSolving(system, 1);
        add_point_sketch(f.drawn, f.links, points, distances);
        evaluate();
    }
    // A distance record measured along a fixed direction (directed_kind 1
    // horizontal, 2 vertical), kept by the builder.
    dimension* directed_record(int kind, double value)
    {
        dimension* d = new_dimension(ZEM_DISTANCE, value);
        d->directed_kind = kind;
        return d;
    }
    // A radius-like dimension (ZEM_RADIUS, ZEM_MAJOR_RADIUS, ZEM_MINOR_RADIUS).
    r_node* radius(g_node* g, double value, int d_type = ZEM_RADIUS)
    {
        return SOLVadd_r(system, new_dimension(d_type, value), g);
    }
    void fix(g_node* g) { SOLVfix(system, g); }
    // The point (3, 4) at distance 5 from the fixed point (0, 0), as the
    // first two records, evaluated; d is the distance.
    g_node* point_at_distance_from_origin(d_node*& d)
    {
        g_node* f = add_point(0.0, 0.0);
        g_node* p = add_point(3.0, 4.0);
        fix(f);
        d = distance(f, p, 5.0);
        evaluate();
        return p;
    }
    void evaluate() { SOLVevaluate(system, 0, 0, nullptr); }
    int re_evaluate() { return SOLVre_evaluate(system, 0); }
    g_node_status status(g_node* g) { return SOLVstatusG(system, g); }
    d_node_status status(d_node* d) { return SOLVstatusD(system, d); }
    d_node_status status(r_node* r) { return SOLVstatusR(system, r); }
    // The application record of the i-th geometry added.
    template <class R>
    R& record(std::size_t i)
    {
        return static_cast<R&>(*geometries_.at(i));
    }

    dimension_system* system;

private:
    dimension* new_dimension(int d_type, double value)
    {
        dimensions_.push_back(std::make_unique<dimension>());
        dimension* d = dimensions_.back().get();
        d->d_type = d_type;
        d->value = value;
        return d;
    }
    std::vector<std::unique_ptr<geometry>> geometries_;
    std::vector<std::unique_ptr<dimension>> dimensions_;
};
