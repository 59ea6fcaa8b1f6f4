// The closed-form placers of circles, cylinders and spheres. A circle's axis is
// placed by the line placer from a converted copy of the set, then its centre
// slides along the new axis onto a reference point; a circle through one or
// two points has cases of its own. A cylinder is placed as its axis line and
// a sphere as its centre, after the kinds are adapted and a partner's radius
// taken over where the set allows.

#include "placement/round_placement.h"

#include "interface/zem3_codes.h"
#include "model/dimension_cache3.h"
#include "model/geometry_cache3.h"
#include "placement/derived_geometry3.h"
#include "placement/kit_tolerances3.h"
#include "placement/rigid_transform3.h"

namespace {

// An entry without other geometry answers -1 instead of being dereferenced.
int kind_of_other(const placement_set& set, int i)
{
    const geometry_cache3* o = set.other(i);
    return o ? o->kind() : -1;
}

// Carries the old axis line of a record onto the new one.
void move_axis_onto(geometry_cache3& record, const line3& before, const vector3& point, const unit_vector3& axis)
{
    rigid_transform3 motion;
    motion.move_line_onto(before.point, before.direction, point, axis, nullptr);
    record.transform(motion);
}

// The circle-through-points cases: 1 when the set is one, with the answers
// of the operation asked for.
enum class round_operation { measure, check, solve };

struct through_points_answer {
    double measure = 0.0;
    int code = 0;
};

// Applies only when coincident points are the whole set; one further entry of another sort makes
// it answer false with out untouched. It must see the original constraint kinds, so callers run it
// before scan_coincidences rewrites them.
bool circle_through_points(placement_set& set, round_operation op, through_points_answer& out)
{
    const bool one = set.count == 1 && set.other_kind(0) == 0 && set.constraint_kind(0) == ZEM3_COINCIDENT;
    const bool two = set.count == 2 && set.other_kind(0) == 0 && set.other_kind(1) == 0 &&
                     set.constraint_kind(0) == ZEM3_COINCIDENT && set.constraint_kind(1) == ZEM3_COINCIDENT;
    if (!one && !two)
        return false;
    circle3 c;
    c.set_from_g_node(*set.geometry);
    const vector3 a0 = set.other(0)->position();
    const vector3 a1 = two ? set.other(1)->position() : vector3();
    switch (op) {
    case round_operation::measure:
        out.measure = one ? 2.0 : circle_measure_pp(c, a0, a1);
        return true;
    case round_operation::check:
        // An unconstrained circle has 5 freedoms here, and each point it passes through removes
        // two: 3 with one point, 1 with two.
        set.freedoms = one ? 3 : 1;
        out.code = one ? 0 : circle_check_pp(c, a0, a1);
        return true;
    case round_operation::solve:
        break;
    }
    // The old axis is saved first because the solvers below change c, and the record is moved by
    // the motion from old to new.
    const line3 before(c.point, c.direction);
    out.code = one ? circle_solve_p(c, a0) : circle_solve_pp(c, a0, a1, set.value(0), set.value(1), set.branch_code());
    // Codes 0 and 4 are the ones that move the record. If either axis is not finite the code
    // becomes 1, so the test below then leaves the record where it was.
    if ((out.code == 0 || out.code == 4) && !(line_finite(line3(c.point, c.direction)) && line_finite(before)))
        out.code = 1;
    if (out.code == 0 || out.code == 4)
        move_axis_onto(*set.geometry, before, c.point, c.direction);
    return true;
}

// What the scan of the coincident entries found.
struct coincidences {
    const geometry_cache3* plane = nullptr;
    int plane_entry = -1;
    const geometry_cache3* circle = nullptr;
    const geometry_cache3* cylinder = nullptr;
    const geometry_cache3* last_point = nullptr;
    bool second_plane = false;
    bool fixes_centre = false;
};

// Besides collecting partners this changes the caller's set: coincident points become distances,
// since the line placer works with the circle's axis and not its rim. It therefore has to run
// before convert copies the entries.
coincidences scan_coincidences(placement_set& set)
{
    coincidences found;
    for (int i = 0; i < set.count; ++i) {
        if (set.constraint_kind(i) != ZEM3_COINCIDENT)
            continue;
        switch (kind_of_other(set, i)) {
        case ZEM3_POINT:
            set.set_kind(i, ZEM3_DISTANCE);
            found.last_point = set.other(i);
            found.fixes_centre = true;
            break;
        case ZEM3_CIRCLE:
            found.circle = set.other(i);
            found.fixes_centre = true;
            break;
        // A coincident cylinder does not set fixes_centre, because the circle can still slide
        // along the shared axis.
        case ZEM3_CYLINDER:
            found.cylinder = set.other(i);
            break;
        case ZEM3_PLANE:
            // The last plane found is kept, and second_plane lets each caller give its own
            // refusal.
            if (found.plane)
                found.second_plane = true;
            found.plane = set.other(i);
            found.plane_entry = i;
            found.fixes_centre = true;
            break;
        default:
            break;
        }
    }
    return found;
}

// The converted set: the entries without the coincident plane, entries that
// touch the circle standing for where they cross that plane.
struct converted_set {
    // Entries of set are given addresses in records, and those records addresses in points, so the
    // struct has to stay in place while the line placer uses it.
    placement_set set;
    derived_point points[placement_set::max_entries];
    geometry_cache3 records[placement_set::max_entries];
};

// radius (when given) is the value an entry that stands for a crossing takes.
void convert(converted_set& out, const placement_set& set, const coincidences& found, const double* radius)
{
    // Leaving out the plane shifts later entries down, so indices here differ from those of the
    // source set. The crossings are computed on the copy so that flags, points and records follow
    // its numbering.
    out.set.init_from(set, placement_set::max_entries);
    for (int i = 0; i < set.count; ++i)
        if (i != found.plane_entry)
            out.set.copy_entry(set, i);
    if (!found.plane)
        return;
    int flags[placement_set::max_entries] = {};
    circle_plane_crossings(out.set, *found.plane, flags, out.points, out.records);
    for (int j = 0; j < out.set.count; ++j) {
        if (!flags[j])
            continue;
        out.set.set_other(j, &out.records[j]);
        out.set.set_kind(j, ZEM3_DISTANCE);
        // The crossing lies in the circle's own plane and the circle passes through it, so its
        // distance from the axis is the radius. Measure and check pass null and leave the value
        // alone.
        if (radius)
            out.set.set_value(j, *radius);
    }
}

}  // namespace

