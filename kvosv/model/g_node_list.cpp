/*
 * Applies one operation at a time to the nodes of a list, by handing a small lambda to one of the
 * walk templates in the header. Address-order walks serve steps whose end result is the same in
 * any order; the others keep list order, some of them reading ahead. The address order is cached
 * against the list's change count, so by_address must be asked afresh for each walk. The
 * constraint_list functions do the same kind of work on plain lists of constraint_nodes and do not
 * descend into anything.
 */
#include "model/g_node_list.h"

#include "model/constraint_node.h"
#include "model/d_node.h"
#include "model/node_heap.h"

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The key is copied in when the heap is filled, so sort_key is asked once per node however many
// comparisons follow.
struct keyed_node {
    g_node* node;
    double key;
};

int key_above(void* x, void* y) { return static_cast<keyed_node*>(x)->key > static_cast<keyed_node*>(y)->key; }

// Handed to the heap for freeing records; the ones popped in sort_by_key are owned by a unique_ptr
// there instead.
void free_keyed(void* p) { delete static_cast<keyed_node*>(p); }

// The cast is unchecked, so the list must hold nothing but constraint_nodes.
template <class F>
void for_each_constraint(const node_list& list, F f)
{
    list.for_each([&](node_link* n) { f(static_cast<constraint_node*>(n)); });
}

}  // namespace

// Sorts on the second walk over an unchanged list. With the change count at 7, the first walk
// stores 7 and returns null, the second sorts and stamps the cache with 7, and the third gets the
// cache back at once. When the count differs, the cycle starts again. Null tells the caller to
// walk in list order.
const std::vector<g_node*>* g_node_list::by_address() const
{
    const std::uint64_t now = changes();
    if (by_address_changes_ == now)
        return &by_address_;
    // Short lists and lists that change between walks go in list order.
    if (empty() || first()->next() == first() || last_walk_changes_ != now) {
        last_walk_changes_ = now;
        return nullptr;
    }
    by_address_.clear();
    for_each([&](node_link* n) { by_address_.push_back(static_cast<g_node*>(n)); });
    // std::less gives a total order over unrelated pointers, which the built-in < does not
    // promise.
    std::sort(by_address_.begin(), by_address_.end(), std::less<g_node*>());
    // Stamped after the sort, so the cache cannot carry a count it was not filled for.
    by_address_changes_ = now;
    return &by_address_;
}

// Works in two passes, because relinking nodes while for_each is still walking would disturb the
// walk. Each popped node goes to the front, so the last one popped ends up first: keys 3, 9, 5
// have to leave the heap as 3, 5, 9 to give the list 9, 5, 3.
void g_node_list::sort_by_key()
{
    node_heap heap(key_above, free_keyed);
    for_each([&](node_link* n) {
        auto* g = static_cast<g_node*>(n);
        heap.push(new keyed_node{g, static_cast<double>(g->sort_key())});
    });
    while (void* p = heap.pop()) {
        std::unique_ptr<keyed_node> k(static_cast<keyed_node*>(p));
        // The qualified call runs node_link's own move_to_list, whatever a derived class defines
        // under that name.
        k->node->node_link::move_to_list(this, nullptr);
        k->node->move_to_front();
    }
}

