/*
 * Every callback receives an opaque pointer, casts it back to the record the test registered, and
 * answers from that record's fields. The lambdas capture nothing, so they find their counters and
 * reports through one static pointer to the live application, which means one application at a
 * time. Each call is counted first, then passed to the test's hook, and only then answered or
 * recorded. Journal text takes a separate route: a scoped stream is swapped into the engine
 * context and restored afterwards.
 */
#pragma once
// A test application behind the engine's callback table: geometry and
// dimension records of every kind (circles and spheres included, which the am
// classes never make), answering the callbacks from plain values, counting
// every call and keeping the reports it receives. Installing it replaces the
// table for the length of a test; the destructor puts the defaults back.

#include "interface/callbacks3.h"
#include "interface/journal3.h"
#include "interface/zem3_codes.h"
#include "kit_fixture.h"
#include "model/engine_context3.h"

#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

// One layout serves all kinds: the point doubles as a centre, and the direction as a normal or an
// axis. Values are handed out exactly as stored, with no normalizing. The engine is given the
// record's address, so the record must not move while it is registered.
struct test_geometry {
    test_geometry(int kind_ = ZEM3_POINT, vector3 point_ = {}, vector3 direction_ = {0, 0, 1}, double radius_ = 1.0,
                  int dof_ = ZEM3_DOF_ALL)
        : kind(kind_), point(point_), direction(direction_), radius(radius_), dof(dof_)
    {
    }
    int kind;
    vector3 point;
    vector3 direction;
    double radius;
    int dof;
    // When false the point and vector callbacks write nothing into their out
    // parameter (as the am classes' circle and sphere rows).
    bool writes = true;
};

struct test_dimension {
    test_dimension(int type_ = ZEM3_DISTANCE, double value_ = 0.0, int alignment_ = ZEM3_ALIGNMENT_NOT_SPECIFIED)
        : type(type_), value(value_), alignment(alignment_)
    {
    }
    int type;
    double value;
    int alignment;
    // A geometry with no entry answers ZEM3_HALF_SPACE_NOT_SPECIFIED.
    std::map<void*, int> half_space;       // by geometry
    std::map<void*, vector3> help_point;  // by geometry; absent: no help point
    // What dimension_point returns for a geometry without a help point; the out parameter is then
    // left untouched.
    int help_answer_without = ZEM3_NO_HELP_POINT;
    void* axis = nullptr;
};

// The length of the values depends on the callback: 16 for a transform, one for a radius or a
// variable's value, two for a status change, in the order received.
struct test_report {
    std::string name;
    void* object;
    std::vector<double> values;
};

class test_application {
public:
    test_application()
    {
        // Must be set before any callback can run, since count() dereferences it.
        current() = this;
        zem3_callback_table& t = zem3_callbacks();
        // The comma runs count() before the record is read, so a hook that changes the record
        // changes this very answer: if it sets kind to ZEM3_LINE, ZEM3_LINE is returned.
        t.g_identify = [](void* g) { return count("g_identify"), as_g(g).kind; };
        t.point_point = [](double* out, void* g) { write("point_point", out, as_g(g), as_g(g).point); };
        t.line_point = [](double* out, void* g) { write("line_point", out, as_g(g), as_g(g).point); };
        t.line_direction = [](double* out, void* g) { write("line_direction", out, as_g(g), as_g(g).direction); };
        t.plane_point = [](double* out, void* g) { write("plane_point", out, as_g(g), as_g(g).point); };
        t.plane_normal = [](double* out, void* g) { write("plane_normal", out, as_g(g), as_g(g).direction); };
        t.cylinder_center = [](double* out, void* g) { write("cylinder_center", out, as_g(g), as_g(g).point); };
        t.cylinder_axis = [](double* out, void* g) { write("cylinder_axis", out, as_g(g), as_g(g).direction); };
        t.cylinder_radius = [](void* g) { return count("cylinder_radius"), as_g(g).radius; };
        t.circle_center = [](double* out, void* g) { write("circle_center", out, as_g(g), as_g(g).point); };
        t.circle_axis = [](double* out, void* g) { write("circle_axis", out, as_g(g), as_g(g).direction); };
        t.circle_radius = [](void* g) { return count("circle_radius"), as_g(g).radius; };
        t.sphere_center = [](double* out, void* g) { write("sphere_center", out, as_g(g), as_g(g).point); };
        t.sphere_radius = [](void* g) { return count("sphere_radius"), as_g(g).radius; };
        t.transform = [](const double* m, void* g) {
            count("transform");
            // The matrix is copied because the pointer is the caller's. If the hook throws, the
            // call stays counted but no report is added.
            current()->reports.push_back({"transform", g, std::vector<double>(m, m + 16)});
            return int(ZEM3_DONE);
        };
        t.set_radius = [](double r, void* g) {
            count("set_radius");
            current()->reports.push_back({"set_radius", g, {r}});
            return int(ZEM3_DONE);
        };
        t.dof_of_set = [](void* g) { return count("dof_of_set"), as_g(g).dof; };
        t.g_status = [](int o, int n, void* g) {
            count("g_status");
            current()->reports.push_back({"g_status", g, {double(o), double(n)}});
        };
        t.new_underdefined_status = [](int o, int n, void* g) {
            count("new_underdefined_status");
            current()->reports.push_back({"new_underdefined_status", g, {double(o), double(n)}});
        };
        t.dimension_type = [](void* d) { return count("dimension_type"), as_d(d).type; };
        t.dimension_value = [](void* d) { return count("dimension_value"), as_d(d).value; };
        t.dimension_align = [](void* d) { return count("dimension_align"), as_d(d).alignment; };
        t.dimension_half_space = [](void* d, void* g) {
            count("dimension_half_space");
            // find() rather than operator[], so that a query never inserts an entry.
            auto it = as_d(d).half_space.find(g);
            return it == as_d(d).half_space.end() ? int(ZEM3_HALF_SPACE_NOT_SPECIFIED) : it->second;
        };
        t.dimension_point = [](double* out, void* d, void* g) {
            count("dimension_point");
            auto it = as_d(d).help_point.find(g);
            if (it == as_d(d).help_point.end())
                return as_d(d).help_answer_without;
            out[0] = it->second.x, out[1] = it->second.y, out[2] = it->second.z;
            return int(ZEM3_HELP_POINT);
        };
        t.angle_axis = [](void* d) { return count("angle_axis"), as_d(d).axis; };
        t.d_status = [](int o, int n, void* d) {
            count("d_status");
            current()->reports.push_back({"d_status", d, {double(o), double(n)}});
        };
        t.variable_new_value = [](double value, void* v) {
            count("variable_new_value");
            current()->reports.push_back({"variable_new_value", v, {value}});
            return int(ZEM3_DONE);
        };
        t.v_status = [](int o, int n, void* v) {
            count("v_status");
            current()->reports.push_back({"v_status", v, {double(o), double(n)}});
        };
    }
    ~test_application()
    {
        // The table goes back to its defaults before the pointer is cleared, so none of these
        // lambdas stays installed without an application behind it.
        reset_zem3_callbacks();
        current() = nullptr;
    }
    // The static pointer holds this object's address, so a copy would not be the one receiving
    // calls.
    test_application(const test_application&) = delete;
    test_application& operator=(const test_application&) = delete;

