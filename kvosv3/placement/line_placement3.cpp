// The closed-form placer of a line: the entry order, the freedom count, the
// case tree over the sorted entry classes, the one rigid motion that carries
// the old line onto the solved one, and the pair placements of a point and of
// a line onto a plane.

#include "placement/line_placement.h"

#include "interface/zem3_codes.h"
#include "model/dimension_cache3.h"
#include "model/geometry_cache3.h"
#include "placement/kit_tolerances3.h"
#include "placement/plane_placement.h"
#include "placement/rigid_transform3.h"

#include <cmath>
#include <cstring>

namespace {

// The constraint outranks the geometry: an angular constraint gives 3 whatever its other end is.
// An entry with no other geometry counts as 0, the class of a point.
int line_entry_class(const placement_set& set, int i)
{
    if (d_type_is_angular(set.constraint_kind(i)))
        return 3;
    const geometry_cache3* o = set.other(i);
    return o ? o->axis_class() : 0;
}

// What the case tree makes of the sorted letters besides a leaf of its own.
enum class line_outcome {
    leaf,
    empty,
    wrong_count,          // a known pattern with more entries: -2.0, -1, 5
    wrong_count_angular,  // the same after A A or A Q: -2.0, -2, 5
    plane_first,          // Q first: -3.0, -2, 5
    three_angular,        // A A A: -3.0, -2, 5
    class_two,            // an entry of class 2: -2.0, -1, 6
    other_class,          // any other class: -2.0, -1, 5
    other_class_angular,  // the same after A A or A Q: -3.0, -2, 5
};

// The letters stand in the order the sort leaves them. A pattern listed here that no dispatcher
// below tests by name falls through to line_angular_measure, line_angular_check or
// line_angular_solve, so a new one needs a leaf there or a test here.
const char* const line_patterns[] = {
    "P",    "PP",   "PPP",  "L",    "LP",   "LL",   "LLP",  "LLL",  "A",    "AP",   "APP",
    "AL",   "ALP",  "ALL",  "ALLP", "ALLL", "AA",   "AAP",  "AAPP", "AAL",  "AALP", "AALL",
    "AAQ",  "AAQP", "AAQL", "AAQQ", "AQ",   "AQP",  "AQPP", "AQL",  "AQLP", "AQLL", "AQQ",
};

bool angular_prefix(const char* letters)
{
    return letters[0] == 'A' && (letters[1] == 'A' || letters[1] == 'Q');
}

// The order of the tests decides the answer. Without the A A A test such a set would count as A A
// with an entry too many, and its measure would be -2.0 instead of -3.0.
line_outcome classify(const line_case3& c)
{
    if (c.count == 0)
        return line_outcome::empty;
    // Q can come first even when an A is present, because a drag plane sorts ahead of an angular
    // entry that is not a drag.
    if (c.letters[0] == 'Q')
        return line_outcome::plane_first;
    if (std::strncmp(c.letters, "AAA", 3) == 0)
        return line_outcome::three_angular;
    for (const char* pattern : line_patterns)
        if (c.is(pattern))
            return line_outcome::leaf;
    // This sits ahead of the prefix search but after the two tests on leading letters, so Q 2 is
    // still plane_first while L 2 is class_two.
    if (std::strchr(c.letters, '2'))
        return line_outcome::class_two;
    // A known pattern followed by more entries has the wrong count; every other
    // string holds a class the tree does not take.
    const bool angular = angular_prefix(c.letters);
    // P P P P matches P P P at n = 3 and gives wrong_count; A A P P P matches A A P P at n = 4 and
    // gives wrong_count_angular. Since P, L and A are patterns themselves, only a string holding
    // '?' gets past this loop.
    for (int n = c.count - 1; n > 0; --n)
        for (const char* pattern : line_patterns)
            if (std::strlen(pattern) == static_cast<size_t>(n) && std::strncmp(c.letters, pattern, n) == 0 &&
                std::strspn(c.letters, "AQLP") == static_cast<size_t>(c.count))
                return angular ? line_outcome::wrong_count_angular : line_outcome::wrong_count;
    return angular ? line_outcome::other_class_angular : line_outcome::other_class;
}

// The sorted letters and the working line of a set.
line_case3 make_case(placement_set& set)
{
    // Sorting comes first because it also writes the classes read below. It reorders the caller's
    // set, so every index used with the case means the sorted position.
    order_line_entries(set);
    line_case3 c;
    c.set = &set;
    // A negative count is taken as an empty set. The letters start zeroed with one spare place, so
    // the string stays terminated even when the set is full.
    c.count = set.count < 0 ? 0 : set.count;
    for (int i = 0; i < c.count; ++i) {
        switch (set.other_kind(i)) {
        case 3:
            // Class 3 covers both angular constraints and planes; the constraint kind tells them
            // apart.
            c.letters[i] = d_type_is_angular(set.constraint_kind(i)) ? 'A' : 'Q';
            break;
        case 1:
            c.letters[i] = 'L';
            break;
        case 0:
            c.letters[i] = 'P';
            break;
        case 2:
            c.letters[i] = '2';
            break;
        default:
            c.letters[i] = '?';
            break;
        }
    }
    // Without geometry the working line keeps its default value. The measure and the check go on
    // with that, while the solve has already answered 6.
    if (set.geometry)
        c.w.set_from_g_node(*set.geometry);
    return c;
}

// A Q L P with a point that the line must pass through, and a line it need not
// meet, is dependent.
bool dependent_aqlp(const line_case3& c)
{
    return c.is("AQLP") && is_coincidence_kind(c.kind(3)) && c.kind(2) != ZEM3_INTERSECT;
}

// A line has 4 freedoms and each entry takes one, with one more for a parallel first entry and for
// each coincident point. Two coincident points give 3 - 2 + 1 = 2, then 2 - 2 = 0. The result can
// go below zero, as three coincident points give -2. The set must not be empty, since entry 0 is
// read.
int line_freedoms(const line_case3& c)
{
    const placement_set& set = *c.set;
    int f = 3 - set.count + (set.constraint_kind(0) != ZEM3_PARALLEL ? 1 : 0);
    // Points sort last, so the walk goes backwards and stops at the first entry that is not a
    // point. At most three points are looked at.
    for (int i = set.count - 1; i >= 0 && i >= set.count - 3; --i) {
        if (set.other_kind(i) != 0)
            break;
        if (is_coincidence_kind(set.constraint_kind(i)))
            --f;
    }
    // Lying on a given line fixes the line completely, whatever the count above made of the angle.
    if (c.is("AL") && is_coincidence_kind(set.constraint_kind(1)))
        f = 0;
    return f;
}

// The default takes both wrong counts, class_two and other_class. A leaf would land there too, so
// callers must rule it out first, as they must for the two functions below.
double outcome_measure(line_outcome o)
{
    switch (o) {
    case line_outcome::empty:
        return 2.0;
    case line_outcome::plane_first:
    case line_outcome::three_angular:
    case line_outcome::other_class_angular:
        return -3.0;
    default:
        return -2.0;
    }
}

int outcome_check(line_outcome o)
{
    switch (o) {
    case line_outcome::empty:
        return 0;
    case line_outcome::wrong_count_angular:
    case line_outcome::plane_first:
    case line_outcome::three_angular:
    case line_outcome::other_class_angular:
        return -2;
    default:
        return -1;
    }
}

int outcome_solve(line_outcome o)
{
    switch (o) {
    case line_outcome::empty:
        return 0;
    case line_outcome::class_two:
        return 6;
    default:
        return 5;
    }
}

}  // namespace

