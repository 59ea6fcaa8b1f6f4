#include "model/graph_walk.h"

#include "model/constraint_node.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/traversal_filter.h"
#include "model/walk_mark.h"

#include <cstddef>
#include <utility>
#include <vector>

namespace {

// The steps of the walks running on this thread: a walk keeps its own above
// the ones the walks that started it hold, and drops them all on the way out.
class step_stack {
public:
    explicit step_stack(std::unique_ptr<walk_step> first) : steps_(held()), base_(steps_.size())
    {
        push(std::move(first));
    }
    step_stack(const step_stack&) = delete;
    step_stack& operator=(const step_stack&) = delete;
    ~step_stack()
    {
        while (!empty())
            pop();
    }
    bool empty() const { return steps_.size() == base_; }
    walk_step* top() const { return steps_.back(); }
    void push(std::unique_ptr<walk_step> s)
    {
        steps_.push_back(s.get());
        s.release();
    }
    void pop()
    {
        delete steps_.back();
        steps_.pop_back();
    }

private:
    static std::vector<walk_step*>& held()
    {
        thread_local std::vector<walk_step*> steps;
        return steps;
    }
    std::vector<walk_step*>& steps_;
    std::size_t base_;
};

}  // namespace

void run_walk(std::unique_ptr<walk_step> first, traversal_filter* filter, std::uint32_t bits)
{
    if (!first)
        return;
    step_stack steps(std::move(first));
    while (!steps.empty()) {
        walk_descent d;
        if (!steps.top()->next(d)) {
            steps.pop();
            continue;
        }
        // Asked here first, a node the walk would turn away costs neither a
        // call nor a step.
        if (!d.ends && !walk_may_enter(*d.node, filter, bits))
            continue;
        std::unique_ptr<walk_step> s =
            d.ends ? d.ends->begin_walk_ends(filter, bits) : d.node->begin_walk(filter, d.come_from, bits);
        if (s)
            steps.push(std::move(s));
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
