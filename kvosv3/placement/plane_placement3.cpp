// The closed-form placer of a plane: angular entries set its normal through
// the direction leaves of the line placer, then distances to points, lines and
// planes set its offset and, where the normal is still free, tilt it.

#include "placement/plane_placement.h"

#include "interface/zem3_codes.h"
#include "model/dimension_cache3.h"
#include "model/geometry_cache3.h"
#include "placement/kit_tolerances3.h"
#include "placement/line_placement.h"
#include "placement/rigid_transform3.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Measures, checks and solves a plane's placement by turning the set's entries into a string of
// letters and picking a closed form by that string. make_case sorts the caller's set in place and
// copies its plane into w; outside_table then answers for unsupported patterns, and the rest go to
// plane_measure_case, plane_check_case or plane_solve_case. That filter has to run first, because
// the last branch of these case functions is taken without a test. The solve reads a branch code
// from the set, whose bits must mean what the check's bits mean. It works on w and moves the
// geometry at the very end.
int angular(const placement_set& set, int i) { return d_type_is_angular(set.constraint_kind(i)); }

int coincident_or_concentric(int kind) { return kind == ZEM3_COINCIDENT || kind == ZEM3_CONCENTRIC; }

unit_vector3 unit(const vector3& v)
{
    unit_vector3 u;
    u.set_normalised(v);
    return u;
}

// Rounding can leave a cosine just outside [-1, 1], where acos gives NaN; the clamp turns
// 1.0000001 into an angle of 0.
double angle_of_cosine(double c) { return std::acos(std::clamp(c, -1.0, 1.0)); }

double signed_by_side(double value, int side) { return side >= 2 ? -value : value; }

// The pattern of the sorted entries: A angular, P point class, L line class, X
// a non-angular plane-class entry, ? anything else.
struct plane_case {
    // Borrowed, not owned: the accessors below read entries through it by sorted index, so the set
    // must outlive the case and keep its order meanwhile.
    placement_set* set = nullptr;
    plane3 w;
    // The extra zeroed element keeps the string terminated even with max_entries letters, which
    // strspn in outside_table relies on.
    char letters[placement_set::max_entries + 1] = {};
    int count = 0;

    // Length and letters must both agree, so "AP" does not match a set sorted to "APP".
    bool is(const char* p) const
    {
        return std::strlen(p) == static_cast<size_t>(count) && std::strncmp(letters, p, count) == 0;
    }
    bool starts(const char* p) const { return std::strncmp(letters, p, std::strlen(p)) == 0; }
    unit_vector3 r(int i) const { return set->plane_of(i).direction; }
    vector3 a(int i) const { return set->point_of(i); }
    line3 l(int i) const { return set->line_of(i); }
    plane3 x(int i) const { return set->plane_of(i); }
    double v(int i) const { return set->value(i); }
    int s(int i) const { return set->side(i); }
    int t(int i) const { return set->constraint_kind(i); }
    int code() const { return set->branch_code(); }
};

plane_case make_case(placement_set& set)
{
    order_plane_entries(set);
    plane_case c;
    c.set = &set;
    c.count = std::max(set.count, 0);
    for (int i = 0; i < c.count; ++i) {
        const int k = set.other_kind(i);
        // Class 3 holds angular entries as well as circles and planes, so the constraint kind
        // decides between A and X.
        if (k == 3)
            c.letters[i] = angular(set, i) ? 'A' : 'X';
        else if (k == 1)
            c.letters[i] = 'L';
        else if (k == 0)
            c.letters[i] = 'P';
        else
            c.letters[i] = '?';
    }
    if (set.geometry)
        c.w.set_from_g_node(*set.geometry);
    return c;
}

// One answer of the three operations for the combinations outside the table.
struct plane_answer {
    double measure;
    int check;
    int solve;
};

