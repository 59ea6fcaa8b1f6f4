/*
 * Answers geometric questions about one record by fetching its raw value from the host callbacks
 * or the internal object, then carrying it through the transform and scale of the current level.
 * The level comes from the shared context, so the same call gives different answers as that
 * context changes. Motions go the other way: steps, perturbations and explicit transforms are
 * composed into the level's transform, and report_motion() hands the result to the host. Owed
 * cluster motions must be settled before a transform is read, copied or reset. The comparisons at
 * the end build on position() and direction() and use the angular and linear resolutions as
 * tolerances.
 */
#include "model/geometry_cache3.h"

#include "interface/frustum3.h"
#include "interface/zem3_codes.h"
#include "placement/carriers3.h"
#include "placement/derived_geometry3.h"
#include "placement/kit_tolerances3.h"

#include <cmath>

namespace {

// Asked afresh on every call rather than stored in the record, so a change of level in the context
// takes effect at once for all records.
int current_level()
{
    return current_context3().set_level;
}

}  // namespace

geometry_cache3::geometry_cache3(void* geometry, int internal) : is_internal_(internal), geometry_(geometry)
{
    if (geometry_)
        identify();
}

geometry_cache3::geometry_cache3(const geometry_cache3& other)
{
    *this = other;
}

geometry_cache3& geometry_cache3::operator=(const geometry_cache3& other)
{
    if (this == &other)
        return *this;
    // The source settles before its transforms are read, so the copied values already include what
    // it owed. This record then leaves its own cluster before its fields are overwritten.
    // motion_slot_ is deliberately absent from the copied fields, because membership does not pass
    // to the copy.
    other.settle_motion();
    cluster_motions3::forget(*this);
    scale[0] = other.scale[0];
    scale[1] = other.scale[1];
    set_transforms[0] = other.set_transforms[0];
    set_transforms[1] = other.set_transforms[1];
    kind_ = other.kind_;
    is_internal_ = other.is_internal_;
    geometry_ = other.geometry_;
    for (int i = 0; i < 5; ++i)
        labels_[i] = other.labels_[i];
    return *this;
}

geometry_cache3::~geometry_cache3()
{
    cluster_motions3::forget(*this);
}

// Assigning a default record also resets transforms, scales and labels and leaves any cluster. The
// result is internal but has no object yet, so its kind stays 8 until set_internal_data().
void geometry_cache3::init_internal()
{
    *this = geometry_cache3();
    is_internal_ = 1;
}

void geometry_cache3::copy(const geometry_cache3& other)
{
    *this = other;
}

// A null object leaves the record as it was. Otherwise the kind is read again, while transforms,
// scales and labels keep their values.
void geometry_cache3::set_internal_data(derived_geometry* object)
{
    if (!object)
        return;
    is_internal_ = 1;
    geometry_ = object;
    identify();
}

void geometry_cache3::identify()
{
    if (is_internal_) {
        kind_ = geometry_ ? internal_object()->kind() : no_geometry_kind3;
        return;
    }
    // An answer outside the geometry kinds reads as no geometry, so that no
    // table is indexed with it.
    const int k = frustum3::g_identify(geometry_);
    // An answer of 7 from the host also becomes 8, so variable_kind3 can only come from an
    // internal object or set_kind().
    kind_ = k >= ZEM3_POINT && k <= ZEM3_SET ? k : no_geometry_kind3;
}

void geometry_cache3::rebuild_internal()
{
    if (is_internal_ && geometry_)
        internal_object()->build();
}

rigid_transform3* geometry_cache3::current_transform()
{
    settle_motion();
    const int level = current_level();
    // Levels count from 1 and the array from 0, so level 2 reads set_transforms[1]. Any other
    // level gives null, which callers take to mean that no motion applies.
    return level == 1 || level == 2 ? &set_transforms[level - 1] : nullptr;
}

const rigid_transform3* geometry_cache3::current_transform() const
{
    settle_motion();
    const int level = current_level();
    return level == 1 || level == 2 ? &set_transforms[level - 1] : nullptr;
}