int circle_crossing_point(vector3& out, const geometry_cache3& placed, const geometry_cache3& plane_record,
                          const geometry_cache3& other)
{
    // A shared non-zero class number means the two belong to one rigid class, and no crossing is
    // looked for.
    if (plane_record.class_number() != 0 && plane_record.class_number() == other.class_number())
        return 0;
    plane3 q;
    q.set_from_g_node(plane_record);
    circle3 cut;
    cut.set_from_g_node(other);
    circle3 own;
    own.set_from_g_node(placed);
    vector3 x1 = cut.point, x2 = cut.point;
    const int met = cut.intersect_plane2(x1, x2, q);
    if (met == 0) {
        out = x1;
        return 1;
    }
    if (met != 1)
        return 0;
    // Of two crossings the one closer to the placed circle's present position wins; a tie keeps
    // x1.
    out = own.distance_to_point(x2) < own.distance_to_point(x1) ? x2 : x1;
    return 1;
}

void circle_plane_crossings(placement_set& set, const geometry_cache3& plane_record, int flags[4],
                            derived_point points[4], geometry_cache3 records[4])
{
    plane3 q;
    q.set_from_g_node(plane_record);
    for (int j = 0; j < set.count && j < placement_set::max_entries; ++j) {
        flags[j] = 0;
        // Entries that are not tangent, or whose geometry gives no usable crossing, keep a zero
        // flag, and convert then leaves them as they were copied.
        if (set.constraint_kind(j) != tangent_pair_type3)
            continue;
        const geometry_cache3* other = set.other(j);
        vector3 x;
        bool found = false;
        if (other && other->kind() == ZEM3_LINE) {
            line3 l;
            l.set_from_g_node(*other);
            found = q.intersect_line(x, l) == 0;
        } else if (other && other->kind() == ZEM3_CIRCLE) {
            found = circle_crossing_point(x, *set.geometry, plane_record, *other) == 1;
        }
        if (!found)
            continue;
        points[j].value.point = x;
        records[j].init_internal();
        records[j].set_internal_data(&points[j]);
        flags[j] = 1;
    }
}

