#pragma once
// The host's part documents: the part of a document, and the finishing of a
// new feature (filed in the part's history, the part regenerated).

#include "kvoprt_api.h"
#include "uiModelDoc_c.h"
#include "utStatus_c.h"

class moFeature_c;
class moPart_c;
class moProfileFeature_c;
class moUpdateEngine_c;

class KVOPRT_API uiPartDoc_c {
public:
    // The part of a document (null for another kind of document).
    static moPart_c* part(uiModelDoc_c* document);
    // Files the feature at the end of the part's history (unless it is filed
    // already) and regenerates the part; answers the feature's status. The
    // engine, the sketch and the flag are accepted and unused.
    static utStatus_c sFinishFeature(moPart_c* part, moFeature_c* feature, moUpdateEngine_c* engine,
                                     moProfileFeature_c* sketch, int flag);
};
