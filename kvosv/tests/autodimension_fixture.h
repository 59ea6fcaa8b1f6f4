#pragma once
// A recording host for the tests of proposed dimensions: it weighs every
// candidate (by a rule the test sets), records what it was asked and offered,
// and, when the test says so, adopts an offered dimension by adding that
// dimension inside the callback, as a host does. The abort callback answers 1
// from a given poll on.

#include "interface/callbacks.h"
#include "interface/dimension_system.h"
#include "interface/records.h"
#include "interface/solv.h"
#include "interface/zem_codes.h"
#include "model/g_node.h"
#include "model/node_geometry.h"
#include "sketch_builder.h"

#include <functional>
#include <memory>
#include <vector>

struct proposal_call {
    int type = -1;  // d_type, or the directed kind of a directed candidate
    int directed = 0;
    double value = 0.0;
    void* n1 = nullptr;
    void* n2 = nullptr;
    void* g1 = nullptr;
    void* g2 = nullptr;
    // Whether the callback handed over help points.
    bool p1 = false;
    bool p2 = false;
};

class proposal_host {
public:
    // What the host answers for a weighed candidate (negative: rejected).
    std::function<double(const proposal_call&)> weigh = [](const proposal_call&) { return 1.0; };
    // Whether the host adopts an offered dimension.
    std::function<bool(const proposal_call&)> accept = [](const proposal_call&) { return false; };
    // Called after every weighed or offered candidate.
    std::function<void()> after_call;
    std::vector<proposal_call> weighed;
    std::vector<proposal_call> offered;
    // What the host's add_d and add_r answered for adopted proposals.
    std::vector<void*> adopted;
    dimension_system* system = nullptr;
    int polls = 0;
    int abort_from = 0;

    static proposal_host*& current()
    {
        static proposal_host* host = nullptr;
        return host;
    }

    explicit proposal_host(dimension_system* s) : system(s)
    {
        current() = this;
        zem_callback_table& t = zem_callbacks();
        t.autodim_weight = weight;
        t.autodim_dir_weight = dir_weight;
        t.automatic_dimension = report;
        t.automatic_dir_dimension = dir_report;
        t.abort = scripted_abort;
    }
    ~proposal_host()
    {
        reset_zem_callbacks();
        current() = nullptr;
    }
    proposal_host(const proposal_host&) = delete;
    proposal_host& operator=(const proposal_host&) = delete;

    // The candidates weighed of one d_type (plain candidates only).
    int weighed_of(int d_type) const
    {
        int n = 0;
        for (const proposal_call& c : weighed)
            n += !c.directed && c.type == d_type;
        return n;
    }

private:
    static int scripted_abort()
    {
        proposal_host* h = current();
        if (!h)
            return 0;
        ++h->polls;
        return h->abort_from && h->polls >= h->abort_from ? 1 : 0;
    }
    static double weight(int d_type, double value, void* g1, void* g2, vector2*, vector2*, double, double)
    {
        proposal_host* h = current();
        proposal_call c{d_type, 0, value, nullptr, nullptr, g1, g2};
        h->weighed.push_back(c);
        const double w = h->weigh(c);
        if (h->after_call)
            h->after_call();
        return w;
    }
    static double dir_weight(int kind, double value, void* g1, void* g2, vector2*, void*, vector2*, vector2*, double,
                             double)
    {
        proposal_host* h = current();
        proposal_call c{kind, 1, value, nullptr, nullptr, g1, g2};
        h->weighed.push_back(c);
        return h->weigh(c);
    }
    // The engine hands over its nodes first, then the host's geometries.
    static void report(int d_type, double value, void* n1, void* n2, void* g1, void* g2, vector2* p1, vector2* p2,
                       double, double)
    {
        proposal_host* h = current();
        proposal_call c{d_type, 0, value, n1, n2, g1, g2, p1 != nullptr, p2 != nullptr};
        h->offered.push_back(c);
        if (h->accept(c)) {
            h->records_.push_back(std::make_unique<dimension>());
            dimension* d = h->records_.back().get();
            d->d_type = d_type;
            d->value = value;
            d->first_geometry = g1;
            d->second_geometry = g2;
            if (p1) {
                d->first_help_point[0] = p1->x;
                d->first_help_point[1] = p1->y;
                d->first_help_valid = 1;
            }
            if (p2) {
                d->second_help_point[0] = p2->x;
                d->second_help_point[1] = p2->y;
                d->second_help_valid = 1;
            }
            if (n2)
                h->adopted.push_back(
                    SOLVadd_d(h->system, d, static_cast<g_node*>(n1), static_cast<g_node*>(n2)));
            else
                h->adopted.push_back(SOLVadd_r(h->system, d, static_cast<g_node*>(n1)));
        }
        if (h->after_call)
            h->after_call();
    }
    static void dir_report(int kind, double value, void* n1, void* n2, void* g1, void* g2, vector2*, void*, void*,
                           vector2*, vector2*, double, double)
    {
        proposal_host* h = current();
        h->offered.push_back(proposal_call{kind, 1, value, n1, n2, g1, g2});
    }

    std::vector<std::unique_ptr<dimension>> records_;
};
