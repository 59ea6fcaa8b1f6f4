/*
 * Implements the state shared by the constraint kinds: statuses, end object and variable binding.
 * During an evaluation, reset or save_status keeps the old statuses, lower_status and
 * merge_reported_status settle the new ones, and report_status sends the end object a change
 * between the two reported values. The internal status and the reported status use different
 * numberings, joined by external_status_of. A process-wide count of ends with help locations is
 * kept in step by assigning and destroying constraint_end.
 */
#include "model/constraint_node.h"

#include "interface/frustum.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/dimension_end.h"
#include "model/g_node.h"
#include "model/incidence.h"
#include "model/traversal_filter.h"
#include "model/v_node.h"

#include <atomic>

namespace {

// Relaxed order is enough for a bare count: no other data is published through it.
std::atomic<long> ends_with_help_places{0};

}  // namespace

constraint_end::~constraint_end()
{
    if (help_places_)
        ends_with_help_places.fetch_sub(1, std::memory_order_relaxed);
}

// The old end leaves the count before the new one enters, so the count stays right when an end is
// replaced or set to null. The old object is not deleted here; delete_end_object does that.
constraint_end& constraint_end::operator=(dimension_end* e)
{
    if (help_places_)
        ends_with_help_places.fetch_sub(1, std::memory_order_relaxed);
    end_ = e;
    help_places_ = e ? e->help_location_count() : 0;
    if (help_places_)
        ends_with_help_places.fetch_add(1, std::memory_order_relaxed);
    return *this;
}

long constraint_end::live_with_help_places() { return ends_with_help_places.load(std::memory_order_relaxed); }

constraint_node::constraint_node(node_list* list, int d_type_) : d_type(d_type_)
{
    if (list)
        node_link::move_to_list(list, nullptr);
}

// The end object owns its value holder once the node is gone.
static void delete_end_object(constraint_end& end)
{
    if (!end)
        return;
    end->drop_value_holder();
    delete end;
    // Assigning null also takes the end out of the count, and makes a second call do nothing, as
    // happens when erase is followed by the destructor.
    end = nullptr;
}

constraint_node::~constraint_node() { delete_end_object(end_object); }

void constraint_node::erase()
{
    // The variable is found through variable_link, so it is destroyed while this node still
    // exists. Members must not be touched after remove_and_delete.
    if (v_node* v = variable())
        v->destroy();
    delete_end_object(end_object);
    remove_and_delete();
}

void constraint_node::lower_status(int code)
{
    if (code < status)
        status = code;
}

// Ranks run from 1, the strongest, to 6 for D_UNKNOWN, and 7 for codes outside the enum. Held 5
// against code 0 compares 5 with 6 and keeps D_SOLVED; held 5 against code 3 gives 3.
int winning_d_status(int held, int code)
{
    static const int priority[6] = {6, 1, 2, 3, 4, 5};
    auto rank = [](int c) { return c >= 0 && c < 6 ? priority[c] : 7; };
    return rank(held) < rank(code) ? held : code;
}

int constraint_node::merge_reported_status(int code)
{
    reported_status = winning_d_status(reported_status, code);
    return reported_status;
}

void constraint_node::reset()
{
    previous_status = status;
    previous_reported_status = reported_status;
    status = 1;
    reported_status = D_UNKNOWN;
    if (end_object)
        end_object->clear_cache();
    numeric_link = nullptr;
    solver_flag = 0;
}

// Answers 1 only if this entry was the binding. The null test keeps an unbound constraint from
// matching a null entry.
int constraint_node::unbind_variable(incidence_entry* entry)
{
    if (!entry || entry != variable_link)
        return 0;
    variable_link = nullptr;
    return 1;
}

void constraint_node::swap_status()
{
    int s = status;
    status = previous_status;
    previous_status = s;
    s = reported_status;
    reported_status = previous_reported_status;
    previous_reported_status = s;
}

void constraint_node::save_status()
{
    previous_status = status;
    previous_reported_status = reported_status;
    if (end_object.help_places())
        end_object->save_help_locations();
}

void constraint_node::prepare()
{
    if (status == 3 || status == 5 || status == 6)
        status = 7;
    reported_status = D_UNKNOWN;
    if (end_object.help_places())
        end_object->fetch_help_locations();
}

// The previous value is not advanced here, so save_status or reset must run before the next round
// or the same change is sent again.
void constraint_node::report_status()
{
    if (end_object && previous_reported_status != reported_status)
        end_object->report_status(previous_reported_status, reported_status);
}

int constraint_node::is_angular_d_node()
{
    d_node* d = as_d_node();
    return d && d->is_angular() ? 1 : 0;
}

int external_status_of(int status)
{
    switch (status) {
    case 0:
        return D_NON_ALGEBRAIC;
    case 1:
    case 2:
    case 3:
        return D_OVER_DEFINED;
    case 4:
    case 6:
        return D_NOT_CHANGED;
    case 5:
        return D_NOT_CONSISTENT;
    case 7:
    case 8:
    case 9:
        return D_SOLVED;
    // Covers the 12 a new constraint starts with, so it reads as unknown until it is evaluated.
    default:
        return D_UNKNOWN;
    }
}

int constraint_node::external_status() const { return external_status_of(status); }

v_node* constraint_node::variable() const
{
    if (!variable_link)
        return nullptr;
    incidence_list* list = variable_link->owner_list();
    return list ? static_cast<v_node*>(list->owner) : nullptr;
}

// The level survives only if keep and the level are both nonzero: level 1 stays 1 with keep set,
// while level 0 becomes 2 either way.
void constraint_node::restore_change_level(int keep)
{
    if (!(keep && change_level))
        change_level = 2;
}

void constraint_node::traverse_ends(traversal_filter* filter, std::uint32_t bits)
{
    run_walk(begin_walk_ends(filter, bits), filter, bits);
}

void constraint_node::end_traversal(traversal_filter* filter)
{
    // The marks are cleared before the bit is released; otherwise its next user could find nodes
    // already marked.
    traverse_ends(nullptr, filter->mark.bit());
    filter->mark.release();
}

void constraint_node::note_change_of_value(int level)
{
    change_level = level;
    // The report needs the old reported status, so it comes before the zeroing. Clearing both
    // values then keeps report_status from sending the same change again.
    if (end_object)
        end_object->report_status(reported_status, D_UNKNOWN);
    reported_status = 0;
    previous_reported_status = 0;
    if (v_node* v = variable())
        v->note_change(level);
}
