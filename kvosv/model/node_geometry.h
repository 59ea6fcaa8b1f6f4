#pragma once
// The geometry object a g_node holds: the only way the engine reads a
// geometry. Application-backed objects ask the frustum callbacks on every
// call; value-holding objects answer from values read at refresh. Every
// accessor taking `apply` answers for the moved geometry when apply is nonzero
// and the node-transform mode is 1 or 2, by mapping through the active node
// transform (first_transform in mode 1, second_transform in mode 2).

#include "model/transform2.h"
#include "model/vector2.h"
#include "model/record_pool.h"

#include <cstddef>
#include <memory>

// Type codes beside the public ZEM_g_type ones: 6 circle variant, 7 variable,
// 8 and 9 engine nodes without geometry of their own.
enum node_geometry_type {
    geometry_type_circle_variant = 6,
    geometry_type_variable = 7,
    geometry_type_internal = 8,
    geometry_type_none = 9
};

// 2π, the period of an ellipse.
constexpr double ellipse_period = 6.283185307179586;

// The copies that the node owning a geometry object keeps of the object's
// type code and is_fixed answer among its own fields (owned_geometry below),
// so that the walks that only ask a node's kind or whether its geometry is
// fixed leave the object unread.
struct geometry_codes {
    int kind = geometry_type_none;
    int fixed = 1;
};

// A geometry object's type code; every write of the code writes the owning
// node's copy too.
class geometry_type_code {
public:
    geometry_type_code(int value) : value_(value) {}
    // A copied code feeds no copy of its own.
    geometry_type_code(const geometry_type_code& other) : value_(other.value_) {}
    geometry_type_code& operator=(const geometry_type_code& other) { return *this = other.value_; }
    geometry_type_code& operator=(int value)
    {
        value_ = value;
        if (copy_)
            copy_->kind = value;
        return *this;
    }
    operator int() const { return value_; }
    // copy (null: none) takes the code now and at every later write.
    void keep_copy_in(geometry_codes* copy)
    {
        copy_ = copy;
        if (copy)
            copy->kind = value_;
    }
    // The owning node's copies; null while no node owns the object.
    geometry_codes* copy() const { return copy_; }

private:
    int value_;
    geometry_codes* copy_ = nullptr;
};

class node_geometry {
public:
    // From the graph's record storage (model/record_pool.h).
    static void* operator new(std::size_t size) { return graph_records::allocate(size); }
    static void operator delete(void* p, std::size_t size) noexcept { graph_records::release(p, size); }
    explicit node_geometry(int type_ = geometry_type_none) : type(type_) {}
    virtual ~node_geometry() = default;
    node_geometry(const node_geometry&) = delete;
    node_geometry& operator=(const node_geometry&) = delete;

    // 0 point-like (points, circles), 1 lines, 3 curves, else the type.
    virtual int kind() const;
    virtual int is_fixed() const { return 1; }

    // The application-backed part (null for a bare object) and the accessor
    // interface (null unless the object is a frustum_geometry).
    class app_geometry* as_app();
    class frustum_geometry* as_frustum();

    geometry_type_code type;
    // Creation order of the geometry in its system (0: not numbered).
    int order_number = 0;

protected:
    // 0 bare, 1 app_geometry, 2 frustum_geometry.
    int layer_ = 0;
};

class app_geometry : public node_geometry {
public:
    app_geometry() { layer_ = 1; }
    app_geometry(int type_, void* application_, int fixed_)
        : node_geometry(type_), application(application_), fixed(fixed_)
    {
        layer_ = 1;
    }
    int is_fixed() const override { return fixed; }
    // The fixed word, written with the owning node's copy.
    void set_fixed(int value)
    {
        fixed = value;
        if (geometry_codes* c = type.copy())
            c->fixed = value;
    }

    void* application = nullptr;

protected:
    int fixed = 0;
};

class frustum_geometry : public app_geometry {
public:
    frustum_geometry() { layer_ = 2; }
    frustum_geometry(void* application_, int type_, int fixed_) : app_geometry(type_, application_, fixed_)
    {
        layer_ = 2;
    }
    frustum_geometry(int type_, void* application_, int fixed_) : app_geometry(type_, application_, fixed_)
    {
        layer_ = 2;
    }
    // No application: fixed.
    explicit frustum_geometry(int type_) : app_geometry(type_, nullptr, 1) { layer_ = 2; }
    // Type, application pointer, the other's is_fixed and both node transforms.
    explicit frustum_geometry(const frustum_geometry& other) : app_geometry()
    {
        layer_ = 2;
        copy_from(other);
    }
    void copy_from(const frustum_geometry& other);

