#pragma once
// A dimension record the engine makes itself (the candidates of
// autodimensioning, the trial of a dimension check, drags, autoconstrain, the
// ends of internal d_node kinds). A dimension end holding one reads its d_type,
// value, direction and help places from it instead of asking the application.
// The record also asks the application what a proposed dimension is worth
// (weight) and hands an accepted one over (report), through the autodimension
// callbacks. Four kinds: plain, directed (measured along a fixed direction or
// a reference line), with help points, and directed with help points; the
// last holds one shared plain part.

#include "model/vector2.h"

#include <memory>

class g_node;
class help_location;
class node_geometry;

class internal_dimension {
public:
    internal_dimension() = default;
    internal_dimension(int d_type_, double value_) : d_type(d_type_), value(value_) {}
    virtual ~internal_dimension() = default;
    internal_dimension(const internal_dimension&) = delete;
    internal_dimension& operator=(const internal_dimension&) = delete;

    // The application's weight of the proposed dimension between g1 and g2
    // (g2 null for a dimension on one geometry; the directed and help-point
    // kinds need both).
    virtual double weight(node_geometry* g1, node_geometry* g2);
    // Hands the accepted dimension between n1 and n2 to the application.
    virtual void report(g_node* n1, g_node* n2, node_geometry* g1, node_geometry* g2);
    // ZEM_dir_type code: 0 not directed, 1 fixed direction, 2 and 3
    // perpendicular and parallel to a reference line.
    virtual int directed_kind() { return 0; }
    virtual g_node* direction_line() { return nullptr; }
    // The application pointer of the reference line's geometry.
    virtual void* direction_line_geometry() { return nullptr; }
    // The fixed direction; null unless the record is directed by one.
    virtual vector2* direction_vector() { return nullptr; }
    // The directed kind; kind 1 writes the direction, kinds 2 and 3 the line.
    virtual int directed_distance(vector2*, g_node**) { return 0; }
    // The help point (into the buffer *point addresses, else *point := null)
    // and help parameter of g at the record's first and second end.
    virtual void help_point1(node_geometry*, vector2**, double*) {}
    virtual void help_point2(node_geometry*, vector2**, double*) {}
    virtual int has_help_points() { return 0; }
    // Copies the record's help location of g into target (when given): 1 when
    // the record holds one for g.
    virtual int copy_help_location(help_location*, node_geometry*) { return 0; }

    int d_type = 0;
    double value = 0.0;
};

class internal_directed_dimension : public virtual internal_dimension {
public:
    // Along a fixed direction (kind 1).
    explicit internal_directed_dimension(const vector2& direction_);
    // Perpendicular (2) or parallel (3) to a reference line.
    internal_directed_dimension(int kind, g_node* line);
    internal_directed_dimension(int kind, double value_, const vector2& direction_);
    internal_directed_dimension(int kind, double value_, g_node* line, node_geometry* line_geometry_);

    double weight(node_geometry* g1, node_geometry* g2) override;
    void report(g_node* n1, g_node* n2, node_geometry* g1, node_geometry* g2) override;
    int directed_kind() override { return kind_; }
    g_node* direction_line() override { return line_node; }
    void* direction_line_geometry() override { return line_geometry; }
    vector2* direction_vector() override { return line_node ? nullptr : &direction; }
    int directed_distance(vector2* out, g_node** line) override;

    int kind_ = 0;
    vector2 direction;
    g_node* line_node = nullptr;
    void* line_geometry = nullptr;

protected:
    // For the directed help-point kind: the directed part over its shared
    // plain part.
    internal_directed_dimension() = default;
};

class internal_help_point_dimension : public virtual internal_dimension {
public:
    // A distance of that value.
    explicit internal_help_point_dimension(double value_);
    // A record of that d_type, value 0.0.
    explicit internal_help_point_dimension(int d_type_);
    ~internal_help_point_dimension() override;

    // The record takes ownership of the help location.
    void set_attachment(help_location* location, node_geometry* g);
    void set_second_attachment(help_location* location, node_geometry* g);

    double weight(node_geometry* g1, node_geometry* g2) override;
    void report(g_node* n1, g_node* n2, node_geometry* g1, node_geometry* g2) override;
    void help_point1(node_geometry* g, vector2** point, double* parameter) override;
    void help_point2(node_geometry* g, vector2** point, double* parameter) override;
    int has_help_points() override { return location1 != location2 ? 1 : 0; }
    int copy_help_location(help_location* target, node_geometry* g) override;

    help_location* location1 = nullptr;
    node_geometry* geometry1 = nullptr;
    help_location* location2 = nullptr;
    node_geometry* geometry2 = nullptr;

protected:
    internal_help_point_dimension() = default;
};

class internal_directed_help_point_dimension : public internal_directed_dimension,
                                               public internal_help_point_dimension {
public:
    internal_directed_help_point_dimension(int kind, double value_, const vector2& direction_);
    internal_directed_help_point_dimension(int kind, double value_, g_node* line, node_geometry* line_geometry_);

    double weight(node_geometry* g1, node_geometry* g2) override;
    void report(g_node* n1, g_node* n2, node_geometry* g1, node_geometry* g2) override;
};
