/*
 * Resolves a document to the part under edit and its sheet-metal features, then derives the
 * flat-pattern state from their rollback flags.
 */
#include "smu_context.h"

#include "moPart_c.h"
#include "moProcessBends_c.h"
#include "moSheetMetal_c.h"
#include "uiModelDoc_c.h"

uiModelDoc_c* smu_part_document(uiModelDoc_c* document)
{
    moComponent_c* target = document ? document->getEditTarget() : nullptr;
    return target ? uiModelDoc_c::documentOf(target->part()) : nullptr;
}

bool smu_find_context(uiModelDoc_c* document, smu_context& context)
{
    // Clears results of an earlier call; a false return can still leave document and model set, so
    // callers go by the result.
    context = smu_context();
    uiModelDoc_c* partDocument = smu_part_document(document);
    if (!partDocument || partDocument->getDocumentKind() != uiModelDoc_c::partDocument)
        return false;
    context.document = partDocument;
    // Model 1 is taken only on the primary thread while the second model is in use; otherwise
    // model 0.
    context.model = partDocument->getModel(partDocument->isSecondModelInUse() && su_IsPrimaryThread() ? 1 : 0);
    if (!context.model)
        return false;
    context.sheetMetal =
        static_cast<moSheetMetal_c*>(context.model->getNextFeature(nullptr, RUNTIME_CLASS(moSheetMetal_c)));
    context.processBends =
        static_cast<moProcessBends_c*>(context.model->getPreviousFeature(nullptr, RUNTIME_CLASS(moProcessBends_c)));
    // processBends may be null even on success.
    return context.sheetMetal != nullptr;
}

bool smu_is_flat_pattern_shown(const smu_context& context)
{
    return context.sheetMetal && context.processBends && context.processBends->isRolledBack() &&
           !context.sheetMetal->isRolledBack();
}
