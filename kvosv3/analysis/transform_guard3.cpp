/*
 * Saves a record's transform matrix, or the identity's when it has none, and resets the transform;
 * restore writes the matrix back.
 */
#include "analysis/analysis_services3.h"

#include "model/geometry_cache3.h"

transform_guard3::transform_guard3(geometry_cache3& record) : record_(&record)
{
    rigid_transform3* t = record.current_transform();
    rigid_transform3 identity;
    (t ? *t : identity).get_matrix(saved_);
    if (t)
        t->set_identity();
}

void transform_guard3::restore()
{
    if (rigid_transform3* t = record_->current_transform())
        t->set_from_matrix(saved_);
}
