/*
 * Keeps one node of the constraint graph: its geometry object, solve status, fixing, list
 * membership, member array and freedom counts. A node joins its list before init() runs, because
 * the geometry made there depends on the system found through that list. Solve statuses are small
 * integers that lower_status() can only reduce; g_status_of() turns them into reported codes,
 * which fixing overrides. The freedom counts subtract what active constraints in the two incidence
 * lists take away, and the predicates on circles and points are built on them.
 */
#include "model/g_node.h"

#include "geometry/geometry_reports.h"
#include "interface/frustum.h"
#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/g_node_list.h"
#include "model/incidence.h"
#include "model/node_geometry.h"
#include "model/r_node.h"
#include "model/system_core.h"
#include "model/system_state.h"
#include "model/traversal_filter.h"

#include <atomic>
#include <cstdlib>

// Several internal statuses share one reported code: 1, 2 and 3 all read as over-defined. A new
// node's 12 falls to the default and reads as unknown.
int g_status_of(int s)
{
    switch (s) {
    case 0:
        return G_NON_ALGEBRAIC;
    case 1:
    case 2:
    case 3:
        return G_OVER_DEFINED;
    case 4:
    case 6:
        return G_NOT_CHANGED;
    case 5:
        return G_NOT_CONSISTENT;
    case 7:
    case 8:
        return G_WELL_DEFINED;
    case 9:
        return G_UNDER_DEFINED;
    default:
        return G_UNKNOWN;
    }
}

// Freedoms before any constraint is applied. A circle (2) has three where the circle variant has
// two; a type not listed has none.
int type_freedoms_of(int type)
{
    switch (type) {
    case 0:
    case 1:
    case geometry_type_circle_variant:
        return 2;
    case 2:
    case 4:
    case 5:
        return 3;
    case 3:
        return 5;
    case geometry_type_variable:
        return 1;
    default:
        return 0;
    }
}

namespace {

// Reported-status precedence: lower ranks first.
int status_rank(int code)
{
    switch (code) {
    case G_FIXED:
        return 0;
    case G_FROZEN:
        return 1;
    case G_OVER_DEFINED:
        return 2;
    case G_NON_ALGEBRAIC:
        return 3;
    case G_NOT_CONSISTENT:
        return 4;
    case G_NOT_CHANGED:
        return 5;
    // The two share a rank, so combine_status() keeps whichever of them was recorded first.
    case G_WELL_DEFINED:
    case G_UNDER_DEFINED:
        return 6;
    default:
        return 7;
    }
}

g_node_list* head_of(const g_node* n) { return static_cast<g_node_list*>(n->list()); }

}  // namespace

namespace {

// Every node made or deleted in the process, counted (relaxed: only ever
// compared for equality by code that falls back to its full work on any
// change).
std::atomic<unsigned long> nodes_made{0};

std::atomic<long> hooks_alive{0};

}  // namespace

geometry_refresh_hook::geometry_refresh_hook() { hooks_alive.fetch_add(1, std::memory_order_relaxed); }
geometry_refresh_hook::~geometry_refresh_hook() { hooks_alive.fetch_sub(1, std::memory_order_relaxed); }
long geometry_refresh_hook::live() { return hooks_alive.load(std::memory_order_relaxed); }

unsigned long g_node::made_or_deleted_count() { return nodes_made.load(std::memory_order_relaxed); }

g_node::g_node() { nodes_made.fetch_add(1, std::memory_order_relaxed); }

g_node::g_node(void* source, g_node_list* owner, int type, int adopt, int proxy)
{
    nodes_made.fetch_add(1, std::memory_order_relaxed);
    // Joining the list comes before init(): make_geometry() and assign_order_number() both look up
    // the system through it.
    if (owner)
        node_link::move_to_list(owner, nullptr);
    init(source, type, adopt, proxy);
}

g_node::~g_node()
{
    nodes_made.fetch_add(1, std::memory_order_relaxed);
    // Only the array is freed here; the nodes it points to are not deleted.
    std::free(members);
}