void g_node_list::set_mark_recursive(std::uint32_t bit)
{
    for_each_recursive_by_address([bit](g_node* g) { g->marks |= bit; });
}
void g_node_list::clear_mark_recursive(std::uint32_t bit)
{
    for_each_recursive_by_address([bit](g_node* g) { g->marks &= ~bit; });
}
void g_node_list::clear_ordinals_recursive()
{
    for_each_recursive_by_address([](g_node* g) { g->ordinal = 0; });
}
g_node* g_node_list::reset_for_evaluation()
{
    for_each_recursive([](g_node* g) { g->reset_for_evaluation(); });
    return static_cast<g_node*>(first());
}
void g_node_list::refresh_geometry()
{
    for_each_recursive_read_ahead(read_ahead::reach::geometry, [](g_node* g) { g->refresh_geometry(); });
}
void g_node_list::count_statistics()
{
    for_each_recursive([](g_node* g) { g->count_statistics(); });
}
void g_node_list::reset_reported_status()
{
    for_each_recursive_read_ahead(read_ahead::reach::geometry, [](g_node* g) { g->reset_reported_status(); });
}
void g_node_list::prepare_members()
{
    for_each_recursive([](g_node* g) { g->prepare_members(); });
}
void g_node_list::clear_class_labels()
{
    // identical_label is left alone here; clear_all_labels drops it as well.
    for_each_recursive_by_address([](g_node* g) {
        g->parallel_label = g->concentric_label = g->equal_radius_label = g->fifth_label = 0;
    });
}
void g_node_list::clear_all_labels()
{
    for_each_recursive_by_address([](g_node* g) {
        g->identical_label = g->parallel_label = g->concentric_label = g->equal_radius_label = g->fifth_label = 0;
    });
}
void g_node_list::clear_identical_labels()
{
    for_each_recursive_by_address([](g_node* g) { g->identical_label = 0; });
}
void g_node_list::clear_touched()
{
    for_each_recursive_by_address([](g_node* g) { g->clear_touched(); });
}
void g_node_list::reset_geometry_transforms()
{
    for_each_recursive_by_address([](g_node* g) { g->reset_geometry_transform(); });
}
void g_node_list::update_transforms()
{
    for_each_recursive_by_address([](g_node* g) { g->update_transform(); });
}
void g_node_list::output_results()
{
    for_each_recursive_read_ahead(read_ahead::reach::geometry, [](g_node* g) { g->output_results(); });
}
void g_node_list::report_status()
{
    for_each_recursive_read_ahead(read_ahead::reach::geometry, [](g_node* g) { g->report_status(); });
}
void g_node_list::mark_well_defined()
{
    for_each_recursive_by_address([](g_node* g) { g->mark_well_defined(); });
}
void g_node_list::swap_status()
{
    for_each_recursive_by_address([](g_node* g) { g->swap_status(); });
}
void g_node_list::save_status()
{
    for_each_recursive_by_address([](g_node* g) { g->save_status(); });
}
void g_node_list::notify_hide()
{
    // Only some kinds of d_node hear the notices: without one the walk
    // over every node's constraints would change nothing.
    if (d_node::live_notice_kinds() == 0)
        return;
    for_each_recursive_read_ahead(read_ahead::reach::constraints, [](g_node* g) { g->notify_hide(); });
}
void g_node_list::notify_show()
{
    // Keep this test the same as the one in notify_hide, or hide and show notices would no longer
    // pair up.
    if (d_node::live_notice_kinds() == 0)
        return;
    for_each_recursive_read_ahead(read_ahead::reach::constraints, [](g_node* g) { g->notify_show(); });
}
void g_node_list::hide_member_edges()
{
    for_each_recursive_read_ahead(read_ahead::reach::node, [](g_node* g) { g->hide_member_edges(); });
}
void g_node_list::show_member_edges()
{
    for_each_recursive_read_ahead(read_ahead::reach::node, [](g_node* g) { g->show_member_edges(); });
}
void g_node_list::set_moved_index(int value)
{
    for_each_recursive_by_address([value](g_node* g) { g->moved_index = value; });
}
void g_node_list::restore_change_level(int flag)
{
    for_each_recursive_by_address([flag](g_node* g) { g->restore_change_level(flag); });
}
void g_node_list::add_to_bounding_box(bounding_box& box)
{
    // One box is passed by reference through the whole walk and is not emptied here, so its
    // starting extent is the caller's choice.
    for_each_recursive([&box](g_node* g) { g->add_to_bounding_box(box); });
}
void g_node_list::finish()
{
    for_each([](node_link* n) { static_cast<g_node*>(n)->finish(); });
}

namespace constraint_list {

void reset(node_list& list)
{
    for_each_constraint(list, [](constraint_node* c) { c->reset(); });
}
void restore_ends(node_list& list)
{
    for_each_constraint(list, [](constraint_node* c) { c->restore_ends(); });
}
void prepare(node_list& list)
{
    for_each_constraint(list, [](constraint_node* c) { c->prepare(); });
}
void swap_status(node_list& list)
{
    for_each_constraint(list, [](constraint_node* c) { c->swap_status(); });
}
void save_status(node_list& list)
{
    for_each_constraint(list, [](constraint_node* c) { c->save_status(); });
}
// There is one slot per constraint: a second keep_status before restore_kept_status overwrites the
// first. Restoring copies and leaves the slot as it is, so it can be repeated.
void keep_status(node_list& list)
{
    for_each_constraint(list, [](constraint_node* c) { c->saved_status = c->status; });
}
void restore_kept_status(node_list& list)
{
    for_each_constraint(list, [](constraint_node* c) { c->status = c->saved_status; });
}
void restore_change_level(node_list& list, int flag)
{
    for_each_constraint(list, [flag](constraint_node* c) { c->restore_change_level(flag); });
}
void report_status(node_list& list)
{
    for_each_constraint(list, [](constraint_node* c) { c->report_status(); });
}
void hide_all_ends(node_list& list)
{
    for_each_constraint(list, [](constraint_node* c) {
        // as_d_node gives null for other kinds of constraint, which are passed over.
        if (d_node* d = c->as_d_node())
            d->hide_ends();
    });
}
// Sums equations, not constraints. A status 2 d_node with two equations, a status 5 one with one
// equation and a protected one in status 1 give 2.
int overdefining_count(const node_list& list)
{
    int sum = 0;
    for_each_constraint(list, [&sum](constraint_node* c) {
        d_node* d = c->as_d_node();
        if (d && !d->is_protected() && d->status >= 1 && d->status <= 3)
            sum += d->equation_count;
    });
    return sum;
}

}  // namespace constraint_list
