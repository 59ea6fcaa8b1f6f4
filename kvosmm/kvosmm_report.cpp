/*
 * Puts plain query and answer records in front of the bend features and the fold routine. Each
 * entry turns its query into the library's own objects, runs the same calls a feature uses, and
 * copies results, message ids and severities back out. Two entries work on a live flatten: one
 * appends a bend and its kernel record, the other searches a body and lets the bends take what
 * their records hold. The other two build temporary settings or a temporary record and keep
 * nothing between calls.
 */
#include "kvosmm_report.h"

#include "bendFaceLists.h"
#include "foldOneBend.h"
#include "gcBendData_c.h"
#include "moBendAllowData_c.h"
#include "moFlattenBends_c.h"
#include "moOneBend_c.h"
#include "moProcessBends_c.h"
#include "moSheetMetal_c.h"

void kvosmm_bend_allowance(const kvosmm_allowance_query& q, kvosmm_allowance_answer& answer)
{
    CString table(q.table);
    // No owner is passed, so the dimensions made here belong to no feature and go away with this
    // local object.
    moBendAllowData_c data(q.kind, q.kfactor, q.allowance, q.table ? &table : nullptr, nullptr);
    utStatus_c status;
    answer.allowance = data.getBendAllowance(q.thickness, q.angle, q.radius, status);
    // The table is loaded by now (or refused again the same way).
    utStatus_c again;
    // This call gets a status of its own, so the message and severity reported below are those of
    // the first lookup alone.
    answer.lessSetback = data.getAllowanceLessSetback(q.thickness, q.angle, q.radius, again);
    answer.messageId = status.getMessageId();
    answer.severity = status.getSeverity();
}

moOneBend_c* kvosmm_add_line_bend(moSheetMetalBendGroup_c* group, moProfileFeature_c* sketch, const mgPoint_c& start,
                                  const mgPoint_c& end, int fixedSide, double angle, int order)
{
    if (!group)
        return nullptr;
    // The kernel record needs a flatten: the group itself when it is one, or the one a
    // process-bends group holds. For another kind of group the bend is still made and returned,
    // but no record is appended.
    moFlattenBends_c* flatten = group->IsKindOf(RUNTIME_CLASS(moFlattenBends_c))
                                    ? static_cast<moFlattenBends_c*>(group)
                                    : group->IsKindOf(RUNTIME_CLASS(moProcessBends_c))
                                          ? static_cast<moProcessBends_c*>(group)->getFlatten()
                                          : nullptr;
    auto* bend = new moOneBend_c(group, nullptr, fixedSide);
    group->addBend(bend);
    bend->updateSketchLine(sketch, start, end);
    bend->setAngle(angle);
    bend->setOrder(order, 0);
    if (flatten) {
        auto* record = new gcBendData_c(gcBendData_c::lineBend);
        record->setUnBendData(bend);
        record->setAngle(angle);
        flatten->addBendData(record);
    }
    bend->setNeedsUpdate(0, 1);
    return bend;
}

void kvosmm_find_bends(moFlattenBends_c* flatten, gcBody_w* body, kvosmm_bend_search& answer)
{
    // Clearing the answer first means a null flatten yields default values and an empty bend list,
    // not leftovers of an earlier call.
    answer = kvosmm_bend_search();
    if (!flatten)
        return;
    utStatus_c found;
    flatten->findBends(&found, body);
    answer.searchId = found.getMessageId();
    answer.searchSeverity = found.getSeverity();
    if (found.isOk()) {
        utStatus_c tracked;
        flatten->trackBends(&tracked, body);
        answer.trackId = tracked.getMessageId();
        answer.trackSeverity = tracked.getSeverity();
    }
    moSheetMetalCommon_c* root = flatten->getRootSheetMetal();
    if (root && root->IsKindOf(RUNTIME_CLASS(moSheetMetal_c)))
        answer.thickness = static_cast<moSheetMetal_c*>(root)->getStoredThickness();
    // The loop also runs after a failed search, so the answer then lists whatever records the
    // flatten still holds. Records without a bend feature are left out.
    for (gcBendData_c* record : flatten->getBendDataArray()) {
        moOneBend_c* bend = moOneBend_c::fromRecord(record);
        if (!bend)
            continue;
        // The bend must take the record before it is read: angle, sense and reliefs come from the
        // bend, while the radius comes straight from the record.
        bend->takeBendData(record);
        kvosmm_found_bend b;
        b.angle = bend->getAngle();
        b.radius = record->getRadius();
        b.sense = bend->getBendSense();
        b.relief[0] = bend->getRelief(0);
        b.relief[1] = bend->getRelief(1);
        answer.bends.push_back(b);
    }
}

void kvosmm_fold_line(const kvosmm_fold_query& q, kvosmm_fold_answer& answer)
{
    answer = kvosmm_fold_answer();
    gcBendData_c record(gcBendData_c::lineBend);
    record.setAngle(q.angle);
    record.setRadius(q.radius);
    record.setBendLineStart(mgPoint_c(q.start[0], q.start[1], q.start[2]));
    record.setBendLineEnd(mgPoint_c(q.end[0], q.end[1], q.end[2]));
    record.setPreBendNormal(mgUnitVector_c(mgVector_c(q.normal[0], q.normal[1], q.normal[2])));
    record.setFixedToMovingDir(mgUnitVector_c(mgVector_c(q.fixedToMoving[0], q.fixedToMoving[1], q.fixedToMoving[2])));
    // The lists point at the record on this stack frame, so neither may outlive the call.
    bendFaceLists lists(1, &record);
    utStatus_c status;
    gcBody_w* moving = nullptr;
    std::vector<gcBody_w*> scratch;
    mgXform_c X;
    foldOneBend(status, q.flat, &record, q.thickness, q.allowance, lists, answer.folded, moving, scratch, 0, X);
    // The moving copy and the scratch bodies are the caller's to destroy, whatever the status
    // says. Only the folded body passes on to the caller of this function.
    if (moving)
        moving->destroy(0);
    for (gcBody_w* b : scratch)
        b->destroy(0);
    answer.messageId = status.getMessageId();
    answer.severity = status.getSeverity();
}
