/*
 * Keeps points and lines in one list, in order of making, and finds them by searching for their
 * id. A line stores the ids of its two end points rather than coordinates, so lines can share a
 * point and follow it when it moves. Handles hold a sketch and an id and pass each request to the
 * sketch, which looks the entity up afresh, so deleting an entity leaves a handle that simply
 * finds nothing. The sketch must outlive its handles, since they keep a plain pointer to it.
 */
#include "sgSketch.h"

#include <algorithm>

IMPLEMENT_SERIAL(sgSketch, CObject, 0x80000001)

const sgSketch::entity* sgSketch::find(int id) const
{
    // The answer points into the vector, so it must not be kept across adding or deleting an
    // entity, which can move the elements.
    for (const entity& e : m_entities)
        if (e.id == id)
            return &e;
    return nullptr;
}

sgSketch::entity* sgSketch::find(int id)
{
    return const_cast<entity*>(static_cast<const sgSketch*>(this)->find(id));
}

int sgSketch::addOrFindPointNew(const mgPoint_c& p, double tol, void*)
{
    // The first match in order of making is taken, even if a later point lies closer: with points
    // at x = 0 and x = 0.4 and a tolerance of 0.5, asking for x = 0.3 answers the one at 0.
    for (const entity& e : m_entities)
        if (e.kind == kindPoint && e.at.isEqual(p, tol))
            return e.id;
    return addNewPoint(p, sgPointNormal, 0);
}

int sgSketch::addNewPoint(const mgPoint_c& p, int type, int)
{
    // The z coordinate is dropped to keep the point in the sketch plane. The counter goes up with
    // each entity and deleting does not turn it back, so an old handle does not come to name a
    // newer entity.
    entity e{m_nextId++, kindPoint, mgPoint_c(p.x(), p.y(), 0.0)};
    e.type = type;
    m_entities.push_back(e);
    return e.id;
}

int sgSketch::addLine(int startId, int endId, int)
{
    if (!isPoint(startId) || !isPoint(endId))
        return -1;
    entity e{m_nextId++, kindLine, mgPoint_c()};
    e.start = startId;
    e.end = endId;
    m_entities.push_back(e);
    return e.id;
}

int sgSketch::deleteEntity(int id)
{
    const entity* e = find(id);
    if (!e)
        return 0;
    if (e->kind == kindPoint)
        m_entities.erase(std::remove_if(m_entities.begin(), m_entities.end(),
                                        [id](const entity& l) { return l.kind == kindLine && (l.start == id || l.end == id); }),
                         m_entities.end());
    m_entities.erase(std::remove_if(m_entities.begin(), m_entities.end(), [id](const entity& x) { return x.id == id; }),
                     m_entities.end());
    return 1;
}

std::vector<int> sgSketch::getPntArr() const
{
    std::vector<int> ids;
    for (const entity& e : m_entities)
        if (e.kind == kindPoint)
            ids.push_back(e.id);
    return ids;
}

std::vector<int> sgSketch::getLinArr() const
{
    std::vector<int> ids;
    for (const entity& e : m_entities)
        if (e.kind == kindLine)
            ids.push_back(e.id);
    return ids;
}

bool sgSketch::getPoint(int id, mgPoint_c& p) const
{
    const entity* e = find(id);
    if (!e || e->kind != kindPoint)
        return false;
    p = e->at;
    return true;
}

int sgSketch::getPointType(int id) const
{
    const entity* e = find(id);
    return e && e->kind == kindPoint ? e->type : -1;
}

bool sgSketch::setPoint(int id, const mgPoint_c& p)
{
    entity* e = find(id);
    if (!e || e->kind != kindPoint)
        return false;
    // Lines on this point move with it, as they look their ends up by id.
    e->at = mgPoint_c(p.x(), p.y(), 0.0);
    return true;
}

bool sgSketch::getLineEnds(int id, int& startId, int& endId) const
{
    const entity* e = find(id);
    if (!e || e->kind != kindLine)
        return false;
    startId = e->start;
    endId = e->end;
    return true;
}

bool sgSketch::isPermanent(int id) const
{
    const entity* e = find(id);
    return e && e->permanent;
}

void sgSketch::setPermanent(int id, bool on)
{
    if (entity* e = find(id))
        e->permanent = on;
}

int sgSketch::getLinArrI(int id) const
{
    const std::vector<int> lines = getLinArr();
    for (size_t i = 0; i < lines.size(); ++i)
        if (lines[i] == id)
            return static_cast<int>(i);
    return -1;
}

int sgSketch::getExternalReferences(int id) const
{
    const entity* e = find(id);
    return e ? e->references : 0;
}

void sgSketch::addExternalReference(int id, int delta)
{
    // The count stops at zero, so dropping one reference too many does not cancel a later one.
    if (entity* e = find(id))
        e->references = std::max(0, e->references + delta);
}

int sgSketch::getWord(int id) const
{
    const entity* e = find(id);
    return e ? e->word : 0;
}

void sgSketch::setWord(int id, int word)
{
    if (entity* e = find(id))
        e->word = word;
}