    int calls(const std::string& name) const
    {
        // A name that was never called gives 0 and adds no entry to counts.
        auto it = counts.find(name);
        return it == counts.end() ? 0 : it->second;
    }
    int total_calls() const
    {
        int n = 0;
        for (const auto& c : counts)
            n += c.second;
        return n;
    }

    std::map<std::string, int> counts;
    std::vector<test_report> reports;
    // Run on every callback, after it is counted (a test may call into the
    // engine or throw from here).
    std::function<void(const std::string&)> on_call;

private:
    // Returns a reference to the pointer, so the constructor and destructor can assign through it.
    static test_application*& current()
    {
        static test_application* app = nullptr;
        return app;
    }
    static void count(const char* name)
    {
        // Incremented before the hook, which therefore sees its own call: on the third g_identify
        // it reads 3. A hook that calls into the engine can re-enter here.
        ++current()->counts[name];
        if (current()->on_call)
            current()->on_call(name);
    }
    // The cast is unchecked: the pointer must be the address of a test_geometry.
    static test_geometry& as_g(void* g) { return *static_cast<test_geometry*>(g); }
    static test_dimension& as_d(void* d) { return *static_cast<test_dimension*>(d); }
    static void write(const char* name, double* out, const test_geometry& g, const vector3& v)
    {
        // Counted even when the record writes nothing; the caller's buffer then keeps its earlier
        // contents.
        count(name);
        if (!g.writes)
            return;
        out[0] = v.x, out[1] = v.y, out[2] = v.z;
    }
};

// A journal stream on a temporary file made current for one scope; text()
// reads back what was written.
class journal_capture {
public:
    journal_capture() : file_(std::tmpfile()), stream_(new journal_stream3(file_))
    {
        // Keeping the previous stream lets captures nest, provided they end in reverse order.
        saved_ = current_context3().journal;
        current_context3().journal = stream_;
    }
    ~journal_capture()
    {
        // The context lets go of the stream before it is deleted, and the stream is deleted while
        // its file is still open.
        current_context3().journal = saved_;
        delete stream_;
        std::fclose(file_);
    }
    journal_capture(const journal_capture&) = delete;
    journal_capture& operator=(const journal_capture&) = delete;

    std::string text() const
    {
        // Pushes buffered output to the file before the switch from writing to reading.
        std::fflush(file_);
        std::string s;
        std::rewind(file_);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file_)) > 0)
            s.append(buffer, n);
        // Returns to the end so that later journal output is appended; C also requires a
        // reposition between reading and writing.
        std::fseek(file_, 0, SEEK_END);
        return s;
    }
    journal_stream3* stream() const { return stream_; }

private:
    // Declared before the stream because members initialize in this order and the stream is built
    // from the open file.
    std::FILE* file_;
    journal_stream3* stream_;
    journal_stream3* saved_ = nullptr;
};

// The "%p" text of a pointer as the journal writes it.
inline std::string journal_pointer(const void* p)
{
    // Handled apart because the text "%p" gives for a null pointer varies between platforms.
    if (!p)
        return "NULL";
    char text[64];
    // The doubled percent prints one literal percent sign ahead of the address: where "%p" gives
    // 0x7f10, the result is %0x7f10.
    std::snprintf(text, sizeof text, "%%%p", p);
    return text;
}