double circle_placement_measure(placement_set& set)
{
    if (set.count <= 0)
        return 2.0;
    if (!entry_values_finite(set))
        return -3.0;
    // Any reordering has to happen before the scan, which remembers the plane by its index in the
    // set.
    order_line_entries(set);
    through_points_answer out;
    if (circle_through_points(set, round_operation::measure, out))
        return out.measure;
    // A second coincident plane ends the measure at 0.0, where the check answers -1 and the solve
    // 5.
    const coincidences found = scan_coincidences(set);
    if (found.second_plane)
        return 0.0;
    converted_set converted;
    convert(converted, set, found, nullptr);
    return line_placement_measure(converted.set);
}

int circle_placement_check(placement_set& set)
{
    if (set.count <= 0) {
        set.freedoms = 5;
        return 0;
    }
    if (!entry_values_finite(set))
        return -3;
    order_line_entries(set);
    through_points_answer out;
    if (circle_through_points(set, round_operation::check, out))
        return out.code;
    const coincidences found = scan_coincidences(set);
    if (found.second_plane)
        return -1;
    converted_set converted;
    convert(converted, set, found, nullptr);
    const int code = line_placement_check(converted.set);
    // The line placer counts the freedoms of the axis alone, so the slide of the centre along it
    // is added unless a point, circle or plane fixes it. A free axis has 4, and 4 + 1 matches the
    // 5 of an empty set.
    set.freedoms = converted.set.freedoms + (found.fixes_centre ? 0 : 1);
    return code;
}

int circle_placement_solve(placement_set& set)
{
    if (set.count <= 0)
        return 0;
    if (!set.geometry)
        return 6;
    if (!entry_values_finite(set))
        return 5;
    order_line_entries(set);
    through_points_answer out;
    if (circle_through_points(set, round_operation::solve, out))
        return out.code;
    const double radius = set.geometry->radius();
    const coincidences found = scan_coincidences(set);
    if (found.second_plane)
        return 5;
    if (set.adopt_radius) {
        // A coincident circle takes precedence over a coincident cylinder as the source of the
        // radius.
        if (const geometry_cache3* partner = found.circle ? found.circle : found.cylinder)
            set.geometry->set_radius_scale(partner->radius());
    }
    converted_set converted;
    convert(converted, set, found, &radius);
    const int result = line_placement_solve(converted.set);

    // The centre slides along the new axis onto the reference point.
    const geometry_cache3* reference = found.plane ? found.plane : found.last_point ? found.last_point : found.circle;
    // Without a reference nothing fixes the centre along the axis, so it stays where the line
    // placer left it.
    if (!reference)
        return result;
    line3 axis;
    axis.set_from_g_node(*set.geometry);
    vector3 foot;
    // The axis is read back after the line placer has moved the record. For a plane z = 2 and an
    // axis along z through (1, 1, 0), with any reference point in that plane, the foot is (1, 1,
    // 2).
    axis.project_point(foot, reference->position());
    if (line_finite(line3(foot, axis.direction)) && line_finite(axis))
        move_axis_onto(*set.geometry, axis, foot, axis.direction);
    return result;
}

