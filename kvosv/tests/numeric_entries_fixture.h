#pragma once
// The numeric subsystem fixture for tests that set up member entries
// themselves.

#include "numeric_fixture.h"

// The subsystem fixture with member entries the test sets up itself: they are released
// (and their nodes forget them) with the subsystem.
class numeric_entries_fixture : public numeric_subsystem_fixture {
protected:
    void release() override
    {
        if (subsystem_)
            for (numeric_geometry_entry& e : subsystem_->members) {
                if (e.node)
                    e.node->numeric_entry = nullptr;
                e.release();
            }
        subsystem_.reset();
    }
};
