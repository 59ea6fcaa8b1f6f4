// The levels of the bend lines: breadth first from the fixed region (the
// marked face, the fixed line or the bends the flatten knows), a line one
// level above the lowest line it shares a flat face with; the side towards
// the lower level is the fixed one.

#include "bendLines.h"

#include "moOneBend_c.h"
#include "moProcessBends_c.h"
#include "moSurfaceId_c.h"

namespace {
enum : int { msg_zone_failed = 20018, msg_both_sides = 20027, msg_no_fixed_line = 20044, msg_marker_off_flat = 20045 };

void fail(utStatus_c& status, int id)
{
    status.set(id, utStatus_c::error);
}

// Side 0 touched gives the fixed side word 1, side 1 gives 0.
int fixed_side_of(int s)
{
    return s == 0 ? 1 : 0;
}
}  // namespace

// Finds a placed line at or below level limit that shares a face with q, and reports through side
// which side of q met it; side is left untouched when the answer is 0. The first match in list
// order wins, with side 0 tried before side 1.
int touchesLevel(const bendLineRecord& q, const bendLineRecords& L, int limit, int onFlatOnly, int& side)
{
    const gcEntityList_c mine[2] = {q.sideFaces(0), q.sideFaces(1)};
    for (const auto& p : L) {
        // A negative level means not yet placed. Callers pass the level below the one they are
        // filling, so a line placed in the same pass can't draw in its neighbours and levels grow
        // one step at a time.
        if (p.get() == &q || (onFlatOnly && !p->onFlat) || p->level < 0 || p->level > limit)
            continue;
        const gcEntityList_c theirs[2] = {p->sideFaces(0), p->sideFaces(1)};
        for (int s = 0; s < 2; ++s)
            if (mine[s].isIntersect(theirs[0]) || mine[s].isIntersect(theirs[1])) {
                side = s == 1 ? 1 : 0;
                return 1;
            }
    }
    return 0;
}

// Places the unplaced lines of one on-flat kind that lie next to an existing bend, all at the
// given level, and returns how many. It doesn't clear status, so the caller passes one that is
// already OK and tests it afterwards, because 0 also means that nothing was found.
int levelFromExistingBends(int level, int onFlatWanted, bendLineRecords& L, utStatus_c& status,
                           const bendLineRecords& X)
{
    int placed = 0;
    for (auto& p : L) {
        if (p->level >= 0 || (p->onFlat != 0) != (onFlatWanted != 0))
            continue;
        int touched = 0;
        for (int s = 0; s < 2; ++s)
            if (sideTouchesBend(p->sideFace(s), p->firstEdge(), X)) {
                p->level = level;
                p->side = fixed_side_of(s);
                ++touched;
            }
        // Existing bends on both sides would make both sides fixed, so no single fixed side can be
        // chosen.
        if (touched == 2) {
            fail(status, msg_both_sides);
            return 0;
        }
        placed += touched;
    }
    return placed;
}

// Handles only the lines on the flat. Those with a side face holding P get level 1; the rest
// follow by shared faces, or from existing bends when a pass places nothing. On success j is one
// past the last level tried, or unchanged when level 1 took them all.
int levelsFromMarker(const mgPoint_c* P, bendLineRecords& L, int& j, utStatus_c& status, const bendLineRecords& X)
{
    status.setOk();
    if (!P)
        return 0;
    int m = 0, placed = 0;
    for (auto& r : L) {
        if (!r->onFlat)
            continue;
        ++m;
        for (int s = 0; s < 2; ++s) {
            const gcFace_w* f = r->sideFace(s);
            if (f && f->isPointOnPlane(*P, 1e-8) && f->isPointOn(*P, 1e-8) > 0) {
                r->level = 1;
                r->side = fixed_side_of(s);
                ++placed;
                break;
            }
        }
    }
    int left = m - placed;
    while (left > 0) {
        int progress = 0;
        for (auto& r : L) {
            if (!r->onFlat || r->level > 0)
                continue;
            int side = 0;
            // At j = 1 the limit is 0, below the levels given here. With three lines in a row, the
            // marker beside the first and no existing bends, j = 2 places the second and j = 3 the
            // third.
            if (touchesLevel(*r, L, j - 1, 1, side)) {
                r->level = j;
                r->side = 1 - side;
                ++placed;
                ++progress;
                --left;
            }
        }
        if (!progress) {
            const int more = levelFromExistingBends(j, 1, L, status, X);
            if (!status.isOk())
                return 0;
            placed += more;
            left -= more;
        }
        // Bounds the loop: with three on-flat lines the pass at j = 4 fails, so a line joined to
        // nothing can't keep it running.
        if (m < j) {
            fail(status, msg_marker_off_flat);
            return 0;
        }
        ++j;
    }
    return placed;
}