bool entry_values_finite(const placement_set& set)
{
    for (int i = 0; i < set.count; ++i)
        if (!std::isfinite(set.value(i)))
            return false;
    return true;
}

bool line_finite(const line3& w)
{
    const double parts[6] = {w.point.x, w.point.y, w.point.z, w.direction.x, w.direction.y, w.direction.z};
    for (double v : parts)
        if (!std::isfinite(v))
            return false;
    return true;
}

// Both length and letters must agree, so A A does not match a set sorted as A A P.
bool line_case3::is(const char* pattern) const
{
    return std::strlen(pattern) == static_cast<size_t>(count) && std::strncmp(letters, pattern, count) == 0;
}

// One step of an insertion sort: entries 0 to i - 1 must already be in order, and entry i moves
// forward until its neighbour may stay ahead of it.
void sift_line_entry(placement_set& set, int i)
{
    for (int j = i; j > 0; --j) {
        const int c = kind_class_order(set.other_kind(j - 1), set.other_kind(j));
        if (c == 1)
            return;
        if (c == 0) {
            const int drag_before = set.is_drag(j - 1);
            const int drag_after = set.is_drag(j);
            if (drag_before && !drag_after)
                return;
            // With equal drag flags only a rank of -1 swaps the pair. Equal entries therefore stay
            // put, which keeps the sort stable.
            if (drag_before == drag_after &&
                compare_d_type_rank(d_type_is_angular(set.constraint_kind(j - 1)),
                                    d_type_is_angular(set.constraint_kind(j))) != -1)
                return;
        }
        set.swap_entries(j - 1, j);
    }
}