double geometry_cache3::current_scale() const
{
    const int level = current_level();
    return level == 1 || level == 2 ? scale[level - 1] : 0.0;
}

// At level 0 the answer is 0 although no scale applies, so a 0 here does not by itself mean that
// the radius was changed.
int geometry_cache3::scale_is_one() const
{
    const int level = current_level();
    if (level != 1 && level != 2)
        return 0;
    return std::fabs(scale[level - 1] - 1.0) < res_angular3() ? 1 : 0;
}

void geometry_cache3::reset_transform()
{
    const int level = current_level();
    if (level != 1 && level != 2)
        return;
    // Settling comes first, since a motion still owed would otherwise be applied on top of the
    // fresh identity later.
    settle_motion();
    set_transforms[level - 1].set_identity();
    scale[level - 1] = 1.0;
}

void geometry_cache3::reset_all_transforms()
{
    settle_motion();
    for (int i = 0; i < 2; ++i) {
        set_transforms[i].set_identity();
        scale[i] = 1.0;
    }
}

// The call to current_transform() settles owed motion before the overwrite, so nothing owed is
// added to m afterwards.
void geometry_cache3::set_transform(const rigid_transform3& m)
{
    if (rigid_transform3* t = current_transform())
        *t = m;
}

void geometry_cache3::transform(const rigid_transform3& m)
{
    if (rigid_transform3* t = current_transform())
        m.compose_onto(*t);
}

int geometry_cache3::axis_class() const
{
    switch (kind_) {
    case ZEM3_CIRCLE:
    case ZEM3_CYLINDER:
        return 1;
    case ZEM3_SPHERE:
        return 0;
    // Lines, planes and the remaining kinds stand for themselves, so a result may be compared with
    // ZEM3_PLANE as well as with 0 and 1.
    default:
        return kind_;
    }
}

int geometry_cache3::dof_of_kind() const
{
    // Indexed by kind, with variable_kind3 as the last entry. The range test below keeps kind 8
    // out of the table and gives it 0.
    static const int dofs[] = {3, 4, 5, 3, 4, 3, 6, 1};
    return kind_ >= 0 && kind_ <= variable_kind3 ? dofs[kind_] : 0;
}

void geometry_cache3::clear_labels_but_fourth()
{
    for (int i = 0; i < 5; ++i)
        if (i != 3)
            labels_[i] = 0;
}

// An internal record ignores the query and takes the point of its object's result. Without an
// object or a result, the default vector3 goes through the transform instead.
vector3 geometry_cache3::read_point(void (*query)(double*, void*)) const
{
    vector3 p;
    if (is_internal_) {
        if (const line3* r = geometry_ ? internal_object()->result() : nullptr)
            p = r->point;
    } else {
        double out[3];
        query(out, geometry_);
        p.set(out[0], out[1], out[2]);
    }
    if (const rigid_transform3* t = current_transform())
        t->apply_to_point(p);
    return p;
}

unit_vector3 geometry_cache3::read_direction(void (*query)(double*, void*)) const
{
    // This direction stands in when an internal record has no result yet, so the normalisation
    // below has a usable vector.
    vector3 d(0.0, 0.0, 1.0);
    if (is_internal_) {
        if (const line3* r = geometry_ ? internal_object()->result() : nullptr)
            d = r->direction;
    } else {
        double out[3];
        query(out, geometry_);
        d.set(out[0], out[1], out[2]);
    }
    if (const rigid_transform3* t = current_transform())
        t->apply_to_direction(d);
    unit_vector3 u;
    // The transformed vector is normalised again and tagged with the rigid class number, so code
    // further on can tell which class the direction belongs to.
    u.set_normalised_with_flag(d, class_number());
    return u;
}