void g_node::init(void* source, int type, int adopt, int proxy)
{
    status = previous_status = 12;
    reported_status = previous_reported_status = 0;
    underdefined = previous_underdefined = 0;
    // The geometry must exist before the order number is assigned, since the number is stored in
    // it.
    make_geometry(source, type, adopt, proxy);
    freedoms = type_freedoms_of(type);
    fixing = FIXING_FREE;
    incidence.start(this);
    assign_order_number();
}

void g_node::make_geometry(void* source, int type, int adopt, int proxy)
{
    // The tests run in order: internal and none types ignore the source, then proxy wins over
    // adopt. A proxy is built on the source's frustum geometry, while adopt makes this node the
    // owner of the source object itself.
    if (type == geometry_type_internal || type == geometry_type_none) {
        geometry = std::make_unique<node_geometry>(type);
        return;
    }
    if (proxy) {
        geometry = std::make_unique<geometry_proxy>(*static_cast<frustum_geometry*>(source));
        return;
    }
    if (adopt) {
        geometry.reset(static_cast<node_geometry*>(source));
        return;
    }
    // A node whose list leads to no system caches, as a system does by default.
    system_core* core = system();
    int caching = core ? core->cache_frustum : 1;
    switch (type) {
    case 0:
        if (caching)
            geometry = std::make_unique<point_geometry>(source);
        break;
    case 1:
        if (caching)
            geometry = std::make_unique<line_geometry>(source);
        break;
    case 2:
        if (caching)
            geometry = std::make_unique<circle_geometry>(source);
        break;
    case 3:
        if (caching)
            geometry = std::make_unique<ellipse_geometry>(source);
        break;
    case 4:
        if (caching)
            geometry = std::make_unique<parametric_geometry>(source);
        break;
    case 5:
        break;
    case geometry_type_variable:
        geometry = std::make_unique<variable_geometry>(source);
        return;
    default:
        geometry = std::make_unique<node_geometry>(type);
        return;
    }
    // Reached with nothing made when caching is off or the type is 5; the plain frustum geometry
    // then serves for the type.
    if (!geometry)
        geometry = std::make_unique<frustum_geometry>(source, type, 0);
}

void g_node::assign_order_number()
{
    if (is_not_geometry())
        return;
    // The counter is raised before use, so later nodes of a system get larger numbers, and
    // sort_key() returns them in order of creation.
    if (system_core* core = system())
        geometry->order_number = ++core->geometry_order_counter;
}

int g_node::is_not_geometry() const
{
    int k = kind();
    return k == geometry_type_variable || k == geometry_type_internal || k == geometry_type_none;
}

// Variable, internal and none kinds are never reported as fixed or frozen by these two, whatever
// their fixing holds.
int g_node::is_fixed() const { return !is_not_geometry() && fixing == FIXING_FIXED; }
int g_node::is_frozen() const { return !is_not_geometry() && fixing == FIXING_FROZEN; }

// Geometry refresh

void g_node::refresh_geometry()
{
    if (is_not_geometry())
        return;
    if (frustum_geometry* g = frustum())
        g->refresh();
}

void g_node::update_geometry(const transform2& t)
{
    frustum_geometry* g = frustum();
    if (!g)
        return;
    // The reset comes first so that t is composed onto a freshly reset transform. Composite kinds
    // 1 and 2 stop after the reset and do not take t.
    g->reset_active_transform();
    int k = composite_kind();
    if (k == 1 || k == 2)
        return;
    if (transform2* active = g->active_transform())
        t.compose_onto(*active);
}

void g_node::refresh_from_application()
{
    // The application is asked to regenerate before the refresh, so the refresh comes after any
    // change that request makes.
    ask_parametric_regenerate(geometry.get());
    refresh_geometry();
}

// Status

int g_node::lower_status(int code)
{
    // Returns 1 only for a strict decrease. push_status_to_sources() relies on this to stop.
    if (code >= status)
        return 0;
    status = code;
    return 1;
}

