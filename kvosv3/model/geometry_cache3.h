#pragma once
// The engine's record of one geometry: an application geometry (the opaque
// pointer the host added) or an internal geometry the placement code built.
// Nothing of the application's values is kept: every position, direction and
// radius is asked anew through the callbacks and then carried by the set
// transform and scale of the current set-transform level (0 none, 1 the
// evaluation's placement, 2 a second placement for checks and comparisons).
// Only the kind is read once, at construction and at every reset.

#include "model/cluster_motions3.h"
#include "placement/rigid_transform3.h"
#include "placement/vector3.h"

#include <cstdint>

class derived_geometry;
class planar_frame;
struct vector2d;

// Kinds beyond the ZEM3_g_type values 0 to 6.
constexpr int variable_kind3 = 7;
constexpr int no_geometry_kind3 = 8;

class geometry_cache3 {
public:
    // Both levels identity with scale 1, labels 0; with a pointer the kind is
    // read (from the internal object when internal is set), without one it is 8.
    geometry_cache3(void* geometry = nullptr, int internal = 0);
    // A copy owes nothing: the source settles first. A record moving with a
    // cluster leaves it when overwritten or destroyed.
    geometry_cache3(const geometry_cache3& other);
    geometry_cache3& operator=(const geometry_cache3& other);
    ~geometry_cache3();

    void init_internal();
    void copy(const geometry_cache3& other);
    void set_internal_data(derived_geometry* object);
    void identify();
    void rebuild_internal();

    // The current level's transform (null at level 0) and scale (0.0 at 0).
    rigid_transform3* current_transform();
    const rigid_transform3* current_transform() const;
    double current_scale() const;
    int scale_is_one() const;
    void reset_transform();
    void reset_all_transforms();
    void set_transform(const rigid_transform3& m);
    // The current level's transform := m after it (nothing at level 0).
    void transform(const rigid_transform3& m);

    // Kind with circle and cylinder as lines (1) and sphere as a point (0).
    int axis_class() const;
    int dof_of_kind() const;

    vector3 position() const;
    unit_vector3 direction() const;
    double radius() const;
    void set_radius_scale(double r);

    // Reports to the application (application records only).
    void report_motion() const;
    void report_g_status(int old_status, int new_status) const;
    void report_underdefined_status(int old_value, int new_value) const;
    // 1 when the application says the set's freedoms are all six.
    static int set_dof_is_all(const geometry_cache3* record);

    // Numeric support: one step of the solver, and a small deterministic
    // motion before a retry.
    void apply_scaled_step(double* t, const double step[6]);
    void perturb(double t, int with_radius, int translate_only);

    int directions_parallel(const geometry_cache3& other) const;
    int directions_perpendicular(const geometry_cache3& other) const;
    int directions_coplanar(const geometry_cache3& a, const geometry_cache3& b) const;
    int points_collinear(const geometry_cache3& a, const geometry_cache3& b) const;
    int lines_meet(const geometry_cache3& other) const;
    static int is_perpendicular_to_axis(const geometry_cache3& a, const geometry_cache3& axis);
    // Which of a and b comes first along this record's axis: -1, 1, 2 when
    // they meet, 0 when they cannot be compared.
    int axial_order(const geometry_cache3& a, const geometry_cache3& b) const;

    // Pair geometry (placement/pair_geometry3.cpp).
    int coincides_with(int by_class, const geometry_cache3& other, int other_by_class) const;
    double direction_dot(const geometry_cache3& other) const;
    double direction_cross_length(const geometry_cache3& other) const;
    int direction_opposed(const geometry_cache3& other) const;
    int other_on_negative_side(const geometry_cache3& other) const;
    int on_negative_side_of(const geometry_cache3& other) const;
    // The total order of records: 1 this first, -1 the other first, 0 equal.
    int order(const geometry_cache3& other) const;
    // The current value of a constraint of d_type between the two geometries.
    double measure(int d_type, const geometry_cache3& other) const;
    double separation_along(const geometry_cache3& other, const geometry_cache3& reference) const;
    vector3& separation_to(vector3& out, const geometry_cache3& other) const;
    vector2d& nearest_point_in_plane(vector2d& out, const vector2d& q, const planar_frame& frame) const;
    void closest_points_in_plane(vector2d& out_this, vector2d& out_other, const geometry_cache3& other,
                                 const unit_vector3& normal) const;

    int kind() const { return kind_; }
    void set_kind(int kind) { kind_ = kind; }
    int is_internal() const { return is_internal_; }
    void* geometry() const { return geometry_; }
    derived_geometry* internal_object() const
    {
        return is_internal_ ? static_cast<derived_geometry*>(geometry_) : nullptr;
    }
    // The second label is the rigid class number; every direction carries it.
    std::int32_t label(int i) const { return labels_[i]; }
    void set_label(int i, std::int32_t value) { labels_[i] = value; }
    std::int32_t class_number() const { return labels_[1]; }
    void clear_labels_but_fourth();

    double scale[2] = {1.0, 1.0};
    // Read them through current_transform(): a record moving with a cluster
    // may owe a motion (model/cluster_motions3.h).
    rigid_transform3 set_transforms[2];

    // Applies what the record owes to its cluster's motions.
    void settle_motion() const
    {
        if (motion_slot_)
            cluster_motions3::settle(*this);
    }

private:
    friend class cluster_motions3;
    vector3 read_point(void (*query)(double*, void*)) const;
    unit_vector3 read_direction(void (*query)(double*, void*)) const;

    int kind_ = no_geometry_kind3;
    int is_internal_ = 0;
    void* geometry_ = nullptr;
    std::int32_t labels_[5] = {0, 0, 0, 0, 0};
    // The record's slot among the cluster motions, 0 when it moves alone.
    mutable int motion_slot_ = 0;
};

// 1 beyond 0.1 res_l, -1 below -0.1 res_l, else 0.
int sign_with_deadband(double x);
