#include "model/graph_walk.h"

#include "model/constraint_node.h"
#include "model/g_node.h"
#include "model/incidence.h"

#include <vector>

void run_walk(std::unique_ptr<walk_step> first, traversal_filter* filter, std::uint32_t bits)
{
    if (!first)
        return;
    std::vector<std::unique_ptr<walk_step>> steps;
    steps.push_back(std::move(first));
    while (!steps.empty()) {
        walk_descent d;
        if (!steps.back()->next(d)) {
            steps.pop_back();
            continue;
        }
        std::unique_ptr<walk_step> s =
            d.ends ? d.ends->begin_walk_ends(filter, bits) : d.node->begin_walk(filter, d.come_from, bits);
        if (s)
            steps.push_back(std::move(s));
    }
}

void active_entry_cursor::start(const incidence_list* list)
{
    at_ = list ? list->first_entry() : nullptr;
    left_ = list ? list->active_count : 0;
}

incidence_entry* active_entry_cursor::take()
{
    if (!at_ || left_ <= 0)
        return nullptr;
    --left_;
    incidence_entry* e = at_;
    at_ = e->next_entry();
    return e;
}
