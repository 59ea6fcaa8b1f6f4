#pragma once
// Sketches for the reduction rules of the prune loop, built through the SOLV
// exports: the rules show through the statuses of the constraints they set
// aside, the constraint balance and where the geometry ends.

#include "sketch_builder.h"

#include "constructive/composites/symmetry_node.h"
#include "evaluation/reduction_rules.h"
#include "interface/callbacks.h"
#include "model/incidence.h"
#include "model/system_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <string>
#include <vector>

namespace reduction_test {

inline std::string balance_text(dimension_system* system)
{
    testing::internal::CaptureStdout();
    report_balance(system);
    return testing::internal::GetCapturedStdout();
}

// Distance of a point to a line record.
inline double line_offset(const line& l, double x, double y) { return (x - l.x) * l.uy - (y - l.y) * l.ux; }

// The part state (3 both, 2 angle, 1 intersection, 0 none) of the symmetry
// of member g whose partner is partner and whose axis is axis; -1 none.
inline int part_state(g_node* g, g_node* partner, g_node* axis)
{
    int state = -1;
    for_each_entry(g->incidence.get(), [&](incidence_entry* e) {
        d_node* d = e->constraint->as_d_node();
        if (d && d->d_type == ZEM_INTERNAL_SYMMETRY_MEMBER && d->first_entry == e && e->other_node() == partner &&
            d->axis_node() == axis)
            state = static_cast<symmetry_node*>(d->symmetry_node())->part_state;
    });
    return state;
}

// One relation or constraint as the tests compare them: its d_type and the
// indices (in the order of adding) of its two ends.
struct relation {
    int d_type;
    int first;
    int second;
    bool operator==(const relation& o) const { return d_type == o.d_type && first == o.first && second == o.second; }
};

inline std::ostream& operator<<(std::ostream& out, const relation& r)
{
    return out << "{" << r.d_type << ", " << r.first << ", " << r.second << "}";
}

// A sketch whose rules are run one by one on its system, inside the system's
// context, with the identical labels the prune loop gives first.
class rule_sketch {
public:
    rule_sketch() = default;
    system_core& core() { return *s.system->core(); }
    // Counts and labels the geometry as the prune loop does before its rules.
    void label()
    {
        system_context_guard guard(core().state_record());
        core().state_record()->reset_counters();
        core().activate_and_count();
        core().assign_identical_labels(core().geometry_list);
        int extra = 0;
        core().assign_direction_labels(core().geometry_list, 0, extra);
    }
    template <class F>
    void run(F f)
    {
        system_context_guard guard(core().state_record());
        f(core());
        EXPECT_EQ(core().state_record()->mark_word, 0u) << "a rule kept a mark";
        // No node or constraint keeps a bit of a released mark.
        int marked = 0;
        auto count = [&](node_link* n) { marked += n->marks != 0; };
        core().geometry_list.for_each(count);
        core().d_node_list.for_each(count);
        core().internal_d_node_list.for_each(count);
        EXPECT_EQ(marked, 0) << "a rule left marks on nodes";
    }
    int index_of(const g_node* g) const
    {
        for (std::size_t i = 0; i < nodes.size(); ++i)
            if (nodes[i] == g)
                return static_cast<int>(i);
        return -1;
    }
    // The d_nodes of list in list order.
    std::vector<relation> relations(const node_list& list) const
    {
        std::vector<relation> out;
        list.for_each([&](node_link* n) {
            d_node* d = static_cast<constraint_node*>(n)->as_d_node();
            if (d)
                out.push_back({d->d_type, index_of(d->first_end_node()), index_of(d->second_end_node())});
        });
        return out;
    }
    // Whether every d_node of list is protected.
    static bool all_protected(const node_list& list)
    {
        bool all = true;
        list.for_each([&](node_link* n) {
            d_node* d = static_cast<constraint_node*>(n)->as_d_node();
            if (d && !d->is_protected())
                all = false;
        });
        return all;
    }
    g_node* add(g_node* g)
    {
        nodes.push_back(g);
        return g;
    }

    sketch_builder s;
    std::vector<g_node*> nodes;
};

// Deletes what a test's relation list still holds.
inline void clear_list(rule_sketch& r, node_list& list)
{
    system_context_guard guard(r.core().state_record());
    while (node_link* n = list.first())
        n->remove_and_delete();
}

}  // namespace reduction_test
