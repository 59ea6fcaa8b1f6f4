#pragma once
// The debug transmit file: a plain-text snapshot of one system (geometry,
// dimensions, variables, equations) as tagged records that a viewer redraws.
// A run keeps nothing for the next one: the counters restart at 1.

#include "model/vector2.h"
#include "xmit/xmit_lines.h"

#include <cstdio>
#include <string>
#include <vector>

class g_node;
class g_node_list;
class node_list;
class constraint_node;
class d_node;
class r_node;
class e_node;
class v_node;

class xmit_writer {
public:
    xmit_writer() = default;
    ~xmit_writer();
    xmit_writer(const xmit_writer&) = delete;
    xmit_writer& operator=(const xmit_writer&) = delete;

    // 1 when the whole file was written; 0 when it cannot be opened, the
    // sample count is below 1 or a write failed.
    int write(const char* file_name, g_node_list& geometry, node_list& d_node_list, node_list& r_node_list,
              node_list& e_node_list, int cache_frustum, int analyse_unsolved, int analyse_overdefined,
              int solve_non_algebraic, int samples);

    int open(const char* file_name);
    // 0 when the file could not be completed.
    int close();

    // The seven line forms.
    void write_plain(const char* text);
    void write_marker() { write_plain("#"); }
    void write_end_of_data() { write_plain("# end of data"); }
    void write_integer(const char* key, int value);
    void write_real(const char* key, double value);
    void write_pair(const char* key, double x, double y);
    void write_pair(const char* key, const vector2& v) { write_pair(key, v.x, v.y); }
    void write_text(const char* key, const char* text);
    void begin_list(const char* key);
    void list_integer(int value);
    void list_real(double value);
    void write_sample_pair(const vector2& v);
    // A record head taking the next tag.
    int write_head(const char* class_name);

    int geometry_reference(const g_node* node) const;
    int variable_number(const g_node* node) const;

private:
    void write_header(int cache_frustum, int analyse_unsolved, int analyse_overdefined, int solve_non_algebraic);
    void write_geometry_group(g_node* node, int samples);
    void write_display_attributes(g_node* node, int position_);
    void write_parametric(int samples, g_node* node, int position_);
    void write_sample(g_node* node, double t);
    void write_set(g_node* node, int position_);
    vector2 set_centroid(g_node* node);
    void write_variable(g_node* node, int position_);
    int write_expression(constraint_node* c);
    void write_d_node_group(d_node* d);
    void write_dimension_records(d_node* d, int position_);
    void write_r_node_group(r_node* r);
    void write_e_node_group(e_node* e);
    void write_linear_equation(e_node* e);
    void write_inequality(e_node* e);
    void write_nonlinear_equation(e_node* e);
    std::string linear_equation_text(e_node* e, double& c0);
    std::string inequality_text(e_node* e);
    std::string nonlinear_equation_text(e_node* e);
    // The reference an equation term writes for its variable.
    int term_reference(v_node* v) const;
    void equation_head(const char* class_name);
    void flush();

    xmit_lines lines;
    int next_tag = 1;
    int next_picking_tag = 1;
    std::vector<g_node*> geometries;
    std::vector<d_node*> d_nodes;
    std::vector<r_node*> r_nodes;
    std::vector<g_node*> variables;
    int column = 0;
    int position = 1;
    int k = 0;
};
