#pragma once
// Visual properties a part keeps for faces of its body (a word of values and a
// colour per face), found by the face's entity handle, which copies of the
// body keep.

#include "kvomod_api.h"

#include <map>

class gcFace_w;

struct moFaceVizProp_s {
    unsigned int value = 0;   // the first word: what the face is shown as (255: opened)
    unsigned int colour = 0;  // red, green and blue in the low three bytes
};

class KVOMOD_API moFaceVizProps_c {
public:
    // Gives the face these properties (replacing any it had).
    void setFaceProp(const gcFace_w* face, const moFaceVizProp_s& prop);
    // The face's properties; null when it has none.
    const moFaceVizProp_s* findFaceProp(const gcFace_w* face) const;
    int count() const { return static_cast<int>(m_props.size()); }

private:
    std::map<int, moFaceVizProp_s> m_props;
};