void order_line_entries(placement_set& set)
{
    // Entry i gets its class just before it is sifted, so a comparison never meets a class that is
    // not yet set. Entries P, L, A become L, P, A after the second step and A, L, P after the
    // third.
    for (int i = 0; i < set.count; ++i) {
        set.set_other_kind(i, line_entry_class(set, i));
        sift_line_entry(set, i);
    }
}

double line_placement_measure(placement_set& set)
{
    // Tested before make_case, so a refused set also keeps its entry order.
    if (!entry_values_finite(set))
        return -3.0;
    const line_case3 c = make_case(set);
    const line_outcome o = classify(c);
    if (o != line_outcome::leaf)
        return outcome_measure(o);
    // These patterns get a fixed answer without a look at the geometry. The check has the same
    // list with the answer 0, and the two should change together.
    if (c.is("P") || c.is("L") || c.is("A") || c.is("AP") || c.is("AL") || c.is("AQ"))
        return 2.0;
    // The measure takes coincidence flags here, whereas the check and the solve of P P take the
    // constraint kinds themselves.
    if (c.is("PP"))
        return line_measure_pp(c.w, c.point(0), c.point(1), is_coincidence_kind(c.kind(0)),
                               is_coincidence_kind(c.kind(1)));
    // Three points are a known pattern without a closed form: the measure is -1.0, the check -3
    // and the solve 1.
    if (c.is("PPP"))
        return -1.0;
    if (c.is("LP"))
        return line_measure_lp(c.w, c.line(0), c.point(1));
    if (c.is("LL"))
        return line_measure_ll(c.w, c.line(0), c.line(1));
    if (c.is("LLP"))
        return line_measure_llp(c.w, c.line(0), c.line(1), c.point(2));
    if (c.is("LLL"))
        return line_measure_lll(c.w, c.line(0), c.line(1), c.line(2), c.kind(0), c.kind(1), c.kind(2));
    if (dependent_aqlp(c))
        return -3.0;
    return line_angular_measure(c);
}

int line_placement_check(placement_set& set)
{
    if (!entry_values_finite(set))
        return -3;
    const line_case3 c = make_case(set);
    const line_outcome o = classify(c);
    // The freedoms are stored before the outcome is looked at, so a set with a wrong count gets
    // them too. A set refused for its values keeps its old number. The empty set is answered here
    // with the full 4 because line_freedoms reads entry 0.
    set.freedoms = o == line_outcome::empty ? 4 : line_freedoms(c);
    if (o != line_outcome::leaf)
        return outcome_check(o);
    if (c.is("P") || c.is("L") || c.is("A") || c.is("AP") || c.is("AL") || c.is("AQ"))
        return 0;
    if (c.is("PP"))
        return line_check_pp(c.w, c.point(0), c.point(1), c.kind(0), c.kind(1));
    if (c.is("PPP"))
        return -3;
    if (c.is("LP"))
        return line_check_lp(c.w, c.line(0), c.point(1));
    if (c.is("LL"))
        return line_check_ll(c.w, c.line(0), c.line(1));
    if (c.is("LLP"))
        return line_check_llp(c.w, c.line(0), c.line(1), c.point(2), c.kind(0), c.kind(1));
    if (c.is("LLL"))
        return line_check_lll(c.w, c.line(0), c.line(1), c.line(2), c.kind(0), c.kind(1), c.kind(2));
    return line_angular_check(c);
}