bool sgSketch::isExternal(int id) const
{
    const entity* e = find(id);
    return e && e->external;
}

void sgSketch::setExternal(int id, bool on)
{
    if (entity* e = find(id))
        e->external = on;
}

bool sgEntHandle::isValid() const
{
    return m_sketch && (m_sketch->isPoint(m_id) || m_sketch->isLine(m_id));
}

void sgEntHandle::makeSelfPermanent()
{
    if (m_sketch)
        m_sketch->setPermanent(m_id, true);
}

bool sgEntHandle::isNotPermanent() const
{
    // An entity that has been deleted, or a handle without a sketch, counts as not permanent.
    return !m_sketch || !m_sketch->isPermanent(m_id);
}

bool sgEntHandle::isExternal() const
{
    return m_sketch && m_sketch->isExternal(m_id);
}

void sgEntHandle::addExternalReference()
{
    if (m_sketch)
        m_sketch->addExternalReference(m_id, 1);
}

void sgEntHandle::removeExternalReference()
{
    if (m_sketch)
        m_sketch->addExternalReference(m_id, -1);
}

void sgEntHandle::doDelete()
{
    if (m_sketch)
        m_sketch->deleteEntity(m_id);
}

bool sgPointHandle::isValid() const
{
    // Stricter than the base handle, which accepts either kind: a point handle holding a line's id
    // is not valid.
    return m_sketch && m_sketch->isPoint(m_id);
}

mgPoint_c sgPointHandle::center() const
{
    // Stays the default point when the id names no point, so callers who need to tell the
    // difference ask isValid first.
    mgPoint_c p;
    if (m_sketch)
        m_sketch->getPoint(m_id, p);
    return p;
}

int sgPointHandle::getType() const
{
    return m_sketch ? m_sketch->getPointType(m_id) : -1;
}

bool sgLineHandle::isValid() const
{
    return m_sketch && m_sketch->isLine(m_id);
}

namespace {
mgPoint_c line_end(const sgSketch* sketch, int id, bool start)
{
    int s = -1, e = -1;
    mgPoint_c p;
    // Two lookups: the line gives the ids of its ends, then the chosen id gives the coordinates.
    // If the line is missing, the default point is answered.
    if (sketch && sketch->getLineEnds(id, s, e))
        sketch->getPoint(start ? s : e, p);
    return p;
}

void move_line_end(sgSketch* sketch, int id, bool start, const mgPoint_c& p)
{
    int s = -1, e = -1;
    // Moves the shared end point, not a copy belonging to this line, so other lines ending there
    // change too.
    if (sketch && sketch->getLineEnds(id, s, e))
        sketch->setPoint(start ? s : e, p);
}
}  // namespace

mgPoint_c sgLineHandle::getStartPt() const
{
    return line_end(m_sketch, m_id, true);
}

mgPoint_c sgLineHandle::getEndPt() const
{
    return line_end(m_sketch, m_id, false);
}

void sgLineHandle::resetStartPtCoord(const mgPoint_c& p)
{
    move_line_end(m_sketch, m_id, true, p);
}

void sgLineHandle::resetEndPtCoord(const mgPoint_c& p)
{
    move_line_end(m_sketch, m_id, false, p);
}

void sgSketch::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_nextId << static_cast<DWORD>(m_entities.size());
        for (const entity& e : m_entities)
            ar << e.id << static_cast<int>(e.kind) << e.at.x() << e.at.y() << e.type << e.start << e.end
               << static_cast<BYTE>(e.permanent) << static_cast<BYTE>(e.external);
        return;
    }
    // An entity takes 38 bytes: a count the rest of the file cannot hold is refused.
    constexpr DWORD entity_bytes = 38;
    DWORD n;
    ar >> m_nextId >> n;
    // The fields add up as 4+4+8+8+4+4+4+1+1 = 38. With 100 bytes left, 100 / 38 gives 2, so a
    // count of 3 is refused. Dividing the bytes left, rather than multiplying the count, keeps a
    // huge count from overflowing. The test comes before the old entities are cleared.
    if (n > ar.GetBytesLeft() / entity_bytes)
        AfxThrowArchiveException(CArchiveException::endOfFile);
    m_entities.clear();
    for (DWORD i = 0; i < n; ++i) {
        int kind;
        double x, y;
        BYTE permanent, external;
        entity e{0, kindPoint, mgPoint_c()};
        ar >> e.id >> kind >> x >> y >> e.type >> e.start >> e.end >> permanent >> external;
        // Checked as a plain number before the cast, since the rest of the class tells points from
        // lines by this value.
        if (kind != kindPoint && kind != kindLine)
            AfxThrowArchiveException(CArchiveException::badIndex);
        e.kind = static_cast<kind_e>(kind);
        e.at = mgPoint_c(x, y, 0.0);
        e.permanent = permanent != 0;
        e.external = external != 0;
        m_entities.push_back(e);
    }
}

void sgEntHandle::Serialize(CArchive& ar)
{
    // The sketch is not in the record, so a handle being read must already have been constructed
    // on the right one.
    if (ar.IsStoring())
        ar << m_id;
    else
        ar >> m_id;
}