vector3 geometry_cache3::position() const
{
    switch (kind_) {
    case ZEM3_POINT:
        return read_point(frustum3::point_point);
    case ZEM3_LINE:
        return read_point(frustum3::line_point);
    case ZEM3_CIRCLE:
        return read_point(frustum3::circle_center);
    case ZEM3_PLANE:
        return read_point(frustum3::plane_point);
    case ZEM3_CYLINDER:
        return read_point(frustum3::cylinder_center);
    case ZEM3_SPHERE:
        return read_point(frustum3::sphere_center);
    // Kinds without a position, such as sets, give a default vector3 rather than an error, so
    // callers must check the kind if that matters.
    default:
        return vector3();
    }
}

unit_vector3 geometry_cache3::direction() const
{
    switch (kind_) {
    case ZEM3_LINE:
        return read_direction(frustum3::line_direction);
    case ZEM3_CIRCLE:
        return read_direction(frustum3::circle_axis);
    case ZEM3_PLANE:
        return read_direction(frustum3::plane_normal);
    case ZEM3_CYLINDER:
        return read_direction(frustum3::cylinder_axis);
    default:
        return unit_vector3(0.0, 0.0, 1.0);
    }
}

double geometry_cache3::radius() const
{
    // Internal records and kinds without a radius start from 1.0. At levels 1 and 2 their radius
    // is therefore just the scale.
    double r = 1.0;
    if (!is_internal_) {
        if (kind_ == ZEM3_CIRCLE)
            r = frustum3::circle_radius(geometry_);
        else if (kind_ == ZEM3_CYLINDER)
            r = frustum3::cylinder_radius(geometry_);
        else if (kind_ == ZEM3_SPHERE)
            r = frustum3::sphere_radius(geometry_);
    }
    const int level = current_level();
    if (level == 1 || level == 2)
        r *= scale[level - 1];
    return r;
}

void geometry_cache3::set_radius_scale(double r)
{
    const int level = current_level();
    // Written as !(r > 0.0) so that a NaN is refused along with zero and negative radii.
    if ((level != 1 && level != 2) || !(r > 0.0))
        return;
    const double now = radius();
    // The scale is corrected by a ratio, not replaced. With a host radius of 2 and scale 2,
    // radius() is 4; asking for 6 multiplies the scale by 1.5 to 3, and 2 times 3 gives 6.
    if (now > 0.0)
        scale[level - 1] *= r / now;
}

// Sends the current level's motion to the host, leaving out an identity transform or a unit scale.
// The level's transform and scale are not cleared here.
void geometry_cache3::report_motion() const
{
    if (is_internal_)
        return;
    const rigid_transform3* t = current_transform();
    if (!t)
        return;
    if (!t->is_identity()) {
        double m[16];
        t->get_matrix(m);
        frustum3::transform(m, geometry_);
    }
    // The host receives the absolute radius, already multiplied by the scale, not the scale
    // factor.
    if (!scale_is_one() && (kind_ == ZEM3_CIRCLE || kind_ == ZEM3_CYLINDER || kind_ == ZEM3_SPHERE))
        frustum3::set_radius(radius(), geometry_);
}

void geometry_cache3::report_g_status(int old_status, int new_status) const
{
    if (!is_internal_ && old_status != new_status)
        frustum3::g_status(old_status, new_status, geometry_);
}

void geometry_cache3::report_underdefined_status(int old_value, int new_value) const
{
    if (!is_internal_ && old_value != new_value)
        frustum3::new_underdefined_status(old_value, new_value, geometry_);
}

int geometry_cache3::set_dof_is_all(const geometry_cache3* record)
{
    if (!record || !record->geometry_ || record->is_internal_)
        return 0;
    return frustum3::dof_of_set(record->geometry_) == ZEM3_DOF_ALL ? 1 : 0;
}

