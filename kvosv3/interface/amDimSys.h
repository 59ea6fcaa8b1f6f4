#pragma once
// One assembly-constraint problem: the engine's system, created and deleted
// with this object. A copy is an alias (the same system); the last alias to
// go deletes it.

#include "interface/amConstraint.h"
#include "interface/amGeometry.h"
#include "interface/kvosv3_api.h"
#include "interface/zem3_codes.h"

class g_node;
class ZEM3_dimension_system;
struct am_share3;

class KVOSV3_API amDimSys {
public:
    // Linear resolution 1e-8 and model size 1000.
    amDimSys();
    // The engine falls back to 1e-8 and 1000 outside its ranges.
    amDimSys(double resolution, double size);
    ~amDimSys();
    amDimSys(const amDimSys& other);
    amDimSys& operator=(const amDimSys& other);

    void evaluate();
    int re_evaluate(int full);
    void reset();
    void undo_evaluation();
    void constraint_balance(int* a, int* b, int* c);
    int debug_xmit(const char* file_name);
    // 1 when journalling was switched on, 0 when off (or the file did not open).
    int journal();
    ZEM3_g_node_status getGeomStatus(amCGeometry* g);
    ZEM3_d_node_status getConstrStatus(amConstraint* c);
    // A drag by a transform (the last argument is not read), and along a ray.
    int transform_and_evaluate(int n, g_node** nodes, double (*transform)[4], ZEM3_solving_mode mode,
                               ZEM3_dragging_result* result, double* extra);
    int transform_and_evaluate(g_node* node, double* p, double* q, ZEM3_solving_mode mode,
                               ZEM3_dragging_result* result);

    // The engine handle (null when it could not be made).
    ZEM3_dimension_system* zemSystem() const { return m_system; }

private:
    void create(double resolution, double size);
    void release();

    ZEM3_dimension_system* m_system = nullptr;
    am_share3* m_share = nullptr;
};
