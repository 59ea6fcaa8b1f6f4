/*
 * Adapts the generic body-feature selection to sheet-metal features. Each override asks
 * getFeature() for the selected feature, tests its run-time class and falls back on the base class
 * or a null answer when the class doesn't fit. iSupportsAction tells whether deletion is offered,
 * and doDelete checks a single bend again before it acts.
 */
#include "uoSelBend_c.h"

#include "moOneBend_c.h"
#include "moProcessBends_c.h"
#include "moSheetMetalBendGroup_c.h"
#include "smu_messages.h"
#include "suArrays.h"
#include "uiEditSheetMetalCmd_c.h"
#include "uiModelDoc_c.h"

IMPLEMENT_DYNCREATE(uoSelBend_c, uoSelBodyFeature_c)

uoSelBend_c::~uoSelBend_c() = default;

int uoSelBend_c::doPopup(uiBaseView_c* view, uiPopup_c* popup)
{
    const int result = uoSelBodyFeature_c::doPopup(view, popup);
    moFeature_c* feature = getFeature();
    // The item needs at least one bend to order; when it is added, the answer is 1 whatever the
    // base class returned.
    if (popup && feature && feature->IsKindOf(RUNTIME_CLASS(moProcessBends_c)) &&
        static_cast<moProcessBends_c*>(feature)->getAllBends(nullptr, 0) > 0) {
        popup->appendUniqueItem(0, smu_command_bend_order, 0, nullptr);
        return 1;
    }
    return result;
}

int uoSelBend_c::doDelete()
{
    moFeature_c* feature = getFeature();
    if (feature && feature->IsKindOf(RUNTIME_CLASS(moOneBend_c))) {
        auto* bend = static_cast<moOneBend_c*>(feature);
        // A refused bend returns here, before its group or the base class has been touched.
        if (!bend->canBeDeletedByUser())
            return 0;
        moConcept_c* owner = bend->getOwner();
        // The group gives up the bend first, while the bend still exists; the base class deletes
        // it afterwards.
        if (owner && owner->IsKindOf(RUNTIME_CLASS(moSheetMetalBendGroup_c)))
            static_cast<moSheetMetalBendGroup_c*>(owner)->removeBend(bend);
    }
    return uoSelBodyFeature_c::doDelete();
}

int uoSelBend_c::iSupportsAction(int action, void* context)
{
    int result = uoSelBodyFeature_c::iSupportsAction(action, context);
    if (action != actionDelete)
        return result;
    moFeature_c* feature = getFeature();
    if (!feature)
        return result;
    // This can only raise the answer to 1; for a bend that can't be deleted, the base answer
    // stands.
    if (feature->IsKindOf(RUNTIME_CLASS(moOneBend_c)) && static_cast<moOneBend_c*>(feature)->canBeDeletedByUser())
        result = 1;
    if (feature->IsKindOf(RUNTIME_CLASS(moProcessBends_c))) {
        // A process-bends feature goes only with a selected sheet-metal
        // feature it depends on.
        uiModelDoc_c* document = getDocument();
        std::vector<uoSelectedObj_c*> selected;
        if (document)
            document->getSelectionMan()->getAllSelectedObj(selected, nullptr);
        for (uoSelectedObj_c* other : selected) {
            if (other == this || !other->IsKindOf(RUNTIME_CLASS(uoSelFeature_c)))
                continue;
            moFeature_c* f = static_cast<uoSelFeature_c*>(other)->getFeature();
            if (!f || !f->IsKindOf(RUNTIME_CLASS(moSheetMetalCommon_c)))
                continue;
            suObList children;
            f->getHardChildren(children, 1, 0);
            if (children.Find(feature))
                return 1;
        }
        // Overrides even a positive base answer. Without a document the selection list stays
        // empty, so the answer is 0 as well.
        return 0;
    }
    return result;
}

uiEditFeatDefCmd_c* uoSelBend_c::createEditDefCommand(uiModelDoc_c* document)
{
    moFeature_c* feature = getFeature();
    if (!feature || !feature->IsKindOf(RUNTIME_CLASS(moSheetMetalCommon_c)))
        return nullptr;
    return new uiEditSheetMetalCmd_c(document, static_cast<moSheetMetalCommon_c*>(feature), nullptr);
}