int g_node::g_status() const
{
    if (fixing == FIXING_FIXED)
        return G_FIXED;
    if (fixing == FIXING_FROZEN)
        return G_FROZEN;
    return g_status_of(status);
}

void g_node::combine_status(int code)
{
    // Keeps the code of stronger precedence: over-defined (rank 2) replaces well-defined (rank 6),
    // but not the reverse.
    if (status_rank(code) < status_rank(reported_status))
        reported_status = code;
}

void g_node::reset_reported_status()
{
    if (refresh_hook)
        refresh_hook->refresh(geometry.get());
    // Starting from the fixing protects it: fixed has rank 0, so no later combine_status() call
    // can replace it.
    reported_status = is_fixed() ? G_FIXED : is_frozen() ? G_FROZEN : 0;
    underdefined = 0;
}

int g_node::push_status_to_sources()
{
    // Each step only lowers a status, so the walk ends on any chain.
    g_node* n = this;
    while (n) {
        g_node* next = nullptr;
        // The linked node is handled by recursion and the source by the loop. Either is followed
        // only if its status really dropped, so with status 5 here a source at 12 becomes 5 and is
        // followed, while one at 3 ends the chain.
        if (g_node* l = n->linked_node())
            if (l->lower_status(n->status))
                l->push_status_to_sources();
        if (g_node* s = n->source_node())
            if (s->lower_status(n->status))
                next = s;
        n = next;
    }
    return 0;
}

int g_node::mark_well_defined()
{
    // Set directly, so unlike lower_status() this can also raise a status, for example from 5 to
    // 7.
    status = 7;
    return propagate_status(7);
}

// Fixing

void g_node::report_changes()
{
    // The caller must have stored the previous status and underdefined value before changing
    // anything, as both toggles do. Afterwards the previous values are brought level, so the next
    // report starts from what was just told.
    underdefined = 0;
    reported_status = g_status();
    report_g_status(previous_reported_status, reported_status, geometry.get());
    report_underdefined_status(previous_underdefined, underdefined, geometry.get());
    previous_reported_status = reported_status;
    previous_underdefined = underdefined;
}

void g_node::toggle_fixed()
{
    if (geometry_is_fixed()) {
        // Geometry that is itself fixed only flips the node's flag; its solve status stays and
        // nothing is reported.
        fixing = fixing == FIXING_FIXED ? FIXING_FREE : FIXING_FIXED;
        return;
    }
    previous_reported_status = g_status();
    previous_underdefined = underdefined;
    if (is_not_geometry() || fixing != FIXING_FIXED) {
        fixing = FIXING_FIXED;
    } else {
        fixing = FIXING_FREE;
        // A released node goes back to the initial status, because the result it had while fixed
        // no longer applies.
        status = 12;
    }
    report_changes();
}

void g_node::toggle_frozen()
{
    // Geometry that is itself fixed cannot be frozen. Otherwise freezing replaces a fixed state,
    // since the fixing holds one value at a time.
    if (geometry_is_fixed())
        return;
    previous_reported_status = g_status();
    previous_underdefined = underdefined;
    if (is_not_geometry() || fixing != FIXING_FROZEN) {
        fixing = FIXING_FROZEN;
    } else {
        fixing = FIXING_FREE;
        status = 12;
    }
    report_changes();
}

int g_node::effective_fixing()
{
    g_node* owner = owner_node();
    if (!owner)
        return fixing;
    // Combines the node's fixing with that of its direct owner. Fixed always stands, frozen holds
    // only while the owner is not free, and a free node takes the owner's fixing: free inside a
    // frozen owner gives frozen, frozen inside a free owner gives free.
    int o = owner->fixing;
    if (fixing == FIXING_FIXED)
        return FIXING_FIXED;
    if (fixing == FIXING_FROZEN)
        return o == FIXING_FREE ? FIXING_FREE : FIXING_FROZEN;
    return o;
}

