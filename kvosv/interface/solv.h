/*
 * Declares the calls a host uses to build, solve and query a constraint system. Handles are made
 * in dependency order: SOLVnewdimsys gives the system, g_node handles go into the d_node and
 * r_node calls, those results go into SOLVadd_v, and SOLVadd_v_to_e joins a v_node to an e_node.
 * The evaluate, drag and move calls then solve, and the SOLVstatus functions and SOLVvalue read
 * the outcome node by node. The functions from SOLVnewPoint to SOLVellipseMinorRadius take no
 * system; they make, read and delete the records themselves.
 */
#pragma once
// The exported interface of libkvosv.so: the SOLV functions and report_balance.
// Handles are opaque pointers to engine objects; records are the host's objects
// of records.h. Every function answers its "nothing done" value (null, 0,
// unknown status) for a null system, node handle or array.

#include "interface/kvosv_api.h"
#include "interface/records.h"
#include "interface/zem_codes.h"

#include "mgPoint_c.h"

// These classes are only declared here, so a host can store the pointers and pass them back but
// cannot dereference them. The compiler also sees no relation between them: through this header a
// v_node* does not convert to a g_node*, although the transmit writer casts between the two.
class dimension_system;
class g_node;
class d_node;
class r_node;
class v_node;
class e_node;

KVOSV_API dimension_system* SOLVnewdimsys();
KVOSV_API void SOLVdeletedimsys(dimension_system* system);
KVOSV_API void SOLVconstraint_balance(dimension_system* system, int* a, int* b, int* c);
KVOSV_API void report_balance(dimension_system* system);
KVOSV_API int SOLVxmit(dimension_system* system);
KVOSV_API int SOLVjournal(dimension_system* system);
KVOSV_API void SOLVuseNumericalSolving(dimension_system* system, int logical);
KVOSV_API int SOLVisEvalOk(dimension_system* system, int capacity);

KVOSV_API g_node* SOLVadd_g(dimension_system* system, void* record);
KVOSV_API d_node* SOLVadd_d(dimension_system* system, void* record, g_node* g1, g_node* g2);
// The transmit writer shows which types use nodes beyond the two ends: ZEM_SYMMETRIC and
// ZEM_MIDPOINT have one more, ZEM_EQUAL_DISTANCE has two more.
KVOSV_API d_node* SOLVadd_d3(dimension_system* system, void* record, g_node* g1, g_node* g2, g_node* g3);
KVOSV_API d_node* SOLVadd_d4(dimension_system* system, void* record, g_node* g1, g_node* g2, g_node* g3,
                             g_node* g4);
KVOSV_API r_node* SOLVadd_r(dimension_system* system, void* record, g_node* g);
// The static type of the argument picks the overload: a double* matches this one exactly, while a
// pointer to another object type converts to void* and picks the next.
KVOSV_API v_node* SOLVadd_v(dimension_system* system, double* variable, d_node* d);
KVOSV_API v_node* SOLVadd_v(dimension_system* system, void* variable, d_node* d);
KVOSV_API v_node* SOLVadd_v(dimension_system* system, double* variable, r_node* r);
KVOSV_API v_node* SOLVadd_v(dimension_system* system, void* variable, r_node* r);
KVOSV_API e_node* SOLVadd_e(dimension_system* system, void* record, double value);
KVOSV_API e_node* SOLVadd_e(dimension_system* system, void* record);
// Pass a real double such as 0.0. A literal 0 converts equally well to double and to a null void*,
// which makes the call ambiguous.
KVOSV_API e_node* SOLVadd_e(dimension_system* system, double value);
KVOSV_API int SOLVadd_v_to_e(dimension_system* system, double* coefficient, e_node* e, v_node* v);
// The same ambiguity holds for a literal 0 here, against the double* overload; a literal 1 can
// only become a double.
KVOSV_API int SOLVadd_v_to_e(dimension_system* system, double coefficient, e_node* e, v_node* v);
KVOSV_API void SOLVaddToSet(dimension_system* system, g_node* member, g_node* set);
KVOSV_API void SOLVerase(dimension_system* system, g_node* g);
KVOSV_API void SOLVeraseG(dimension_system* system, g_node* g);
KVOSV_API void SOLVeraseD(dimension_system* system, d_node* d);
KVOSV_API void SOLVeraseR(dimension_system* system, r_node* r);
KVOSV_API void SOLVeraseV(dimension_system* system, v_node* v);
KVOSV_API void SOLVeraseE(dimension_system* system, e_node* e);
KVOSV_API void SOLVchanged(dimension_system* system, d_node* d, ZEM_changed_longevity longevity);
KVOSV_API void SOLVchanged(dimension_system* system, e_node* e, ZEM_changed_longevity longevity);
KVOSV_API void SOLVfix(dimension_system* system, g_node* g);
KVOSV_API ZEM_chirality_status SOLVflip(dimension_system* system, d_node* d, g_node* g);

