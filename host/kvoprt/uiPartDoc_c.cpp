/*
 * Gets the part of a document, and files a new feature in a part and regenerates it.
 */
#include "uiPartDoc_c.h"

#include "moPart_c.h"

moPart_c* uiPartDoc_c::part(uiModelDoc_c* document)
{
    return document && document->getDocumentKind() == uiModelDoc_c::partDocument ? document->getPart() : nullptr;
}

utStatus_c uiPartDoc_c::sFinishFeature(moPart_c* part, moFeature_c* feature, moUpdateEngine_c*, moProfileFeature_c*,
                                       int)
{
    if (!part || !feature)
        return {0, utStatus_c::error};
    if (!feature->getOwner())
        part->addFeature(feature);
    // Gathers the whole history's status; the caller is given only the feature's own.
    utStatus_c all;
    part->regenerateBody(all);
    return feature->getLastStatus();
}