// Seeds the walk from the marker and the existing bends, then, if they place nothing, from the
// fixed line d, and at last from the first line. A marker that fails is not an error here, since
// its walk has a status of its own.
int firstLevel(bendLineRecords& L, int d, int f, const mgPoint_c* P, int& j, utStatus_c& status,
               const bendLineRecords& X)
{
    status.setOk();
    if (L.empty())
        return 0;
    int placed = 0;
    if (P) {
        utStatus_c walk;
        placed = levelsFromMarker(P, L, j, walk, X);
        if (!walk.isOk()) {
            // The marker is given up: the walk starts again from the bends and the fixed line.
            j = 1;
            for (auto& r : L) {
                r->level = -1;
                // Clearing the flag lets the call below, which asks for lines off the flat,
                // consider every line.
                r->onFlat = 0;
            }
        }
    }
    placed += levelFromExistingBends(j, 0, L, status, X);
    if (!status.isOk())
        return 0;
    if (placed > 0)
        return placed;
    if (d != -1) {
        for (auto& r : L)
            if (!r->line) {
                fail(status, msg_no_fixed_line);
                return 0;
            }
        for (auto& r : L)
            if (r->lineId() == d) {
                r->level = 1;
                // f is the index of the fixed side, while side holds the opposite number: f = 0
                // stores 1.
                r->side = 1 - f;
                ++placed;
            }
    }
    // Also reached when d matches none of the lines. Something must start the walk; the stored 0
    // makes side 1 of the first line the fixed one.
    if (placed == 0) {
        L.front()->level = 1;
        L.front()->side = 0;
        placed = 1;
    }
    return placed;
}

// Extends the first level over all the lines, then replaces ids with the line ids sorted by level
// and fills sides in step, so that sides[i] belongs to ids[i]. On failure both vectors stay as
// they were.
utStatus_c& orderBendLines(utStatus_c& status, moProcessBends_c* feature, std::vector<int>& ids, bendLineRecords& L,
                           int d, int f, const mgPoint_c* P, std::vector<int>& sides, const bendLineRecords& X)
{
    int j = 1;
    utStatus_c first;
    const int placed = firstLevel(L, d, f, P, j, first, X);
    if (!first.isOk()) {
        fail(status, first.getMessageId());
        return status;
    }
    const int n = static_cast<int>(L.size());
    int left = n - placed;
    while (left > 0) {
        ++j;
        for (auto& r : L) {
            if (r->level > 0)
                continue;
            int side = 0;
            if (touchesLevel(*r, L, j - 1, 0, side)) {
                r->level = j;
                r->side = 1 - side;
                --left;
            }
        }
        // Ends the loop for a line that touches no placed one, which would otherwise never leave
        // it.
        if (j > n) {
            fail(status, msg_zone_failed);
            return status;
        }
    }
    for (const auto& r : L)
        if (r->level < 1) {
            fail(status, msg_zone_failed);
            return status;
        }
    std::vector<int> order;
    sides.clear();
    for (int level = 1; level <= j; ++level)
        for (const auto& r : L)
            if (r->level == level) {
                order.push_back(r->lineId());
                sides.push_back(r->side);
            }
    // Must follow the filling of order and sides, because renumberLines resets the levels and
    // overwrites the sides in L.
    if (feature->getRenumberOrders())
        renumberLines(feature, ids, L);
    ids = order;
    status = first;
    return status;
}