// Flags: bit value 2 minimum-move evaluation; bit value 4 a specific drag; bit
// value 16 a standard-mode drag or move (the opposite sense of 2).
KVOSV_API void SOLVevaluate(dimension_system* system, int flags, int count, g_node** moved);
KVOSV_API int SOLVre_evaluate(dimension_system* system, int flags);
// Here matrix points straight at rows of three doubles. The overload below takes a pointer to such
// pointers, and only this last parameter tells the two apart.
KVOSV_API int SOLVdrag(dimension_system* system, int flags, int count, g_node** nodes, double* values,
                       double (*const matrix)[3]);
KVOSV_API int SOLVdrag(dimension_system* system, int flags, int count, g_node** nodes, double* values,
                       double (**matrices)[3]);
KVOSV_API void SOLVmove_evaluate(dimension_system* system, int flags, int count, g_node** nodes,
                                 double (**matrices)[3], double* first, double* second);
KVOSV_API void SOLVundoEval(dimension_system* system);
KVOSV_API void SOLVreset(dimension_system* system);

KVOSV_API g_node_status SOLVstatusG(dimension_system* system, g_node* g);
KVOSV_API d_node_status SOLVstatusD(dimension_system* system, d_node* d);
// Only g_node has a status type of its own; the R and E queries answer in d_node_status like the D
// query.
KVOSV_API d_node_status SOLVstatusR(dimension_system* system, r_node* r);
KVOSV_API d_node_status SOLVstatusE(dimension_system* system, e_node* e);
KVOSV_API double SOLVvalue(dimension_system* system, v_node* v);
KVOSV_API int SOLVlistG(dimension_system* system, g_node** nodes, int capacity);
KVOSV_API int SOLVlistD(dimension_system* system, d_node** nodes, int capacity);
KVOSV_API int SOLVlistR(dimension_system* system, r_node** nodes, int capacity);
KVOSV_API void SOLVgetHelpPoint(dimension_system* system, g_node* g, d_node* d, double* out);

KVOSV_API point* SOLVnewPoint(const mgPoint_c& p);
KVOSV_API line* SOLVnewLine(const mgPoint_c& p, const mgVector_c& direction);
KVOSV_API circle* SOLVnewCircle(const mgPoint_c& centre, double radius);
// The direction is a non-const reference, so a temporary cannot be passed; the host needs a named
// mgUnitVector_c.
KVOSV_API ellipse* SOLVnewEllipse(const mgPoint_c& centre, double major_radius, double minor_radius,
                                  mgUnitVector_c& major_direction);
KVOSV_API dimension* SOLVnewDimension(ZEM_d_type type, double value);
KVOSV_API dimension* SOLVnewLogical(ZEM_d_type type);
KVOSV_API void SOLVdeleteGeom(geometry* record);
KVOSV_API void SOLVdeleteDim(dimension* record);
KVOSV_API int SOLVtypeG(geometry* record);
KVOSV_API ZEM_d_type SOLVtypeD(dimension* record);
KVOSV_API void SOLVpoint_point(double* out, void* record);
KVOSV_API void SOLVline_point(double* out, void* record);
KVOSV_API void SOLVline_dir(double* out, void* record);
KVOSV_API void SOLVcircle_center(double* out, void* record);
KVOSV_API double SOLVcircle_radius(void* record);
KVOSV_API void SOLVellipse_center(double* out, void* record);
KVOSV_API void SOLVellipseDirection(double* out, void* record);
KVOSV_API double SOLVellipseMajorRadius(void* record);
KVOSV_API double SOLVellipseMinorRadius(void* record);
KVOSV_API void SOLVcomment(char* text);