// Whether the sorted entries form a case of the table; when not, the answers.
bool outside_table(const plane_case& c, plane_answer& out)
{
    // False means that the pattern has a closed form, and out is left alone. Otherwise out gets
    // the results in the order measure, check, solve: two angles and two points (AAPP) give -3.0,
    // -1 and 5.
    if (c.letters[0] == 'A') {
        if (c.count == 1)
            return false;
        switch (c.letters[1]) {
        case 'A':
            if (c.count == 2)
                return false;
            // Two angles already settle the normal up to a mirror choice, so a third angular entry
            // is turned down whatever its value.
            if (c.letters[2] == 'A') {
                out = {-3.0, -2, 5};
                return true;
            }
            if (c.letters[2] != 'P' && c.letters[2] != 'L') {
                out = {-3.0, -1, 6};
                return true;
            }
            if (c.letters[2] == 'P') {
                if (c.count == 3)
                    return false;
                out = {-3.0, -1, 5};
                return true;
            }
            if (c.count == 3)
                return false;
            if (c.letters[3] != 'L') {
                out = {-3.0, -1, 5};
                return true;
            }
            if (!coincident_or_concentric(c.t(2)) || !coincident_or_concentric(c.t(3))) {
                out = {-3.0, -2, 5};
                return true;
            }
            return false;
        case 'P':
            if (c.count == 2 || (c.count == 3 && c.letters[2] == 'P'))
                return false;
            out = {-3.0, -1, c.count > 3 ? 5 : 6};
            return true;
        case 'L':
            if (c.count == 2 || (c.count == 3 && (c.letters[2] == 'P' || c.letters[2] == 'L')))
                return false;
            out = {-3.0, -1, c.count > 3 ? 5 : 6};
            return true;
        case 'X':
            return false;  // A X with more entries answers as A X
        default:
            out = {0.0, -1, 6};
            return true;
        }
    }
    if (c.letters[0] == 'P') {
        // strspn counts the leading P letters, so equality with count means that all entries are
        // points; up to three of them have a closed form.
        if (c.count <= 3 && std::strspn(c.letters, "P") == static_cast<size_t>(c.count))
            return false;
        out = c.count > 3 ? plane_answer{-3.0, -2, 5} : plane_answer{-2.0, -1, 6};
        return true;
    }
    // Angular entries sort to the front, so a leading L or X means that nothing fixes the normal
    // by an angle.
    if (c.letters[0] == 'L' || c.letters[0] == 'X')
        out = {-3.0, -2, 5};
    else
        out = {-2.0, -1, 6};
    return true;
}

int plane_freedoms(const plane_case& c)
{
    if (c.letters[0] == 'A') {
        // A normal already in the class of the first angular direction costs one more freedom: a
        // single angle leaves 2 freedoms, or 1 in that case. The clamp matters for AALL, where 3 -
        // 4 would be negative.
        const int b = unit_vector3::same_class(c.w.direction, c.r(0)) ? 1 : 0;
        return std::max(0, 3 - c.count - b);
    }
    return 3 - c.count;
}

double plane_measure_case(const plane_case& c)
{
    const unit_vector3& n = c.w.direction;
    const double lin = res_linear3();
    if (c.letters[0] == 'A') {
        if (c.is("A") || c.is("AP") || c.is("AL"))
            return 2.0;
        if (c.starts("AA"))
            return line_measure_aa(n, c.r(0), c.r(1));
        if (c.is("APP")) {
            if ((c.a(1) - c.a(2)).length() < lin)
                return 0.0;
            // The triple product falls to 0 when the join of the points runs along r(0), because
            // the two directions then no longer fix the normal independently.
            return std::fabs(dot3(n, cross3(c.r(0), unit(c.a(1) - c.a(2)))));
        }
        if (c.is("ALP"))
            return plane_line_point_measure(c.w, c.l(1), c.a(2));
        if (c.is("ALL"))
            return plane_two_lines_measure(c.w, c.l(1), c.l(2), c.t(1), c.t(2));
        // A X
        return unit_vector3::same_class(c.r(0), c.x(1).direction) ? 2.0 : -3.0;
    }
    if (c.is("P"))
        return 2.0;
    if (c.is("PP")) {
        if ((c.a(0) - c.a(1)).length() < lin)
            return 0.0;
        // The sine between the join and the normal: 1 for a join lying in the plane, 0 for a join
        // along the normal.
        return cross3(unit(c.a(0) - c.a(1)), n).length();
    }
    const vector3 a0 = c.a(0), a1 = c.a(1), a2 = c.a(2);
    if ((a0 - a1).length() < lin || (a1 - a2).length() < lin || (a0 - a2).length() < lin)
        return 0.0;
    // Dividing by both edge lengths makes the value independent of scale. For (0,0,0), (1,0,0),
    // (0,1,0) and a z normal it is 1 / (1 * sqrt 2), about 0.71; the distance tests above keep the
    // divisor from being 0.
    return std::fabs(dot3(n, cross3(a0 - a1, a1 - a2))) / ((a0 - a1).length() * (a1 - a2).length());
}

int plane_check_case(const plane_case& c)
{
    const unit_vector3& n = c.w.direction;
    if (c.letters[0] == 'A') {
        if (c.is("AALL")) {
            const int side = plane_two_lines_side(c.w, c.l(2), c.l(3), c.t(2), c.t(3));
            const int two = line_check_aa(n, c.r(0), c.r(1));
            // Two choices share one code here: the solve takes bit 0 for the two angles and bit 1
            // for the tilt against the lines, so the packing has to agree with that.
            return pack_branch_codes(&side, &two, 1);
        }
        if (c.starts("AA"))
            return line_check_aa(n, c.r(0), c.r(1));
        // The join runs from point 1 to point 2, as in the solve; the opposite sense could select
        // the other mirror solution.
        if (c.is("APP"))
            return line_check_aa(n, c.r(0), unit(c.a(2) - c.a(1)));
        if (c.is("ALP"))
            return plane_line_point_side(c.w, c.l(1), c.a(2));
        if (c.is("ALL"))
            return plane_two_lines_side(c.w, c.l(1), c.l(2), c.t(1), c.t(2));
        return 0;
    }
    if (c.is("PPP"))
        return line_check_aa(n, unit(c.a(1) - c.a(0)), unit(c.a(2) - c.a(0)));
    return 0;
}

