#pragma once
// The kernel's bend finder and its companions: the bends of a sheet-metal
// body (pairs of coaxial cylinder faces of radii r and r + T with planar
// faces tangent to them on both sides), the thickness measured across the
// sheet from a face, and the bends made from given cylinder faces.

#include "gcBendData_c.h"
#include "gcEntityList_c.h"
#include "kvogc_api.h"

#include <map>
#include <vector>

class gcBody_w;
class gcCoEdge_w;
class gcFace_w;

// An edge the finder was given that is no bend edge: a message code (20033:
// an edge of a bend that is not its bend edge; 0: an edge of no bend) and the
// edge's two coedges (the one given first).
struct KVOGC_API smCandidateBend_s {
    int code = 0;
    gcCoEdge_w* coedge[2] = {nullptr, nullptr};
    // The bend among `bends` whose cylinders (or those of an adjacent bend)
    // the candidate's edge bounds; null when none.
    gcBendData_c* findOtherBendEdge(const std::vector<gcBendData_c*>& bends) const;
};

class KVOGC_API gcBendFinder {
public:
    // Finds the bends of `body`. `edges` holds coedges (or edges) that name
    // bends: a bend named by the straight edge of its inner cylinder takes
    // that edge's side as side 1; the bends no edge names are the additional
    // bends. R is the bend radius in force (accepted and unused: every radius
    // is found). T is the thickness (radii differ by T; T <= 0 takes any
    // difference); the measured thickness is the first bend's difference, T
    // without bends.
    gcBendFinder(gcBody_w* body, const gcEntityList_c& edges, double R, double T);
    // Destroys the records still in the bend list unless they were released.
    ~gcBendFinder();
    gcBendFinder(const gcBendFinder&) = delete;
    gcBendFinder& operator=(const gcBendFinder&) = delete;

    // Every bend found, in the body's face order of their inner cylinders.
    std::vector<gcBendData_c*>& getBends() { return m_bends; }
    // The bends that no given edge names (also in the bend list).
    std::vector<gcBendData_c*>& getAdditionalBends() { return m_additional; }
    std::vector<smCandidateBend_s>& getCandidates() { return m_candidates; }
    double getThickness() const { return m_thickness; }
    // The caller owns the records from now on.
    void release() { m_owned = false; }

    // The test seam: a hook called at the end of every search, free to edit
    // the lists (null: none).
    using hook_t = void (*)(gcBendFinder& finder);
    static void setTestHook(hook_t hook);

private:
    std::vector<gcBendData_c*> m_bends, m_additional;
    std::vector<smCandidateBend_s> m_candidates;
    double m_thickness = 0.0;
    bool m_owned = true;
};

// The planar faces parallel to `face` across the sheet (normal opposite, on
// the far side of its material, a point of the face or of `edge`'s middle
// seen straight across on them), nearest first, into `list`, with their
// distances in `distances`; T receives the nearest distance. Candidates
// farther than `factor` times the nearest are left out. Answers how many (0:
// none; T is left alone).
using gcFaceDistances_c = std::map<const gcFace_w*, double>;
KVOGC_API int gc_getOFCandidates(gcFace_w* face, gcEdge_w* edge, gcFaceDistances_c& distances, gcEntityList_c& list,
                                 double* T, double factor);

// Records for given faces that are bend cylinders no record of `bends`
// covers (with a coaxial cylinder T away when there is one). The new records
// go to `made`; those that no given face owns to `unowned` (the finder never
// makes such: every record comes from a given face). Answers how many were made.
KVOGC_API int gc_findPreMadeBends(gcBody_w* body, const std::vector<gcBendData_c*>& bends, const gcEntityList_c& faces,
                                  std::vector<gcBendData_c*>& made, std::vector<gcBendData_c*>& unowned, double T);
