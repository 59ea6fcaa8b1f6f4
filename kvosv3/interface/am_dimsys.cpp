/*
 * Owns one engine system, shared by the copies of an amDimSys, and forwards calls to it. create
 * builds the system and enters it in the registry of live systems; release, run by the last alias,
 * takes it out and deletes it. Geometries and constraints hold the bare system pointer and check
 * it against that registry. If the allocation failed, the calls do nothing or answer 0 or an
 * unknown status.
 */
#include "interface/amDimSys.h"
#include "interface/amTrace.h"
#include "interface/am_layer3.h"
#include "interface/dimension_system3.h"

#include <new>

amDimSys::amDimSys()
{
    create(1e-8, 1000.0);
}

amDimSys::amDimSys(double resolution, double size)
{
    create(resolution, size);
}

void amDimSys::create(double resolution, double size)
{
    // The share is made first, so that release has a count to work on even when no system could be
    // allocated.
    m_share = new am_share3;
    m_system = new (std::nothrow) ZEM3_dimension_system;
    if (!m_system)
        return;
    m_system->ZEM3_new_dimension_system2(nullptr, resolution, size);
    // The system is registered only after it has been set up, so am_live_system3 does not hand out
    // a half-made one.
    am_register_system3(m_system);
}

void amDimSys::release()
{
    // While other aliases remain, the system has to stay alive for them.
    if (!am_share_leave3(m_share))
        return;
    if (m_system) {
        // The address leaves the registry before the memory is freed; from here on, objects still
        // holding it get null from am_live_system3.
        am_unregister_system3(m_system);
        m_system->ZEM3_delete_dimension_system();
        delete m_system;
    }
}

amDimSys::~amDimSys()
{
    release();
}

amDimSys::amDimSys(const amDimSys& other) : m_system(other.m_system), m_share(am_share_join3(other.m_share)) {}

amDimSys& amDimSys::operator=(const amDimSys& other)
{
    // Without this test, assigning an object to itself could release the very system it is about
    // to take over.
    if (m_share == other.m_share)
        return *this;
    release();
    m_system = other.m_system;
    m_share = am_share_join3(other.m_share);
    return *this;
}

void amDimSys::evaluate()
{
    amTrace("+++++++++++++++Evaluating+++++++++++++++++\n");
    if (m_system)
        m_system->ZEM3_evaluate();
    amTrace("----------Done Evaluating-----------------\n");
}

int amDimSys::re_evaluate(int full)
{
    return m_system ? m_system->ZEM3_re_evaluate(full) : 0;
}

void amDimSys::reset()
{
    if (m_system)
        m_system->ZEM3_reset();
}

void amDimSys::undo_evaluation()
{
    if (m_system)
        m_system->ZEM3_undo_evaluation();
}

void amDimSys::constraint_balance(int* a, int* b, int* c)
{
    // Without a system the three counters keep whatever the caller put in them.
    if (m_system)
        m_system->ZEM3_constraint_balance(a, b, c);
}

int amDimSys::debug_xmit(const char* file_name)
{
    return m_system ? m_system->ZEM3_debug_xmit(file_name) : 0;
}

int amDimSys::journal()
{
    return m_system ? m_system->ZEM3_journal() : 0;
}

ZEM3_g_node_status amDimSys::getGeomStatus(amCGeometry* g)
{
    return m_system && g ? m_system->ZEM3_status_g(g->zemGeometry()) : ZEM3_G_UNKNOWN;
}

ZEM3_d_node_status amDimSys::getConstrStatus(amConstraint* c)
{
    return m_system && c ? m_system->ZEM3_status_d(c->zemDim()) : ZEM3_D_UNKNOWN;
}

int amDimSys::transform_and_evaluate(int n, g_node** nodes, double (*transform)[4], ZEM3_solving_mode mode,
                                     ZEM3_dragging_result* result, double*)
{
    // The trailing double pointer is ignored, and ZEM3_DT_GENERAL is passed as the fixed last
    // argument.
    return m_system ? m_system->ZEM3_transform_and_evaluate(n, nodes, transform, mode, result, ZEM3_DT_GENERAL) : 0;
}

int amDimSys::transform_and_evaluate(g_node* node, double* p, double* q, ZEM3_solving_mode mode,
                                     ZEM3_dragging_result* result)
{
    return m_system ? m_system->ZEM3_transform_and_evaluate_ray(node, p, q, mode, result) : 0;
}
