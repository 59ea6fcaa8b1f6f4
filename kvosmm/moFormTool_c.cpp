/*
 * Presses a tool body into a sheet and hands back the formed sheet as a new body. On regeneration
 * the instance places a copy of its tool, cuts that volume out of a copy of the sheet, shells the
 * parts of the tool outside the sheet and unites those shells with the cut sheet. The placed copy
 * is the state these steps share, so placing has to come first. The other feature reaches its tool
 * through a part and marks the faces to open with a tracking id, which the shelling step reads
 * from the faces of its own copy.
 */
#include "moFormTool_c.h"

#include "gcAttrib_w.h"
#include "gcBody_w.h"
#include "gcEntityList_c.h"
#include "gcOwned.h"
#include "gcTopology_w.h"
#include "mgXform_c.h"
#include "moFaceVizProps_c.h"
#include "moPart_c.h"
#include "moSurfaceId_c.h"
#include "sm_messages.h"
#include "ut_strings.h"
#include "utStatus_c.h"

#include <memory>

IMPLEMENT_SERIAL(moFormTool_c, moBodyFeature_c, 0x80000001)
IMPLEMENT_SERIAL(moFormToolInstance_c, moBodyFeature_c, 0x80000001)

namespace {

using body_ptr = gcBodyPtr;

// Null entries are skipped, so a caller keeps a body by clearing its slot before the call.
void destroy_all(std::vector<gcBody_w*>& bodies, size_t from = 0)
{
    for (size_t i = from; i < bodies.size(); ++i)
        if (bodies[i])
            bodies[i]->destroy(0);
    bodies.resize(from);
}

}  // namespace

// ---------------------------------------------------------------- the tool

moFormTool_c::moFormTool_c(moBodyFeature_c* parent, moPart_c* toolPart)
    : moBodyFeature_c(parent ? parent->getModelOwner() : nullptr), m_toolPart(toolPart)
{
    // Without a parent the feature has no model and is not added to any feature list.
    if (parent) {
        parent->addNewFeature(this, nullptr, 1);
        setOwner(parent);
    }
}

gcBody_w* moFormTool_c::getBody() const
{
    return m_toolPart ? m_toolPart->getBody() : nullptr;
}

void moFormTool_c::markFacesToPierce()
{
    const moFaceVizProps_c* props = m_toolPart ? m_toolPart->getFaceVizProps() : nullptr;
    gcBody_w* body = getBody();
    if (!props || !body)
        return;
    // Faces without a visual record, or with another value, keep the tracking id they had.
    for (gcFace_w* f = body->getFirstFace(); f; f = f->getNextInBody()) {
        const moFaceVizProp_s* prop = props->findFaceProp(f);
        if (prop && prop->value == 255)
            f->setTrackingId(sm_track_pierce);
    }
}

void moFormTool_c::getTypeName(CString& text) const
{
    text = ut_String(sm_str_form_tool);
}

gcBody_w* moFormTool_c::iRegenGeom(gcBody_w* body, int, utStatus_c*, int)
{
    setNeedsUpdate(0, 1);
    return body;
}

// ---------------------------------------------------------------- the instance

moFormToolInstance_c::moFormToolInstance_c(moModel_c* model, gcBody_w* toolBody, const mgPoint_c& placement,
                                           double thickness)
    : moBodyFeature_c(model), m_thickness(thickness), m_toolBody(toolBody), m_placement(placement)
{
}

moFormToolInstance_c::~moFormToolInstance_c()
{
    // The placed tool is a separate copy, so the two calls never destroy the same body.
    if (m_placedTool)
        m_placedTool->destroy(0);
    if (m_toolBody)
        m_toolBody->destroy(0);
}

void moFormToolInstance_c::getTypeName(CString& text) const
{
    text = ut_String(sm_str_form_tool_instance);
}

void moFormToolInstance_c::placeTool()
{
    // Each regeneration places a fresh copy: moving the stored body itself
    // would move the formed shape further at every rebuild.
    if (m_placedTool)
        m_placedTool->destroy(0);
    // Cleared before the early return, so no pointer to the destroyed copy stays behind.
    m_placedTool = nullptr;
    if (!m_toolBody)
        return;
    m_placedTool = m_toolBody->copy(1, 0);
    // The move is a pure shift: a placement of (10, 5, 0) adds 10 to x and 5 to y of every point,
    // without turning the tool.
    m_placedTool->applyXform(mg_TranslateXform(m_placement - mgPoint_c(0, 0, 0)));
    // The placed copy carries this feature's ids from the start, as a moved
    // stored body would after its first rebuild: the hole the copy cuts into
    // the sheet then has the same ids as the cup's faces it meets.
    assignToolFaceIds();
}

void moFormToolInstance_c::assignToolFaceIds()
{
    gcBody_w* tool = workingTool();
    if (!tool)
        return;
    // Ids brought along by the copy go first, so that a face ends up with this feature's id alone.
    gcAttrib_w::destroyAllOnBody(tool, &gcFaceIdAttrib_w::faceId_ad);
    int number = 0;
    // The number is the face's place in body order, so ids repeat from one rebuild to the next as
    // long as the copies list their faces in the same order.
    for (gcFace_w* f = tool->getFirstFace(); f; f = f->getNextInBody())
        moFace::assignId(f, moSurfaceId_c::makeFromSktEntSurfaceId(this, ++number));
}