// Stricter than touchesLevel: the neighbour must have exactly this level, and its first edge must
// bound a side face of q.
int touchesLevelByEdge(const bendLineRecord& q, const bendLineRecords& L, int level, int& side)
{
    for (int s = 0; s < 2; ++s) {
        const gcFace_w* face = q.sideFace(s);
        gcEntityList_c coedges;
        if (!face || face->getCoEdges(coedges) == 0)
            return 0;
        for (gcEnt_w* item : coedges.items()) {
            const gcEdge_w* edge = static_cast<gcCoEdge_w*>(item)->edge();
            if (edge == q.firstEdge())
                continue;
            for (const auto& p : L)
                if (p->level == level && p->firstEdge() == edge) {
                    side = s == 1 ? 1 : 0;
                    return 1;
                }
        }
    }
    return 0;
}

int firstLevelFromBends(bendLineRecords& L, utStatus_c& status)
{
    status.setOk();
    int placed = 0;
    for (auto& p : L) {
        int met = 0;
        for (int s = 0; s < 2; ++s) {
            const gcFace_w* face = p->sideFace(s);
            gcEntityList_c coedges;
            if (!face || face->getCoEdges(coedges) == 0)
                return 0;
            for (gcEnt_w* item : coedges.items()) {
                auto* c = static_cast<gcCoEdge_w*>(item);
                // The line's own edge only leads to its other side, and a coedge without a partner
                // has no face across it.
                if (c->edge() == p->firstEdge() || !c->partner())
                    continue;
                moFeature_c* owner = moFace::featureOwner(c->partner()->face());
                if (owner && owner->IsKindOf(RUNTIME_CLASS(moOneBend_c))) {
                    p->level = 1;
                    p->side = fixed_side_of(s);
                    ++met;
                    break;
                }
            }
        }
        if (met == 2) {
            fail(status, msg_both_sides);
            return 0;
        }
        placed += met ? 1 : 0;
    }
    if (placed == 0 && !L.empty()) {
        L.front()->level = 1;
        L.front()->side = 0;
        placed = 1;
    }
    return placed;
}

// Works out bend orders by a second walk, over shared edges instead of shared faces. The result
// goes into the feature's line order map, which buildBendsFromLines reads afterwards; a walk that
// can't finish drops the map.
void renumberLines(moProcessBends_c* feature, const std::vector<int>&, bendLineRecords& L)
{
    std::map<int, int>* map = feature->getLineOrderMap();
    auto abandon = [&]() { feature->dropLineOrderMap(); };
    if (!map) {
        feature->setRenumberOrders(0);
        return;
    }
    for (auto& r : L)
        r->level = -1;
    utStatus_c s;
    const int placed = firstLevelFromBends(L, s);
    if (!s.isOk())
        return abandon();
    const int n = static_cast<int>(L.size());
    int left = n - placed, i = 1;
    while (left > 0) {
        for (auto& r : L) {
            if (r->level > 0)
                continue;
            int side = 0;
            if (touchesLevelByEdge(*r, L, i, side)) {
                r->level = i + 1;
                r->side = 1 - side;
                --left;
            }
        }
        // i is the level just searched. Three lines in a row get level 2 at i = 1 and level 3 at i
        // = 2, and the loop leaves with i = 3, the highest level.
        if (i + 1 > n)
            return abandon();
        ++i;
    }
    for (const auto& r : L)
        if (r->level < 1)
            return abandon();
    // Numbers run on across levels: lines at levels 1, 1 and 2 get 1, 2 and 3, with list order
    // deciding inside a level.
    int counter = 0;
    for (int k = 1; k <= i; ++k)
        for (const auto& r : L)
            if (r->level == k)
                (*map)[r->lineId()] = ++counter;
}