// Ownership

g_node* g_node::owner_node() const
{
    // Only a node in a member list has an owner; a node in any other list, or in none, gives null.
    g_node_list* head = head_of(this);
    if (!head || !head->is_member_list())
        return nullptr;
    return static_cast<::member_list*>(head)->owner_node();
}

system_core* g_node::system() const
{
    const g_node* n = this;
    while (n) {
        g_node_list* head = head_of(n);
        if (!head)
            return nullptr;
        // A member's list belongs to its owner, so the search climbs through nested owners until
        // it meets a list that is not a member list. The result is null if that list is not a
        // system's or a node on the way is in no list.
        if (head->is_member_list()) {
            n = static_cast<::member_list*>(head)->owner_node();
            continue;
        }
        return head->is_system_list() ? head->owner_core() : nullptr;
    }
    return nullptr;
}

void g_node::move_to_list(g_node_list* target)
{
    // A node in the placed-node list stays there: the placed nodes and
    // composites are solved and reported from that list.
    system_core* core = system();
    if (core && list() == &core->work_lists[1])
        return;
    if (target) {
        node_link::move_to_list(target, nullptr);
    } else if (is_linked()) {
        // A null target takes a linked node out of its list; a node already in no list is left
        // alone.
        unlink();
        node_link::move_to_list(nullptr, nullptr);
    }
}

int g_node::sort_key()
{
    // Internal and none kinds sort as 0, and so does a node without geometry.
    if (is_not_geometry() && !is_variable_node())
        return 0;
    return geometry ? geometry->order_number : 0;
}

// Members array

int g_node::member_count() const
{
    // The array ends at its first null entry and no count is stored, so whatever writes to it must
    // keep that terminator.
    int n = 0;
    while (members && members[n])
        ++n;
    return n;
}

void g_node::reserve_members(int count)
{
    // One extra zeroed slot holds the terminator, and the array counts as empty until it is filled
    // from the front. Call this on a node that holds no array yet.
    members = static_cast<g_node**>(std::calloc(static_cast<std::size_t>(count) + 1, sizeof(g_node*)));
}

void g_node::add_member(g_node* node)
{
    int n = member_count();
    // Room for the new node, the n old ones and the terminator. The new node goes in front: adding
    // C to {A, B} gives {C, A, B, null}.
    auto** grown = static_cast<g_node**>(std::calloc(static_cast<std::size_t>(n) + 2, sizeof(g_node*)));
    grown[0] = node;
    for (int i = 0; i < n; ++i)
        grown[i + 1] = members[i];
    std::free(members);
    members = grown;
}

void g_node::remove_member(g_node* node)
{
    int n = member_count();
    for (int i = 0; i < n; ++i) {
        if (members[i] != node)
            continue;
        // Removing the last member frees the array, so an emptied node has a null pointer again.
        if (n == 1) {
            free_members();
            return;
        }
        // The shift runs up to n - 1 and so copies the terminator too: removing A from {A, B,
        // null} leaves {B, null, null}. Only the first match is removed.
        for (int j = i; j < n; ++j)
            members[j] = members[j + 1];
        return;
    }
}

void g_node::free_members()
{
    std::free(members);
    members = nullptr;
}

void g_node::ensure_second_incidence()
{
    if (!second_incidence)
        second_incidence = std::make_unique<incidence_list>(this);
}

// Predicates and counts

int g_node::all_active_edges_flagged()
{
    // Protected dimensions do not count against the node, so the answer is also 1 when it has no
    // active dimension at all.
    int all = 1;
    for_each_active_entry(incidence.get(), [&](incidence_entry* e) {
        d_node* d = e->constraint->as_d_node();
        if (d && !d->is_protected())
            all = 0;
    });
    return all;
}

int g_node::has_free_radius()
{
    int k = kind();
    // Needs a circle with all three freedoms and neither an active constraint in the second list
    // that takes freedoms nor an active equal-radius constraint.
    return (k == 2 || k == geometry_type_circle_variant) && freedoms == 3 && radius_constraints() == 0;
}