void moFormToolInstance_c::makeFormedShells(utStatus_c* status, gcBody_w* sheet, std::vector<gcBody_w*>& shells)
{
    utStatus_c working;
    gcBody_w* tool = workingTool();
    if (!tool || !sheet) {
        working.set(sm_msg_form_tool_without_body, utStatus_c::error);
        if (status)
            *status = working;
        return;
    }
    // Repeats what `placeTool` did, with the same result; it matters when no tool was placed and
    // the stored body is used instead.
    assignToolFaceIds();
    body_ptr t(tool->copy(1, 0));
    body_ptr s(sheet->copy(1, 1));
    // Every tool face must have a nonzero tracking id before the subtraction: in the pieces, id 0
    // then tells a face that came from the sheet.
    for (gcFace_w* f = t->getFirstFace(); f; f = f->getNextInBody())
        if (f->getTrackingId() != sm_track_pierce)
            f->setTrackingId(sm_track_tool);

    // The tool less the sheet: the pieces of the tool outside the sheet.
    std::vector<gcBody_w*> pieces;
    int count = 0;
    gcBody_w* sheetArg = s.get();
    if (gcBoolHelper_c::doBodyBoolean(gcBoolHelper_c::subtractType, t.get(), 1, &sheetArg, count, pieces) != 0)
        working.set(sm_msg_form_tool_not_shelled, utStatus_c::error);
    for (size_t i = 0; working.isOk() && i < pieces.size(); ++i) {
        gcBody_w* piece = pieces[i];
        gcEntityList_c open;
        for (gcFace_w* f = piece->getFirstFace(); f; f = f->getNextInBody())
            if (f->getTrackingId() == 0 || f->getTrackingId() == sm_track_pierce)
                open.add(f);
        // A piece with nothing to open counts as a failure, for example one that does not touch
        // the sheet and has no face to pierce.
        if (open.count() == 0 ||
            piece->shellBody(open, m_thickness, 1, 1, getFlags() & flagThickenOption) != 0) {
            working.set(sm_msg_form_tool_not_shelled, utStatus_c::error);
            break;
        }
        shells.push_back(piece);
        // The shell now belongs to `shells`; the empty slot keeps `destroy_all` from destroying
        // it. Shells made before a later failure stay in the list.
        pieces[i] = nullptr;
    }
    destroy_all(pieces);
    if (status)
        *status = working;
}

// The incoming body is neither changed nor destroyed here. With a tool the answer is a new body;
// without one it is the incoming body itself.
gcBody_w* moFormToolInstance_c::iRegenGeom(gcBody_w* body, int, utStatus_c* status, int)
{
    utStatus_c result;
    if (!m_toolBody || !body) {
        // A default-made or loaded instance has no tool: the sheet as it comes.
        if (status)
            status->set(sm_msg_form_tool_without_body, utStatus_c::error);
        return body;
    }
    placeTool();
    body_ptr cut(body->copy(1, 1));
    {
        // A further copy does the cutting, which leaves the placed tool for `makeFormedShells`.
        body_ptr tool(m_placedTool->copy(1, 0));
        cut->subtract(tool.get());  // its own answer is not kept
    }
    std::vector<gcBody_w*> shells;
    // The uncut sheet is passed on purpose: subtracting `cut`, which already lacks the tool's
    // volume, would leave the whole tool instead of its parts outside the sheet.
    makeFormedShells(&result, body, shells);

    // The union's status joins the shelling's (the worse stays): a shell that
    // failed stays reported although the shells made before it are united.
    gcBody_w* formed = nullptr;
    if (!shells.empty()) {
        std::vector<gcBody_w*> united;
        int count = 0;
        utStatus_c unite;
        // Exactly one body must come out; a shell that does not meet the sheet would give two.
        if (gcBoolHelper_c::doBodyBoolean(gcBoolHelper_c::uniteType, cut.get(), static_cast<int>(shells.size()),
                                          shells.data(), count, united) != 0 ||
            united.size() != 1)
            unite.set(sm_msg_form_tool_not_united, utStatus_c::error);
        result.isOk(unite);
        if (united.size() == 1) {
            formed = united[0];
            // Emptied so that `destroy_all` does not destroy the body about to be returned.
            united.clear();
        }
        destroy_all(united);
        destroy_all(shells);
    }
    // With no shells, or no single united body, the sheet with just the hole is the answer, and
    // `release` keeps `body_ptr` from destroying it.
    if (!formed)
        formed = cut.release();
    if (status)
        *status = result;
    return formed;
}

CArchive& operator>>(CArchive& ar, moFormTool_c*& tool)
{
    return afx_extract(ar, tool);
}

CArchive& operator>>(CArchive& ar, moFormToolInstance_c*& instance)
{
    return afx_extract(ar, instance);
}
