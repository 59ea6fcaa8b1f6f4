#pragma once
// The object that stands for a dimension record at a constraint: the value
// and its sign rules, and the help locations at which the dimension is
// measured on curve-like or point-like ends. Help data is looked up by the
// application geometry of an end, not by node.

#include "model/record_pool.h"
#include "model/vector2.h"

#include <memory>

class g_node;
class help_location;
class internal_dimension;
class node_geometry;

class dimension_end {
public:
    // From the graph's record storage (model/record_pool.h).
    static void* operator new(std::size_t size) { return graph_records::allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { graph_records::release(p, size); }
    // Sign flag bits.
    static constexpr int reversed_sign = 1;
    static constexpr int first_side_flipped = 2;
    static constexpr int second_side_flipped = 4;

    dimension_end(void* application_dimension_, internal_dimension* value_holder_, int d_type_)
        : application_dimension(application_dimension_), d_type(d_type_), value_holder(value_holder_)
    {
    }
    virtual ~dimension_end() = default;
    dimension_end(const dimension_end&) = delete;
    dimension_end& operator=(const dimension_end&) = delete;

    virtual void clear_cache();
    virtual void push_help_locations() {}
    virtual void swap_help_locations() {}
    virtual void save_help_locations() {}
    virtual int has_help_location_on(node_geometry*) { return 0; }
    virtual void help_point_on(vector2& out, node_geometry* g);
    virtual int help_parameter_on(node_geometry*, double*) { return 0; }
    virtual void copy_help_location(node_geometry*, help_location*) {}
    virtual void set_help_point(node_geometry*, const vector2&) {}
    virtual void set_help_parameter(node_geometry*, double) {}
    virtual help_location* help_location_of(node_geometry*) { return nullptr; }
    virtual int help_location_count() { return 0; }
    virtual void fetch_help_locations() {}
    // Whether other describes the same dimension: type, value, direction and
    // (with help locations) the saved help places.
    virtual int matches(dimension_end& other);

    // An angle keeps its sign; the valued types read as magnitudes, except a
    // value holder's value; logical types read 0 without asking.
    double value();
    // ZEM_d_status(previous, next) when there is an application record and they differ.
    void report_status(int previous, int next);
    // ZEM_dir_type of the dimension, with its unit direction or its line.
    int directed_distance(vector2* direction, g_node** line);
    // 1 with out := the help point when the end has one on g, else 0.
    int help_point(node_geometry* g, vector2& out);
    // The help parameter on g; 0 when the end has none there.
    double help_parameter_of(node_geometry* g);
    void ensure_value_holder();
    void set_holder_value(double v);
    void drop_value_holder();
    void drop_value_holder_if_application();
    void ellipse_center_of(node_geometry* g, vector2& out);

    void* application_dimension;
    int d_type;
    int sense = 0;
    int sign_flags = 0;
    double offset = 0.0;
    // Engine-held value, deleted by its owner's explicit calls.
    internal_dimension* value_holder;
};

// Help locations on the ends: one (geometry 1) or, in dimension_end2, two.
// An operation on a geometry is done for the help location whose geometry
// matches it (the second tried first); otherwise the base class answers.
class dimension_end1 : public dimension_end {
public:
    dimension_end1(void* application_dimension_, internal_dimension* value_holder_, int d_type_,
                   node_geometry* geometry);
    ~dimension_end1() override;

    void clear_cache() override;
    void swap_help_locations() override;
    void save_help_locations() override;
    int has_help_location_on(node_geometry* g) override { return slot(g) >= 0; }
    void help_point_on(vector2& out, node_geometry* g) override;
    int help_parameter_on(node_geometry* g, double* out) override;
    void copy_help_location(node_geometry* g, help_location* other) override;
    void set_help_point(node_geometry* g, const vector2& p) override;
    void set_help_parameter(node_geometry* g, double t) override;
    help_location* help_location_of(node_geometry* g) override;
    int help_location_count() override { return count_; }
    void fetch_help_locations() override;
    void push_help_locations() override;
    int matches(dimension_end& other) override;

    // Index 0 is the first end's location, 1 the second's.
    std::unique_ptr<help_location> help_locations[2];
    int engine_set[2] = {0, 0};
    int saved_engine_set[2] = {0, 0};
    node_geometry* geometries[2] = {nullptr, nullptr};

protected:
    // The location on g's application geometry, -1 when none.
    int slot(node_geometry* g) const;
    void add_location(node_geometry* g);
    int count_ = 0;
};

class dimension_end2 : public dimension_end1 {
public:
    dimension_end2(void* application_dimension_, internal_dimension* value_holder_, int d_type_,
                   node_geometry* geometry1, node_geometry* geometry2);
    ~dimension_end2() override;
};
