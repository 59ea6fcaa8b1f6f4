#pragma once
// Feature classes of the history tests: two body-feature kinds (one derived
// from the other) whose regeneration records itself in a shared log and
// answers the next body of a fixed sequence.

#include "moModel_c.h"

#include <string>
#include <vector>

class gcBody_w;

struct regen_log {
    std::vector<std::string> calls;  // "<name>(<incoming body index>)"
    // Stand-in bodies: only their addresses are passed around, never read.
    char bodies[16] = {};
    gcBody_w* body(int i) { return reinterpret_cast<gcBody_w*>(&bodies[i]); }
    int index(gcBody_w* b) const
    {
        return b ? static_cast<int>(reinterpret_cast<const char*>(b) - bodies) : -1;
    }
};

class test_feature_c : public moBodyFeature_c {
    DECLARE_DYNAMIC(test_feature_c)
public:
    test_feature_c(moModel_c* model, const char* name, regen_log* log, int status = 0)
        : moBodyFeature_c(model), m_log(log), m_status(status)
    {
        setName(name);
    }
    gcBody_w* iRegenGeom(gcBody_w* body, int, utStatus_c* status, int) override
    {
        int in = m_log->index(body);
        m_log->calls.push_back(std::string(name()) + "(" + std::to_string(in) + ")");
        if (m_status)
            status->set(m_status, m_status / 10000);
        return m_log->body(in + 1);
    }
    void addParentFeatures(suObList& list) override
    {
        for (moFeature_c* p : parents)
            list.addUnique(p);
    }
    std::vector<moFeature_c*> parents;  // what the feature names as its parents

private:
    regen_log* m_log;
    int m_status;
};

class other_feature_c : public test_feature_c {
    DECLARE_DYNAMIC(other_feature_c)
public:
    using test_feature_c::test_feature_c;
};