void geometry_cache3::apply_scaled_step(double* t, const double step[6])
{
    // Directed geometry carries its direction as the free vector t d: the step
    // moves that vector, the motion turns d onto the new direction, and t
    // becomes the new length.
    rigid_transform3* current = current_transform();
    // At level 0 there is nothing to move, so t is left unchanged too.
    if (!current)
        return;
    const vector3 first(step[0], step[1], step[2]);
    switch (kind_) {
    case ZEM3_POINT:
    case ZEM3_SPHERE: {
        rigid_transform3 move;
        move.set_translation(first);
        transform(move);
        return;
    }
    case ZEM3_LINE:
    case ZEM3_CYLINDER: {
        const vector3 p = position();
        const unit_vector3 d = direction();
        // With t = 1, d = (0,0,1) and a first part of (1,0,0), w is (1,0,1): the direction turns
        // by 45 degrees and t becomes about 1.414.
        const vector3 w = *t * d + first;
        unit_vector3 turned;
        turned.set_normalised(w);
        rigid_transform3 move;
        move.rotate_direction_onto(p, d, turned, nullptr);
        move.translate(vector3(step[3], step[4], step[5]));
        transform(move);
        *t = w.length();
        return;
    }
    case ZEM3_PLANE: {
        const unit_vector3 d = direction();
        const vector3 w = *t * d + first;
        unit_vector3 turned;
        turned.set_normalised(w);
        rigid_transform3 move;
        move.rotate_direction_onto(vector3(), d, turned, nullptr);
        // Only one translation component is used for a plane, along d as it was before the turn.
        move.translate(step[3] * d);
        transform(move);
        *t = w.length();
        return;
    }
    default:
        return;
    }
}

void geometry_cache3::perturb(double t, int with_radius, int translate_only)
{
    // A motion of a few resolutions, different for each t, that moves the
    // geometry off a degenerate start in a repeatable way.
    const double sigma = std::sqrt(res_angular3());
    // The floor takes over when the angular resolution is below about 1.1e-9. At 1e-8, sigma is
    // 1e-4 and delta 3e-4; at 1e-10, three sigma would be 3e-5 and delta is raised to 1e-4.
    double delta = 3.0 * sigma;
    if (delta < 0.0001)
        delta = 0.0001;
    const double f = res_linear3() / sigma;
    const double g = t + 1.0;
    const double theta = 0.54321 * delta * g;
    // The components vary differently with t. For t = 0, g is 1 and v is about f times (1.235,
    // 0.938, 0.647); for t = 1, the second is 0 and the third is negative.
    const vector3 v(1.23456789 * f * g, 1.87654321 * f * (1.0 - 0.5 * g), 1.29384756 * f * (1.5 - g));
    const double dr = 1.92837465 * f * g;
    static const unit_vector3 axis = [] {
        unit_vector3 a;
        a.set_normalised(vector3(1.987654321, 1.546789324456, 1.87644567654));
        return a;
    }();
    rigid_transform3 m;
    if (translate_only) {
        m.set_translation(v);
    } else {
        m.set_rotation(axis, std::sin(theta), std::cos(theta));
        m.translate(v);
    }
    transform(m);
    if (with_radius && (kind_ == ZEM3_CIRCLE || kind_ == ZEM3_CYLINDER))
        set_radius_scale(radius() + dr);
}

// The cross product's length is the sine of the angle, so opposed directions count as parallel
// too.
int geometry_cache3::directions_parallel(const geometry_cache3& other) const
{
    return cross3(direction(), other.direction()).length() < res_angular3() ? 1 : 0;
}

int geometry_cache3::directions_perpendicular(const geometry_cache3& other) const
{
    return std::fabs(dot3(direction(), other.direction())) < res_angular3() ? 1 : 0;
}

// Tests the triple product, which also vanishes when a and b are parallel to each other, whatever
// this direction is.
int geometry_cache3::directions_coplanar(const geometry_cache3& a, const geometry_cache3& b) const
{
    return std::fabs(dot3(cross3(a.direction(), b.direction()), direction())) < res_angular3() ? 1 : 0;
}

