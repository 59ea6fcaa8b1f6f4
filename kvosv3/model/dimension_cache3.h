#pragma once
// The engine's record of one dimension: an application dimension (the opaque
// pointer the host added) or an internal dimension the engine made itself.
// The type is read once per reset, with a configuration code that says on
// which side of each other the two geometries lie; the value, alignment, half
// space, help points and angle axis are asked anew on every call.

class geometry_cache3;
class internal_dimension3;
struct vector3;

// Engine-internal d_types beyond the ZEM3_d_type values.
constexpr int tangent_pair_type3 = 9;
constexpr int concentric_pair_type3 = 10;
// What an application answer outside 0-10 reads as: a constraint with no
// value, which removes no freedom and indexes no table.
constexpr int no_value_type3 = -1;

class dimension_cache3 {
public:
    dimension_cache3(void* application_dimension, internal_dimension3* internal);
    ~dimension_cache3();
    dimension_cache3(const dimension_cache3&) = delete;
    dimension_cache3& operator=(const dimension_cache3&) = delete;

    int dimension_type();
    void refresh(const geometry_cache3& a, const geometry_cache3& b);
    int is_angular() const;
    double value();
    void set_internal_value(double v);
    void* angle_axis();
    // 0 with the help point in out, 1 no help point, 2 not appropriate.
    int dimension_point(vector3& out, const geometry_cache3& g);
    int uses_help_point(const geometry_cache3& a, const geometry_cache3& b);
    int alignment();
    int half_space(const geometry_cache3& g);
    int plane_side_case(const geometry_cache3& a, const geometry_cache3& b);
    int measure_kind(const geometry_cache3& a, const geometry_cache3& b, int use_half_space, const vector3* help);
    int value_for_check(double& out, int same_sense, int case_index, const geometry_cache3& a,
                        const geometry_cache3& b);
    void report_d_status(int old_status, int new_status);

    // Freedoms removed between two geometries (placement/freedoms3.cpp).
    int freedoms_removed(const geometry_cache3& g1, const geometry_cache3& g2) const;
    // How two round geometries lie against each other (placement/residuals3.cpp).
    int round_pair_case(const geometry_cache3& g1, const geometry_cache3& g2);
    internal_dimension3* get_internal_dimension();
    void release_internal_dimension();

    void* application_dimension() const { return application_; }
    internal_dimension3* internal() const { return internal_; }
    int type() const { return type_; }
    int configuration_code() const { return configuration_code_; }

private:
    int plane_code(const geometry_cache3& a, const geometry_cache3& b, int use_half_space);

    void* application_;
    internal_dimension3* internal_;
    int type_ = no_value_type3;
    int configuration_code_ = 0;
};

// 1 for ZEM3_ANGLE, ZEM3_PARALLEL and ZEM3_PERPENDICULAR.
int d_type_is_angular(int d_type);