namespace {

// Only the working line in the case changes here; the geometry record is moved later by the
// caller.
int solve_leaf(line_case3& c)
{
    line3& w = c.w;
    if (c.is("P"))
        return line_solve_p(w, c.point(0), c.value(0));
    if (c.is("PP"))
        return line_solve_pp(w, c.point(0), c.point(1), c.value(0), c.value(1), c.kind(0), c.kind(1), c.branch());
    if (c.is("PPP"))
        return 1;
    if (c.is("L"))
        return line_solve_l(w, c.line(0), c.value(0), c.side(0), c.along(0));
    if (c.is("LP"))
        return line_solve_lp(w, c.line(0), c.point(1), c.value(0), c.value(1), c.drag(0), c.side(0), c.branch());
    if (c.is("LL"))
        return line_solve_ll(w, c.line(0), c.line(1), c.value(0), c.value(1), c.drag(0), c.side(0), c.side(1),
                             c.branch());
    if (c.is("LLP"))
        return line_solve_llp(w, c.line(0), c.line(1), c.point(2), c.value(0), c.value(1), c.value(2), c.kind(0),
                              c.kind(1), c.side(0), c.side(1), c.branch());
    if (c.is("LLL"))
        return line_solve_lll(w, c.line(0), c.line(1), c.line(2), c.value(0), c.value(1), c.value(2), c.kind(0),
                              c.kind(1), c.kind(2), c.branch());
    // A lone angle turns the direction only; the point of the working line stays where it was.
    if (c.is("A"))
        return line_solve_a(w.direction, c.direction(0), c.value(0));
    if (c.is("AP"))
        return line_solve_ap(w, c.direction(0), c.point(1), c.value(0), c.value(1));
    if (c.is("AL"))
        return line_solve_al(w, c.direction(0), c.line(1), c.value(0), c.value(1), c.side(1), c.along(1));
    if (c.is("AQ"))
        return line_solve_aq(w, c.direction(0), c.plane(1), c.value(0), c.value(1), c.side(1));
    return line_angular_solve(c);
}

}  // namespace

int line_placement_solve(placement_set& set)
{
    if (!set.geometry)
        return 6;
    if (!entry_values_finite(set))
        return 5;
    line_case3 c = make_case(set);
    const line_outcome o = classify(c);
    if (o != line_outcome::leaf)
        return outcome_solve(o);
    // The leaves overwrite c.w, so the starting line has to be copied now; the motion at the end
    // is measured from it.
    const line3 before = c.w;
    const int result = solve_leaf(c);
    // A direction conflict, code 4, still moves the record and is then reported to the caller.
    // Every other non-zero code leaves the geometry where it was.
    if (result != 0 && result != 4)
        return result;
    // Geometry that is no number is no place to move to.
    if (!line_finite(c.w) || !line_finite(before))
        return 1;

    // One motion carries the old line onto the new one: a translation of its
    // point, then a turn of its direction (a half turn about an axis the
    // entries offer when the direction reversed).
    move_onto_solved_axis(set, before.point, before.direction, c.w.point, c.w.direction);
    return result;
}

// Drops the point a onto the plane read from b. With the plane z = 0, the point (1, 2, 3) has its
// foot at (1, 2, 0) and moves by (0, 0, -3). The answer is 1 even for a null argument or when
// nothing moved, so it does not tell whether a was transformed.
int point_pair_placement(geometry_cache3* a, geometry_cache3* b)
{
    if (!a || !b)
        return 1;
    plane3 onto;
    onto.set_from_g_node(*b);
    const vector3 p = a->position();
    vector3 foot;
    onto.project_point(foot, p);
    rigid_transform3 motion;
    motion.translate_between(p, foot);
    if (!motion.is_identity())
        a->transform(motion);
    return 1;
}

int line_pair_placement(geometry_cache3* a, geometry_cache3* b)
{
    if (!a || !b)
        return 1;
    plane3 onto;
    onto.set_from_g_node(*b);
    line3 l;
    l.set_from_g_node(*a);
    vector3 foot, origin_foot, tip_foot;
    onto.project_point(foot, l.point);
    unit_vector3 d;
    // A line along the plane's normal projects to a single point and has no direction there to
    // normalise, so some direction perpendicular to the normal is taken instead.
    if (a->directions_parallel(*b)) {
        d.set_perpendicular(onto.direction);
    } else {
        // Projecting the origin and the tip of the direction and subtracting cancels the plane's
        // offset. For the plane z = 5 and direction (0.6, 0, 0.8) the feet are (0, 0, 5) and (0.6,
        // 0, 5), which gives (1, 0, 0).
        onto.project_point(origin_foot, vector3());
        onto.project_point(tip_foot, l.direction);
        d.set_normalised(tip_foot - origin_foot);
    }
    d.class_word = 0;
    rigid_transform3 motion;
    motion.move_line_onto(l.point, l.direction, foot, d, nullptr);
    // A line already in place gives the identity and is not transformed at all.
    if (!motion.is_identity())
        a->transform(motion);
    return 1;
}