    virtual void point_position(vector2& out, int apply);
    virtual void line_point(vector2& out, int apply);
    virtual void line_direction(vector2& out, int apply);
    virtual void circle_center(vector2& out, int apply);
    virtual double circle_radius(int apply);
    virtual void set_circle_radius(double r);
    virtual void parametric_evaluator(double t, vector2* point, vector2* first, vector2* second, int apply);
    virtual void parametric_direction(vector2& out, int apply);
    virtual int parametric_limits(double* upper, double* lower);
    virtual double parametric_period();
    virtual void ellipse_center(vector2& out, int apply);
    virtual void ellipse_direction(vector2& out, int apply);
    virtual double ellipse_major_radius(int apply);
    virtual double ellipse_minor_radius(int apply);
    virtual void set_major_radius(double r);
    virtual void set_minor_radius(double r);
    virtual void position(vector2& out, int apply);
    virtual void direction(vector2& out, int apply);
    virtual void refresh() {}
    virtual frustum_geometry* underlying_geometry() { return this; }
    // The application's point as this object holds it, untransformed and
    // without asking the application: 1 with it in out, 0 when not held.
    virtual int held_point(vector2&) const { return 0; }

    // The node transform of the current mode; null in mode 0.
    transform2* active_transform();
    // Modes 1 and 2: the active node transform becomes the identity.
    void reset_active_transform();
    // The active transform when apply asks for it and the mode has one.
    transform2* applied_transform(int apply);

    transform2 first_transform;
    transform2 second_transform;

protected:
    // The ellipse point and derivatives at t from the object's own ellipse
    // accessors read with apply.
    void ellipse_evaluation(double t, vector2* point, vector2* first, vector2* second, int apply);
    // The type-4 position rule: the curve point at the lower limit when bounded, else at 0.
    void curve_position(vector2& out, int apply);
    // Sets the active scale to r / current when both are above 0.
    void set_scale(double r, double current, int second_scale);
    // The mappings of a transformed answer; directions end unit length either way.
    void map_point(vector2& p, int apply);
    void map_direction(vector2& d, int apply);
    double map_radius(double r, int apply, int second_scale);
    // Asks the application unless fixed, then maps.
    void asked_point(void (*query)(vector2*, void*), vector2& out, int apply);
    void asked_direction(void (*query)(vector2*, void*), vector2& out, int apply);
    double asked_radius(double (*query)(void*), int apply, int second_scale);
};

// The point and derivatives at t of the ellipse with centre c, unit major
// direction u and radii a, b; each written only when given.
void ellipse_evaluation(const vector2& c, const vector2& u, double a, double b, double t, vector2* point,
                        vector2* first, vector2* second);

// A substitute the solvers move without touching the node's own geometry.
class geometry_proxy : public frustum_geometry {
public:
    geometry_proxy() = default;
    explicit geometry_proxy(frustum_geometry& g) { assign(g); }
    // Re-targets the proxy at g's underlying geometry.
    void assign(frustum_geometry& g);

    int kind() const override;
    int is_fixed() const override { return fixed; }
    void point_position(vector2& out, int apply) override;
    void line_point(vector2& out, int apply) override;
    void line_direction(vector2& out, int apply) override;
    void circle_center(vector2& out, int apply) override;
    double circle_radius(int apply) override;
    void set_circle_radius(double r) override;
    void parametric_evaluator(double t, vector2* point, vector2* first, vector2* second, int apply) override;
    void parametric_direction(vector2& out, int apply) override;
    int parametric_limits(double* upper, double* lower) override;
    double parametric_period() override;
    void ellipse_center(vector2& out, int apply) override;
    void ellipse_direction(vector2& out, int apply) override;
    double ellipse_major_radius(int apply) override;
    double ellipse_minor_radius(int apply) override;
    void set_major_radius(double r) override;
    void set_minor_radius(double r) override;
    void refresh() override {}
    frustum_geometry* underlying_geometry() override { return target; }

    frustum_geometry* target = nullptr;
};

class point_geometry : public frustum_geometry {
public:
    // On an application point, not fixed, with the placeholder (0, 0).
    explicit point_geometry(void* application_) : frustum_geometry(application_, 0, 0) {}
    // Fixed, from a value.
    explicit point_geometry(const vector2& p) : frustum_geometry(0), point(p) {}
    point_geometry(const point_geometry& other) : frustum_geometry(other), point(other.point) {}

    int kind() const override { return 0; }
    void point_position(vector2& out, int apply) override;
    void position(vector2& out, int apply) override { point_position(out, apply); }
    void refresh() override;
    int held_point(vector2& out) const override
    {
        out = point;
        return 1;
    }

    vector2 point;
};

class line_geometry : public frustum_geometry {
public:
    explicit line_geometry(void* application_) : frustum_geometry(application_, 1, 0) {}
    line_geometry(const vector2& p, const vector2& d) : frustum_geometry(1), point(p), dir(d) {}
    line_geometry(const line_geometry& other) : frustum_geometry(other), point(other.point), dir(other.dir) {}
    // The fixed mirror image of line in axis, both read transformed. Its
    // application pointer is the object itself, never asked (it is fixed).
    line_geometry(frustum_geometry& line, frustum_geometry& axis);

    int kind() const override { return 1; }
    void line_point(vector2& out, int apply) override;
    void line_direction(vector2& out, int apply) override;
    void position(vector2& out, int apply) override { line_point(out, apply); }
    void direction(vector2& out, int apply) override { line_direction(out, apply); }
    void refresh() override;