// A negative code carries no branch and reads as bit 0; code 2 gives 0 for i = 0 and 1 for i = 1.
int bit_of_code(int code, int i) { return code >= 0 ? (code >> i) & 1 : 0; }

int plane_solve_case(plane_case& c)
{
    plane3& w = c.w;
    // n refers to the normal inside w, so each turn of n is seen at once by the offset steps. The
    // normal therefore has to be final before an offset is taken.
    unit_vector3& n = w.direction;
    const int code = c.code();
    if (c.letters[0] == 'A') {
        const unit_vector3 r0 = c.r(0);
        const double theta = c.v(0);
        if (c.starts("AA")) {
            const int split = c.is("AALL") ? bit_of_code(code, 0) : code;
            const int turned = line_solve_aa(n, r0, c.r(1), theta, c.v(1), split);
            // A failed turn leaves before the offset is touched, and two angles alone have no
            // offset to set.
            if (turned != 0 || c.is("AA"))
                return turned;
            if (c.is("AAP")) {
                place_plane_at_point_distance(w, c.a(2), c.v(2), c.s(2));
                return 0;
            }
            if (c.is("AAL"))
                return place_plane_at_line_distance(w, c.l(2), c.v(2), c.s(2));
            return place_plane_by_two_lines(w, c.l(2), c.l(3), c.v(2), c.v(3), c.t(2), c.t(3), c.s(2), c.s(3),
                                            bit_of_code(code, 1));
        }
        if (c.is("A"))
            return line_solve_a(n, r0, theta);
        if (c.is("AP")) {
            line_solve_a(n, r0, theta);
            return place_plane_at_point_distance(w, c.a(1), c.v(1), c.s(1));
        }
        if (c.is("APP")) {
            const vector3 a1 = c.a(1), a2 = c.a(2);
            double cosine = 0.0;
            // Two distances act as an angle between the normal and the join: points 10 apart at
            // distances 2 and 7 give 5 / 10 = 0.5, hence 60 degrees. Tilt 0 means that the points
            // coincide, which leaves the first angle alone to place the normal.
            const int tilt = tilt_cosine_for_distances(cosine, a1, a2, signed_by_side(c.v(1), c.s(1)),
                                                       signed_by_side(c.v(2), c.s(2)));
            if (tilt == -1)
                return 3;
            if (tilt == 1) {
                const int turned = line_solve_aa(n, r0, unit(a2 - a1), theta, angle_of_cosine(cosine), code);
                if (turned != 0)
                    return turned;
            } else {
                line_solve_a(n, r0, theta);
            }
            return place_plane_at_point_distance(w, a1, c.v(1), c.s(1));
        }
        if (c.is("AL")) {
            // The angle must let the normal stay perpendicular to the line.
            const double ang = res_angular3();
            const double sine = std::fabs(std::sin(theta));
            const double cosine = std::fabs(std::cos(theta));
            const unit_vector3 d1 = c.l(1).direction;
            // Two settings pass: a right angle to a direction parallel to the line, or an angle of
            // 0 or 180 degrees to a direction perpendicular to it. At 45 degrees the answer is 4
            // and w is unchanged.
            if (!((sine >= ang && cosine < ang && r0.is_parallel(d1)) || (sine < ang && r0.is_perpendicular(d1))))
                return 4;
            line_solve_a(n, r0, theta);
            return place_plane_at_line_distance(w, c.l(1), c.v(1), c.s(1));
        }
        line_solve_a(n, r0, theta);
        if (c.is("ALP"))
            return place_plane_by_line_and_point(w, c.l(1), c.a(2), c.v(1), c.v(2), c.s(1), c.s(2), code);
        if (c.is("ALL"))
            return place_plane_by_two_lines(w, c.l(1), c.l(2), c.v(1), c.v(2), c.t(1), c.t(2), c.s(1), c.s(2), code);
        return place_plane_at_plane_distance(w, c.x(1), c.v(1), c.s(1));
    }
    const vector3 a0 = c.a(0);
    // The signed distance is for the tilt alone. The offset calls below take the raw value and
    // side because they apply the sign themselves; passing d0 would negate twice.
    const double d0 = signed_by_side(c.v(0), c.s(0));
    if (c.is("P"))
        return place_plane_at_point_distance(w, a0, c.v(0), c.s(0));
    if (c.is("PP")) {
        const vector3 a1 = c.a(1);
        double cosine = 0.0;
        const int tilt = tilt_cosine_for_distances(cosine, a0, a1, d0, signed_by_side(c.v(1), c.s(1)));
        if (tilt == -1)
            return 3;
        if (tilt == 1)
            line_solve_a(n, unit(a1 - a0), angle_of_cosine(cosine));
        return place_plane_at_point_distance(w, a0, c.v(0), c.s(0));
    }
    const vector3 a1 = c.a(1), a2 = c.a(2);
    double c1 = 0.0, c2 = 0.0;
    // Both tilts are measured from a0, so each gives the angle between the normal and one join,
    // and an offset from a0 at the end meets all three distances.
    const int tilt1 = tilt_cosine_for_distances(c1, a0, a1, d0, signed_by_side(c.v(1), c.s(1)));
    const int tilt2 = tilt_cosine_for_distances(c2, a0, a2, d0, signed_by_side(c.v(2), c.s(2)));
    if (tilt1 == -1 || tilt2 == -1)
        return 3;
    if (tilt1 == 1 && tilt2 == 1) {
        const int turned = line_solve_aa(n, unit(a1 - a0), unit(a2 - a0), angle_of_cosine(c1), angle_of_cosine(c2), code);
        if (turned != 0)
            return turned;
    } else if (tilt1 == 1) {
        // The other point coincides with a0 at the same distance and adds nothing, so one join
        // turns the normal.
        line_solve_a(n, unit(a1 - a0), angle_of_cosine(c1));
    } else if (tilt2 == 1) {
        line_solve_a(n, unit(a2 - a0), angle_of_cosine(c2));
    }
    return place_plane_at_point_distance(w, a0, c.v(0), c.s(0));
}

}  // namespace

