#pragma once
// The place of a geometry at which a dimension end is measured: a help point
// on a point-like geometry or line, or a help parameter on an ellipse or a
// parametric curve. Each keeps one saved value (current + saved offset) so a
// stage can move the place and later forget, restore or read the earlier one.

#include "model/vector2.h"

#include <memory>

class frustum_geometry;

class help_location {
public:
    help_location() = default;
    // The handle form: owns the location make_help_location gives for g.
    explicit help_location(frustum_geometry* g);
    virtual ~help_location();
    help_location(const help_location&) = delete;
    help_location& operator=(const help_location&) = delete;

    virtual vector2& location(vector2& out);
    virtual double parameter();
    virtual void set_from(help_location& other);
    virtual void set_from_location(help_location& other);
    virtual void set_location(const vector2& p);
    virtual void set_parameter(double t);
    virtual int is_point_location();
    virtual void clear_saved();
    virtual void swap_saved();
    virtual vector2& saved_location(vector2& out);
    virtual void keep_saved_parameter(double x);
    virtual void keep_saved_point(const vector2& p);
    virtual void keep_saved_location(help_location& other);

    help_location* owned() const { return owned_.get(); }

private:
    std::unique_ptr<help_location> owned_;
};

class help_point_location : public help_location {
public:
    vector2& location(vector2& out) override;
    // Not asked of a point location.
    double parameter() override { return 0.0; }
    void set_from(help_location& other) override;
    void set_from_location(help_location& other) override { set_from(other); }
    void set_location(const vector2& p) override { point = p; }
    void set_parameter(double) override {}
    int is_point_location() override { return 1; }
    void clear_saved() override { saved_offset.set(0.0, 0.0); }
    void swap_saved() override;
    vector2& saved_location(vector2& out) override;
    void keep_saved_parameter(double) override {}
    void keep_saved_point(const vector2& p) override;
    void keep_saved_location(help_location& other) override;

    vector2 point;
    vector2 saved_offset;
};

class help_parameter_location : public help_location {
public:
    help_parameter_location(frustum_geometry* g, double t) : geometry(g), t_(t) {}

    vector2& location(vector2& out) override;
    double parameter() override { return t_; }
    void set_from(help_location& other) override { t_ = other.parameter(); }
    void set_from_location(help_location& other) override { set_from(other); }
    void set_location(const vector2& p) override;
    void set_parameter(double t) override;
    int is_point_location() override { return 0; }
    void clear_saved() override { saved_offset = 0.0; }
    void swap_saved() override;
    vector2& saved_location(vector2& out) override;
    void keep_saved_parameter(double x) override { saved_offset += t_ - x; }
    void keep_saved_point(const vector2& p) override;
    void keep_saved_location(help_location& other) override { saved_offset += t_ - other.parameter(); }

    frustum_geometry* geometry;
    double saved_offset = 0.0;

private:
    // The parameter set_location(p) gives on an ellipse.
    double ellipse_parameter_of(const vector2& p);
    double t_;
};

// A point location for types 0, 1, 2 and 6, a parameter location at 0 for 3
// and 4, null otherwise. The caller owns the result.
std::unique_ptr<help_location> make_help_location(frustum_geometry* g);
