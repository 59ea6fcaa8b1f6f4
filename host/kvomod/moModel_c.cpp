/*
 * Runs the history: each live body feature before the rollback position gets the body left by the
 * one before it, and the last body is the answer. The rollback position is not stored separately
 * but read back from the flags that setRollbackPosition writes on the features. Shared parameters
 * are looked up or made on request and outlive the features.
 */
#include "moModel_c.h"

#include "gcBody_w.h"

IMPLEMENT_DYNCREATE(moParameter_c, CObject)
IMPLEMENT_DYNCREATE(moLengthParameter_c, moParameter_c)
IMPLEMENT_DYNAMIC(moModel_c, moConcept_c)

moSharedParams_c::~moSharedParams_c()
{
    for (moParameter_c* p : m_params)
        delete p;
}

moParameter_c* moSharedParams_c::get(const CRuntimeClass* cls, const CString& name, double value, int* created)
{
    if (created)
        *created = 0;
    if (!cls || !cls->IsDerivedFrom(RUNTIME_CLASS(moParameter_c)))
        return nullptr;
    // The class must match exactly, so a plain and a length parameter of one name are two entries.
    // A match keeps its own value; the argument serves only a new parameter.
    for (moParameter_c* p : m_params)
        if (p->GetRuntimeClass() == cls && p->getName() == name)
            return p;
    CObject* made = cls->CreateObject();
    if (!made)
        return nullptr;
    auto* p = static_cast<moParameter_c*>(made);
    p->setName(name);
    p->setValue(value);
    m_params.push_back(p);
    if (created)
        *created = 1;
    return p;
}

moModel_c::~moModel_c()
{
    // Done here because the base destructor runs after m_shared is gone; it then finds an empty
    // list.
    clearHistory();
}

void moModel_c::clearHistory()
{
    deleteAllFeatures();
    for (CObject* o : m_unfiled)
        delete o;
    m_unfiled.clear();
}

void moModel_c::setRollbackPosition(moFeature_c* feature)
{
    bool behind = false;
    for (int i = 0; i < getFeatureCount(); ++i) {
        moFeature_c* f = getFeatureAt(i);
        // With history A, B, C and B given, B and C get the flag and A loses it. A feature not in
        // the list acts like null: the flag is cleared throughout.
        if (f == feature)
            behind = true;
        unsigned flags = f->getFlags() & ~unsigned(moFeature_c::flagRolledBack);
        f->setFlags(behind ? flags | moFeature_c::flagRolledBack : flags);
    }
}

moFeature_c* moModel_c::getRollbackPosition() const
{
    for (int i = 0; i < getFeatureCount(); ++i)
        if (getFeatureAt(i)->isRolledBack())
            return getFeatureAt(i);
    return nullptr;
}

gcBody_w* moModel_c::regenerate(gcBody_w* body, utStatus_c& status, bool replaceBodies)
{
    for (int i = 0; i < getFeatureCount(); ++i) {
        moFeature_c* f = getFeatureAt(i);
        if (f->isRolledBack())
            break;
        if (f->getState() == moFeature_c::stateDeleted || !f->IsKindOf(RUNTIME_CLASS(moBodyFeature_c)))
            continue;
        utStatus_c own;
        m_working = body;
        gcBody_w* out = static_cast<moBodyFeature_c*>(f)->iRegenGeom(body, 0, &own, 0);
        m_working = nullptr;
        // If the feature answers null, the old body is still destroyed and null goes on to the
        // next feature.
        if (replaceBodies && out != body && body)
            body->destroy(0);
        body = out;
        f->setLastStatus(own);
        f->setNeedsUpdate(0, 1);
        status.isOk(own);
    }
    return body;
}

namespace {
// The model's values are shown as they are held (metres, radians, numbers).
const moUnit_c length_unit{"m", 1.0}, angle_unit{"rad", 1.0}, float_unit{"", 1.0}, number_unit{"", 1.0};
}  // namespace

const moUnit_c* moModel_c::getDefaultLengthUnit() const
{
    return &length_unit;
}

const moUnit_c* moModel_c::getDefaultAngleUnit() const
{
    return &angle_unit;
}

const moUnit_c* moModel_c::getDefaultFloatNumberUnit() const
{
    return &float_unit;
}

const moUnit_c* moModel_c::getDefaultNumberUnit() const
{
    return &number_unit;
}