// Moves a into the plane of b and leaves b alone. The answer is 1 on every path, so it does not
// tell whether anything moved.
int circle_pair_placement(geometry_cache3* a, geometry_cache3* b)
{
    if (!a || !b)
        return 1;
    plane3 own, onto;
    own.set_from_g_node(*a);
    onto.set_from_g_node(*b);
    vector3 foot;
    onto.project_point(foot, own.point);
    unit_vector3 normal = onto.direction;
    // Turning towards the nearer of the two normals keeps a from being flipped over. For nearly
    // perpendicular planes, within tolerance, b's normal is used as it stands.
    if (dot3(onto.direction, own.direction) < -res_linear3())
        normal.set(-normal.x, -normal.y, -normal.z);
    rigid_transform3 motion;
    motion.move_line_onto(own.point, own.direction, foot, normal, nullptr);
    if (!motion.is_identity())
        a->transform(motion);
    return 1;
}

namespace {

// Coincidences a cylinder or a sphere reads as distances, and the partners
// whose radius it takes over.
bool cylinder_reads_as_distance(int other_kind) { return other_kind == ZEM3_POINT || other_kind == ZEM3_LINE; }
bool cylinder_takes_radius(int other_kind) { return other_kind == ZEM3_CIRCLE || other_kind == ZEM3_CYLINDER; }
bool sphere_reads_as_distance(int other_kind) { return other_kind == ZEM3_POINT; }
bool sphere_takes_radius(int other_kind) { return other_kind == ZEM3_SPHERE; }

// When several coincident partners qualify, the last one in the set decides the radius. A null
// geometry or an unset adopt_radius makes this a no-op.
void adopt_radius(placement_set& set, bool (*takes)(int))
{
    if (!set.adopt_radius || !set.geometry)
        return;
    for (int i = 0; i < set.count; ++i)
        if (set.constraint_kind(i) == ZEM3_COINCIDENT && takes(kind_of_other(set, i)))
            set.geometry->set_radius_scale(set.other(i)->radius());
}

// A point on the surface is a point at some distance from the axis or centre, which is what the
// line and point placers understand. The caller's set is changed in place; a second call finds
// nothing left to convert.
void convert_kinds(placement_set& set, bool (*reads_as_distance)(int))
{
    for (int i = 0; i < set.count; ++i)
        if (set.constraint_kind(i) == ZEM3_COINCIDENT && reads_as_distance(kind_of_other(set, i)))
            set.set_kind(i, ZEM3_DISTANCE);
}

}  // namespace

double cylinder_placement_measure(placement_set& set)
{
    if (set.count <= 0)
        return 2.0;
    convert_kinds(set, cylinder_reads_as_distance);
    return line_placement_measure(set);
}

int cylinder_placement_check(placement_set& set)
{
    if (set.count <= 0) {
        // A cylinder of given radius has the freedoms of its axis line, two of direction and two
        // of position.
        set.freedoms = 4;
        return 0;
    }
    convert_kinds(set, cylinder_reads_as_distance);
    return line_placement_check(set);
}

int cylinder_placement_solve(placement_set& set)
{
    if (set.count <= 0)
        return 0;
    // The kinds that lend a radius and those turned into distances do not overlap for a cylinder,
    // so the conversion hides no radius partner.
    adopt_radius(set, cylinder_takes_radius);
    convert_kinds(set, cylinder_reads_as_distance);
    return line_placement_solve(set);
}

double sphere_placement_measure(placement_set& set)
{
    if (set.count <= 0)
        return 2.0;
    convert_kinds(set, sphere_reads_as_distance);
    return point_placement_measure(set);
}

int sphere_placement_check(placement_set& set)
{
    if (set.count <= 0) {
        // Turning a sphere about its centre changes nothing, so only the three coordinates of the
        // centre count.
        set.freedoms = 3;
        return 0;
    }
    convert_kinds(set, sphere_reads_as_distance);
    return point_placement_check(set);
}

int sphere_placement_solve(placement_set& set)
{
    if (set.count <= 0)
        return 0;
    // Coincident spheres keep their kind, so the point placer still sees them as coincident after
    // the radius has been taken over.
    adopt_radius(set, sphere_takes_radius);
    convert_kinds(set, sphere_reads_as_distance);
    return point_placement_solve(set);
}