    vector2 point;
    vector2 dir{1.0, 0.0};
};

class circle_geometry : public frustum_geometry {
public:
    explicit circle_geometry(void* application_) : frustum_geometry(application_, 2, 0) {}
    circle_geometry(const vector2& c, double r) : frustum_geometry(2), centre(c), radius(r) {}
    circle_geometry(const circle_geometry& other)
        : frustum_geometry(other), centre(other.centre), radius(other.radius)
    {
    }

    int kind() const override { return 0; }
    void circle_center(vector2& out, int apply) override;
    double circle_radius(int apply) override;
    void set_circle_radius(double r) override;
    void position(vector2& out, int apply) override { circle_center(out, apply); }
    void refresh() override;

    vector2 centre;
    double radius = 1.0;
};

class ellipse_geometry : public frustum_geometry {
public:
    explicit ellipse_geometry(void* application_) : frustum_geometry(application_, 3, 0) {}
    ellipse_geometry(const ellipse_geometry& other)
        : frustum_geometry(other), centre(other.centre), dir(other.dir), major(other.major), minor(other.minor)
    {
    }

    int kind() const override { return 3; }
    void parametric_evaluator(double t, vector2* point, vector2* first, vector2* second, int apply) override;
    int parametric_limits(double*, double*) override { return 0; }
    double parametric_period() override { return ellipse_period; }
    void ellipse_center(vector2& out, int apply) override;
    void ellipse_direction(vector2& out, int apply) override;
    double ellipse_major_radius(int apply) override;
    double ellipse_minor_radius(int apply) override;
    void set_major_radius(double r) override;
    void set_minor_radius(double r) override;
    void position(vector2& out, int apply) override { ellipse_center(out, apply); }
    void direction(vector2& out, int apply) override { ellipse_direction(out, apply); }
    void refresh() override;

    vector2 centre;
    vector2 dir{1.0, 0.0};
    double major = 2.0;
    double minor = 1.0;
};

class parametric_geometry : public frustum_geometry {
public:
    explicit parametric_geometry(void* application_) : frustum_geometry(application_, 4, 0) {}
    parametric_geometry(const parametric_geometry& other)
        : frustum_geometry(other), dir(other.dir), upper(other.upper), lower(other.lower),
          bounded(other.bounded), period(other.period)
    {
    }

    int kind() const override { return 3; }
    void parametric_direction(vector2& out, int apply) override;
    int parametric_limits(double* upper_out, double* lower_out) override;
    double parametric_period() override { return period; }
    void position(vector2& out, int apply) override { curve_position(out, apply); }
    void direction(vector2& out, int apply) override { parametric_direction(out, apply); }
    void refresh() override;

    vector2 dir{1.0, 0.0};
    double upper = 1.0;
    double lower = -1.0;
    int bounded = 1;
    // Held before the first refresh of an unbounded curve: 0.
    double period = 0.0;
};

// The value of a variable node: a start value and one offset per
// node-transform mode.
class variable_geometry : public app_geometry {
public:
    explicit variable_geometry(void* application_) : app_geometry(geometry_type_variable, application_, 0) {}

    void set_start_value(double v);
    double value(int with_offset) const;
    void set_value(double v);
    double active_offset() const;
    void clear_offset(int which);
    void negate_offset();
    void report_value();
    void report_status(int previous, int next);

    int is_application_variable = 0;
    double start = 0.0;
    double first_offset = 0.0;
    double second_offset = 0.0;

private:
    double* current_offset();
};

// 9 for a null pointer, else the application's answer to ZEM_g_identify.
int identify_geometry(void* application);

// The geometry object a node owns, with the copies of its type code
// (geometry_type_none when there is no object) and of its is_fixed answer (1
// without an application-backed object), and whether the object is a
// frustum_geometry (fixed when the object is made).
class owned_geometry {
public:
    owned_geometry() = default;
    ~owned_geometry() { reset(); }
    owned_geometry(const owned_geometry&) = delete;
    owned_geometry& operator=(const owned_geometry&) = delete;
    template <class T>
    owned_geometry& operator=(std::unique_ptr<T>&& g)
    {
        reset(g.release());
        return *this;
    }

    void reset(node_geometry* g = nullptr)
    {
        node_geometry* old = object_;
        object_ = g;
        codes_ = geometry_codes();
        is_frustum_ = g && g->as_frustum();
        if (g) {
            g->type.keep_copy_in(&codes_);
            codes_.fixed = g->is_fixed();
        }
        if (old && old != g) {
            old->type.keep_copy_in(nullptr);
            delete old;
        }
    }
    node_geometry* get() const { return object_; }
    node_geometry* operator->() const { return object_; }
    node_geometry& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    int kind() const { return codes_.kind; }
    // The object's is_fixed(); 1 without an object.
    int fixed() const { return codes_.fixed; }
    frustum_geometry* frustum() const { return is_frustum_ ? static_cast<frustum_geometry*>(object_) : nullptr; }

private:
    node_geometry* object_ = nullptr;
    geometry_codes codes_;
    int is_frustum_ = 0;
};