void sift_plane_entry(placement_set& set, int i)
{
    for (; i > 0; --i) {
        const int p = i - 1;
        const int c = compare_d_type_rank(angular(set, p), angular(set, i));
        if (c == 1)
            return;
        // Stopping on equal classes keeps the sort stable.
        if (c == 0 && kind_class_order(set.other_kind(p), set.other_kind(i)) != -1)
            return;
        set.swap_entries(p, i);
    }
}

void order_plane_entries(placement_set& set)
{
    for (int i = 0; i < set.count; ++i) {
        const int k = set.other_kind(i);
        // Plane, line and point kinds are not rewritten, so their constants have to equal 3, 1 and
        // 0 for the letters in make_case. The classes stay in the set after the call.
        if (angular(set, i) || k == ZEM3_CIRCLE)
            set.set_other_kind(i, 3);
        else if (k == ZEM3_CYLINDER)
            set.set_other_kind(i, 1);
        else if (k == ZEM3_SPHERE)
            set.set_other_kind(i, 0);
        sift_plane_entry(set, i);
    }
}

double plane_placement_measure(placement_set& set)
{
    if (set.count <= 0)
        return 2.0;
    if (!entry_values_finite(set))
        return -3.0;
    const plane_case c = make_case(set);
    plane_answer out{};
    return outside_table(c, out) ? out.measure : plane_measure_case(c);
}

int plane_placement_check(placement_set& set)
{
    if (set.count <= 0) {
        set.freedoms = 3;
        return 0;
    }
    if (!entry_values_finite(set))
        return -3;
    const plane_case c = make_case(set);
    // Set before the table test, so unsupported patterns report their freedoms too; the non-finite
    // return above leaves the old value.
    set.freedoms = plane_freedoms(c);
    plane_answer out{};
    return outside_table(c, out) ? out.check : plane_check_case(c);
}

int plane_placement_solve(placement_set& set)
{
    if (set.count <= 0)
        return 0;
    if (!set.geometry)
        return 6;
    if (!entry_values_finite(set))
        return 5;
    plane_case c = make_case(set);
    plane_answer out{};
    if (outside_table(c, out))
        return out.solve;
    // plane_solve_case overwrites c.w, and the final motion needs both the old and the new plane.
    const plane3 before = c.w;
    const int result = plane_solve_case(c);
    // Code 4 still moves the geometry: with two angles and a line that is not perpendicular to the
    // new normal, the turn is kept and the offset is not applied.
    if (result != 0 && result != 4)
        return result;
    // A non-finite plane would spoil the motion, so the geometry is left where it was.
    if (!line_finite(line3(c.w.point, c.w.direction)) || !line_finite(line3(before.point, before.direction)))
        return 1;
    move_onto_solved_axis(set, before.point, before.direction, c.w.point, c.w.direction);
    return result;
}