int g_node::is_rigid_kind()
{
    const int k = kind();
    if (k == 0)
        return 1;
    // A circle counts as rigid once it is fixed or frozen, or once the second list has taken a
    // freedom: 3 - 1 = 2 gives 1.
    if (k == 2 || k == geometry_type_circle_variant)
        return fixing == FIXING_FREE && free_freedoms() == 3 ? 0 : 1;
    return 0;
}

int g_node::acts_as_point()
{
    int k = kind();
    if (k == 0)
        return 1;
    // A circle whose radius is still free cannot stand in for a point; one that is held, or has
    // lost a freedom to the second list, can.
    if (k == 2 || k == geometry_type_circle_variant)
        return !(free_freedoms() == 3 && !is_fixed() && !is_frozen());
    return 0;
}

int g_node::pair_is_rigid(g_node* other)
{
    if (is_fixed() && other->is_fixed())
        return 1;
    // Loose means neither the node nor its geometry is held. Unless both nodes are fixed, one
    // loose node is enough; a fixed node paired with a frozen one gives 0.
    auto loose = [](g_node* n) { return n->fixing == FIXING_FREE && !n->is_fixed_geometry(); };
    return loose(this) || loose(other);
}

int g_node::triple_is_rigid(g_node* a, g_node* b)
{
    if (is_fixed() && a->is_fixed() && b->is_fixed())
        return 1;
    auto loose = [](g_node* n) { return n->fixing == FIXING_FREE && !n->is_fixed_geometry(); };
    return loose(this) || loose(a) || loose(b);
}

int g_node::second_list_freedoms()
{
    // Adds up what the active radius constraints take away; entries of another kind add nothing.
    int sum = 0;
    for_each_active_entry(second_incidence.get(), [&](incidence_entry* e) {
        if (r_node* r = e->constraint->as_r_node())
            sum += r->freedom_count();
    });
    return sum;
}

int g_node::free_freedoms()
{
    if (freedoms < 0)
        return 0;
    return freedoms - second_list_freedoms();
}

int g_node::removed_freedoms()
{
    int sum = second_list_freedoms();
    for_each_active_entry(incidence.get(), [&](incidence_entry* e) {
        // Protected dimensions are left out of the sum, in line with all_active_edges_flagged().
        d_node* d = e->constraint->as_d_node();
        if (d && !d->is_protected())
            sum += d->freedom_count();
    });
    return sum;
}

int g_node::radius_constraints()
{
    int n = second_list_freedoms();
    int equal = 0;
    for_each_active_entry(incidence.get(), [&](incidence_entry* e) {
        // Equal-radius constraints add one in total, however many are active.
        if (e->constraint->d_type == ZEM_EQUAL_RADIUS)
            equal = 1;
    });
    return n + equal;
}

int g_node::free_count(int argument)
{
    // Like free_freedoms(), but the argument is passed on to each radius constraint, and a
    // negative starting count is not turned into 0.
    int n = freedoms;
    for_each_active_entry(second_incidence.get(), [&](incidence_entry* e) {
        if (r_node* r = e->constraint->as_r_node())
            n -= r->freedom_count(argument);
    });
    return n;
}

// Walks

void g_node::end_traversal(traversal_filter* filter)
{
    // The marks are cleared before the bit is released, so that a later walk given the same bit
    // does not find nodes already marked.
    clear_mark_region(filter->mark.bit());
    filter->mark.release();
}

void g_node::move_geometry_recursive(const transform2& t)
{
    // The node moves first, then each member with its own members, all by the same transform.
    move_geometry(t);
    for (int i = 0; members && members[i]; ++i)
        members[i]->move_geometry_recursive(t);
}

void g_node::restore_change_level(int flag)
{
    // A nonzero flag keeps a level that is already set; in every other case the level becomes 2.
    if (!(flag && change_level))
        change_level = 2;
}
