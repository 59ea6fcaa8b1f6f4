#pragma once
// The numeric subsystem fixture for tests that set up member entries
// themselves.

#include "numeric_fixture.h"

#include "geometry/ellipse.h"
#include "interface/records.h"

#include <cmath>
#include <initializer_list>
#include <memory>

// The subsystem fixture with member entries the test sets up itself: they are released
// (and their nodes forget them) with the subsystem.
class numeric_entries_fixture : public numeric_subsystem_fixture {
protected:
    void release() override
    {
        if (subsystem_)
            for (numeric_geometry_entry& e : subsystem_->members) {
                if (e.node)
                    e.node->numeric_entry = nullptr;
                e.release();
            }
        subsystem_.reset();
    }
    // Member entries whose freedoms are the variables 0, 1, 2, ... in order.
    void number(std::initializer_list<g_node*> nodes) { number_in_order(nodes); }
    // number() with every record turning about (1, -2) at scale 3.
    void number_turned(std::initializer_list<g_node*> nodes)
    {
        number(nodes);
        for (numeric_geometry_entry& e : subsystem().members)
            if (e.variables) {
                e.variables->centre = vector2(1.0, -2.0);
                e.variables->scale = 3.0;
            }
    }
    g_node* line_at(double x, double y, double ux, double uy) { return node(std::make_unique<line>(x, y, ux, uy)); }
    g_node* circle_at(double x, double y, double r) { return node(std::make_unique<circle>(x, y, r)); }
    g_node* ellipse_at(double x, double y, double angle, double a, double b)
    {
        return node(std::make_unique<ellipse>(x, y, std::cos(angle), std::sin(angle), a, b));
    }
};

// A part whose members and constraints the test gives; the entries (and the
// nodes' and constraints' links to them) go with the subsystem.
class numbered_part_fixture : public numeric_subsystem_fixture {
protected:
    void release() override
    {
        if (subsystem_) {
            for (auto* entries : {&subsystem_->members, &subsystem_->boundary})
                for (numeric_geometry_entry& e : *entries) {
                    if (e.node)
                        e.node->numeric_entry = nullptr;
                    e.release();
                }
            for (numeric_constraint_entry& c : subsystem_->constraints)
                if (c.constraint)
                    c.constraint->numeric_link = nullptr;
        }
        numeric_subsystem_fixture::release();
    }
    void gather(std::initializer_list<g_node*> nodes, std::initializer_list<constraint_node*> cs)
    {
        numeric_subsystem& s = subsystem();
        s.members.assign(nodes.size(), numeric_geometry_entry());
        int i = 0;
        for (g_node* g : nodes)
            s.members[i++].node = g;
        s.constraints.assign(cs.size(), numeric_constraint_entry());
        i = 0;
        for (constraint_node* c : cs)
            s.constraints[i++].constraint = c;
    }
    // Deletes the terms before the entries go (a new numbering starts afresh).
    void drop_terms()
    {
        numeric_subsystem& s = subsystem();
        for (term_list* list : {&s.active_terms, &s.variable_terms, &s.inequality_terms, &s.objective_list})
            while (node_link* t = list->first())
                t->remove_and_delete();
        for (numeric_geometry_entry& e : s.members)
            e.release();
    }
    g_node* line_at(double x, double y, double ux, double uy) { return node(std::make_unique<line>(x, y, ux, uy)); }
};
