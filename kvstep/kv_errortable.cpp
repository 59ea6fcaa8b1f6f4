// The add-in's error table: every failure of the STEP entity library and of the
// transfers is posted by one of these code names. Constructed at load in this
// order (the surface entry, 23, before the curve entry, 22); the messages are
// the exact texts the error log shows.

#include "bl_error.h"

namespace {

const KV_ErrorEntry error_table[] = {
    {"BL_ASSERTION_FAILURE", 1, "Assertion Failure"},
    {"BL_INDEX_OUT_OF_BOUNDS", 2, "Index Out of Bounds"},
    {"BL_PARSE_ERROR", 3, "Error During parsing"},
    {"BL_FILE_NOT_FOUND", 4, "File Not Found"},
    {"BL_INCOMPLETE_FILE", 5, "Incomplete file"},
    {"BL_MALINDEXED_RECORDS", 6, "Encountered malformed record index"},
    {"BL_NOT_AN_UINT", 7, "Encountered malformed unsigned integer"},
    {"BL_NOT_AN_INT", 8, "Encountered malformed integer"},
    {"BL_NOT_A_REAL", 9, "Encountered malformed real"},
    {"BL_MALFORMED_INTERVAL", 10, "Encountered malformed interval "},
    {"BL_MALFORMED_PTR", 11, "Encountered malformed entity index"},
    {"BL_ENTITY_NOT_SUPPORTED", 12, "Encountered unsupportted entity"},
    {"KV_LOOP_CREATE_FAILURE", 13, "Loop creation failure"},
    {"KV_SURFACE_CREATE_FAILURE", 14, "Surface creation  failure"},
    {"KV_SURFACE_KNIT_FAILURE", 15, "Knitting failure"},
    {"KV_TRIMSURF_CREATE_FAILURE", 16, "Surface trimming failure"},
    {"KV_SURFACE_TYPE_NOT_SUPPORTED", 17, "Unsupportted surface type"},
    {"KV_CURVE_TYPE_NOT_SUPPORTED", 18, "Unsupportted, curve type"},
    {"KV_NON_CONE_SINGULARITY", 19, "Singular spline surface"},
    {"KV_INCONS_SPLINE_CURVE", 20, "Inconsistent spline curve"},
    {"KV_PERIODIC_SURFACE_SEAM", 21, "Periodic surface with seam"},
    {"ST_UNSUPPORTED_SURFACE_TYPE", 23, "Unsupportted STEP surface type"},
    {"ST_UNSUPPORTED_CURVE_TYPE", 22, "Unsupportted STEP curve type"},
    {"ST_INCONS_REPRESENTATION_CNTXT", 24, "Inconsistent Representation context"},
    {"ST_INCONS_UNIT_CNTXT", 25, "Inconsistent Unit Assigned context"},
    {"ST_INCONS_SPLINE_CURVE_DATA", 26, "Encountered inconsistent spline curve data"},
    {"ST_INCONS_SPLINE_SURFACE_DATA", 27, "Encountered inconsistent spline surface data"},
    {"ST_NON_SOLID_DATA", 28, "No solid data in file"},
};

}  // namespace