int geometry_cache3::points_collinear(const geometry_cache3& a, const geometry_cache3& b) const
{
    const vector3 p = position(), pa = a.position(), pb = b.position();
    const double lin = res_linear3();
    // Coincident points count as collinear, and leaving here keeps near-zero differences away from
    // the normalisation below.
    if (p.distance_to(pa) < lin || p.distance_to(pb) < lin)
        return 1;
    unit_vector3 ua, ub;
    ua.set_normalised(p - pa);
    ub.set_normalised(p - pb);
    return cross3(ua, ub).length() < res_angular3() ? 1 : 0;
}

int geometry_cache3::lines_meet(const geometry_cache3& other) const
{
    if (axis_class() != 1 || other.axis_class() != 1)
        return 0;
    const line3 a(position(), direction()), b(other.position(), other.direction());
    return a.distance_to_line(b) < res_linear3() ? 1 : 0;
}

int geometry_cache3::is_perpendicular_to_axis(const geometry_cache3& a, const geometry_cache3& axis)
{
    const unit_vector3 da = a.direction(), dx = axis.direction();
    if (a.axis_class() == 1)
        return std::fabs(dot3(da, dx)) < res_angular3() ? 1 : 0;
    // A plane is perpendicular to the axis when its normal runs along it, hence the cross product
    // here instead of the dot product above.
    if (a.kind() == ZEM3_PLANE)
        return cross3(da, dx).length() < res_angular3() ? 1 : 0;
    return 1;
}

int geometry_cache3::axial_order(const geometry_cache3& a, const geometry_cache3& b) const
{
    // The offset of a from b, less what their free directions allow, must lie
    // along this axis; its sign along the axis orders them.
    if (!is_perpendicular_to_axis(a, *this) || !is_perpendicular_to_axis(b, *this))
        return 0;
    const double ang = res_angular3(), lin = res_linear3();
    const unit_vector3 d = direction();
    // Each branch below removes the part of this offset that sliding along a line or within a
    // plane could absorb. Two points keep it whole.
    vector3 v = a.position() - b.position();
    const int ca = a.axis_class(), cb = b.axis_class();
    if (ca == 0) {
        if (cb == 1) {
            const unit_vector3 db = b.direction();
            v = v - dot3(v, db) * db;
        } else if (cb == ZEM3_PLANE) {
            const unit_vector3 nb = b.direction();
            v = dot3(v, nb) * nb;
        }
    } else if (ca == 1) {
        const unit_vector3 e = a.direction();
        if (cb == 0) {
            v = v - dot3(v, e) * e;
        } else if (cb == 1) {
            const vector3 c = cross3(e, b.direction());
            const double cc = c.length();
            // For skew lines only the part along the common perpendicular counts: directions
            // (1,0,0) and (0,1,0) reduce v = (3,4,5) to (0,0,5). Nearly parallel lines have no
            // stable common perpendicular, so v just loses its part along e.
            if (cc > ang)
                v = (dot3(c, v) / (cc * cc)) * c;
            else
                v = v - dot3(v, e) * e;
        } else if (cb == ZEM3_PLANE) {
            const unit_vector3 nb = b.direction();
            // A line that is not parallel to the plane crosses it, so no fixed separation exists
            // to order them by.
            if (std::fabs(dot3(nb, e)) > ang)
                return 0;
            v = dot3(nb, v) * nb;
        }
    } else if (ca == ZEM3_PLANE) {
        const unit_vector3 n = a.direction();
        v = dot3(v, n) * n;
        if (cb == 1 && std::fabs(dot3(n, b.direction())) > ang)
            return 0;
        if (cb == ZEM3_PLANE && cross3(n, b.direction()).length() > ang)
            return 0;
    }
    if (cross3(v, d).length() > lin)
        return 0;
    const double l = dot3(v, d);
    if (std::fabs(l) < lin)
        return 2;
    // A positive l means a lies farther along d than b. With d = (0,0,1), a at height 5 and b at
    // height 2, l is 3 and the answer is -1.
    return l > 0.0 ? -1 : 1;
}

int sign_with_deadband(double x)
{
    const double band = 0.1 * res_linear3();
    return x > band ? 1 : x < -band ? -1 : 0;
}
