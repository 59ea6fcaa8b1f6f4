#pragma once
// The fixture of the Newton runs of a numeric subsystem: parts gathered or
// numbered by hand, a scripted term, and the positions a test reads back.

#include "interface/callbacks.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "linear/num_matrix.h"
#include "linear/num_vector.h"
#include "model/abort_poll.h"
#include "model/d_node.h"
#include "model/d_node_kinds.h"
#include "model/e_node.h"
#include "model/engine_settings.h"
#include "model/g_node.h"
#include "model/node_geometry.h"
#include "model/transform2.h"
#include "model/v_node.h"
#include "numeric/subsystem/numeric_subsystem.h"
#include "numeric/terms/constraint_term.h"
#include "numeric_fixture.h"
#include "test_d_node.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

inline vector2 position_of(g_node* g)
{
    vector2 p;
    g->frustum()->position(p, 1);
    return p;
}

inline transform2 active_of(g_node* g) { return *g->frustum()->active_transform(); }

// The intersection of the circles about a and b (radii ra, rb) on the side of
// the line a -> b where near lies; computed without the engine.
inline vector2 circle_intersection(const vector2& a, double ra, const vector2& b, double rb, const vector2& near)
{
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double d = std::hypot(dx, dy);
    const double along = (ra * ra - rb * rb + d * d) / (2.0 * d);
    const double h = std::sqrt(std::max(0.0, ra * ra - along * along));
    const vector2 foot(a.x + along * dx / d, a.y + along * dy / d);
    const vector2 left(-dy / d, dx / d);
    const double side = (near.x - a.x) * left.x + (near.y - a.y) * left.y >= 0.0 ? 1.0 : -1.0;
    return {foot.x + side * h * left.x, foot.y + side * h * left.y};
}

inline double distance_between(const vector2& a, const vector2& b) { return std::hypot(b.x - a.x, b.y - a.y); }

// A term with a residual and Jacobian given by the test, on member entries
// numbered by hand; it records every position its residual is read at.
class scripted_term : public constraint_term {
public:
    scripted_term(term_list* list, int first_row_, int rows) : constraint_term(list, first_row_, rows, nullptr) {}
    ~scripted_term() override
    {
        if (deleted)
            *deleted = 1;
    }
    void residuals(num_vector& r) override
    {
        for (int i = 0; i < row_count; ++i)
            r.at(first_row + i) = residual ? residual(i) : 0.0;
        if (record)
            record();
        ++residual_reads;
    }
    void add_jacobian_rows(num_matrix& j, num_vector& limits) override
    {
        if (jacobian)
            jacobian(j, limits, first_row);
        ++jacobian_builds;
    }
    void update_help_locations() override
    {
        if (committed)
            ++*committed;
    }

    std::function<double(int)> residual;
    std::function<void(num_matrix&, num_vector&, int)> jacobian;
    std::function<void()> record;
    int residual_reads = 0;
    int jacobian_builds = 0;
    int* committed = nullptr;
    int* deleted = nullptr;
};

class newton : public numeric_subsystem_fixture {
protected:
    void release() override
    {
        if (subsystem_)
            subsystem_->release_numbering();
        numeric_subsystem_fixture::release();
    }
    g_node* fixed_point(double x, double y)
    {
        g_node* g = point_at(x, y);
        g->fixing = FIXING_FIXED;
        return g;
    }
    // Ends the subsystem of one case of a table.
    void drop()
    {
        release();
    }
    g_node* circle_at(double x, double y, double r) { return node(std::make_unique<circle>(x, y, r)); }
    g_node* ellipse_at(double x, double y, double major, double minor)
    {
        return node(std::make_unique<ellipse>(x, y, 1.0, 0.0, major, minor));
    }
    d_node* distance(g_node* a, g_node* b, double value)
    {
        auto record = std::make_unique<dimension>();
        record->d_type = ZEM_DISTANCE;
        record->value = value;
        dimensions_.push_back(std::move(record));
        return make_test_d_node(&core()->d_node_list, a, b, ZEM_DISTANCE, dimensions_.back().get());
    }
    // The part as the gathering leaves it, measured and ordered.
    numeric_subsystem& gather(std::initializer_list<g_node*> members, std::initializer_list<g_node*> boundary,
                              std::initializer_list<constraint_node*> constraints)
    {
        numeric_subsystem& s = subsystem();
        s.members.assign(members.size(), numeric_geometry_entry());
        int i = 0;
        for (g_node* g : members)
            s.members[i++].node = g;
        s.boundary.assign(boundary.size(), numeric_geometry_entry());
        i = 0;
        for (g_node* g : boundary)
            s.boundary[i++].node = g;
        s.constraints.assign(constraints.size(), numeric_constraint_entry());
        i = 0;
        for (constraint_node* c : constraints)
            s.constraints[i++].constraint = c;
        s.measure_members();
        return s;
    }
    // Member entries whose freedoms are the variables 0, 1, 2 ... in order,
    // with rows rows and no boundary.
    numeric_subsystem& number_by_hand(std::initializer_list<g_node*> nodes, int rows)
    {
        const int next = number_in_order(nodes);
        numeric_subsystem& s = subsystem();
        s.variable_count = next;
        s.row_count = s.base_rows = rows;
        s.matrix_size = std::max(rows, next);
        return s;
    }

    // Two fixed points a (0, 0), b (10, 0) and two free points p, q each at
    // one common distance from both (an equal-distance group of four
    // members), the distance a-p given as 6: p and q are drawn off their
    // places, p above the line a-b and q below.
    struct group_part {
        g_node* a;
        g_node* b;
        g_node* p;
        g_node* q;
        distance_group_node* group;
        d_node* given;
        d_node* members[4];
    };
    group_part equal_distances()
    {
        group_part g{};
        g.a = fixed_point(0, 0);
        g.b = fixed_point(10, 0);
        g.p = point_at(4.6, 3.0);
        g.q = point_at(5.3, -3.5);
        g.group = new distance_group_node(&core()->geometry_list, 1);
        g.given = distance(g.a, g.p, 6.0);
        g_node* ends[4][2] = {{g.a, g.p}, {g.b, g.p}, {g.a, g.q}, {g.b, g.q}};
        for (int i = 0; i < 4; ++i) {
            g.members[i] = new distance_member_d_node(ends[i][0], ends[i][1], g.group, &core()->d_node_list);
            g.members[i]->reset();
        }
        gather({g.p, g.q, g.group}, {g.a, g.b},
               {g.given, g.members[0], g.members[1], g.members[2], g.members[3]});
        return g;
    }

    std::vector<std::unique_ptr<dimension>> dimensions_;
};
