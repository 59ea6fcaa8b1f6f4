#pragma once
// The bend radius and allowance settings every sheet-metal feature carries:
// its own radius dimension and allowance data, or its parent feature's.

#include "kvosmm_api.h"

#include <optional>

class CArchive;
class moBendAllowData_c;
class moDisplayDim_c;
class moModelFeature_c;
class moSheetMetalCommon_c;

class moCommonBendData_c {
public:
    // init with no owner feature.
    KVOSMM_API moCommonBendData_c(moSheetMetalCommon_c* parent, double radius, const moBendAllowData_c* allowData);
    // Both flags -1, no allowance data, no radius dimension, no parent (the loader fills it).
    KVOSMM_API moCommonBendData_c();
    KVOSMM_API ~moCommonBendData_c();
    moCommonBendData_c(const moCommonBendData_c&) = delete;
    moCommonBendData_c& operator=(const moCommonBendData_c&) = delete;

    // A radius below 0 follows the parent's; no allowance data follows the
    // parent's, given data is copied for `owner`. The radius dimension is made
    // on the parent's filed model, owned by `owner` (number 1, -1 without).
    void init(moSheetMetalCommon_c* parent, double radius, const moBendAllowData_c* allowData,
              moModelFeature_c* owner);

    // The radius (allowance data) of the first record up the parent links that
    // does not follow its parent.
    KVOSMM_API double getBendRadius() const;
    KVOSMM_API void setBendRadius(double radius);
    KVOSMM_API moBendAllowData_c* getAllowanceData() const;
    // Takes the other's settings: a copy of its allowance data (when it has
    // any) for `owner`, its radius value, parent and flags.
    KVOSMM_API void set(const moCommonBendData_c& other, moSheetMetalCommon_c* owner);
    // The radius dimension unless the radius follows the parent.
    moDisplayDim_c* getOwnRadiusDim() const;

    // The record in a part document (radius dimension, parent, allowance data,
    // flags); documents older than 470 hold a raw radius until the second pass.
    void serialize(CArchive& ar);
    // The raw values of an old document (version `version`) become dimensions of `feature`.
    void convertLegacyValues(moModelFeature_c* feature, int version);
    // Every dimension gets `feature` as its owner.
    void attachDims(moModelFeature_c* feature);

    int getUseParentAllowance() const { return m_useParentAllowance; }
    int getUseParentRadius() const { return m_useParentRadius; }
    void setUseParentAllowance(int on) { m_useParentAllowance = on; }
    void setUseParentRadius(int on) { m_useParentRadius = on; }
    moBendAllowData_c* getOwnAllowanceData() const { return m_allowData; }
    // Takes allowance data of its own (owned; what it had goes).
    KVOSMM_API void setOwnAllowanceData(moBendAllowData_c* data);
    moDisplayDim_c* getRadiusDim() const { return m_radiusDim; }
    moSheetMetalCommon_c* getParent() const { return m_parent; }

private:
    int m_useParentAllowance = -1;
    int m_useParentRadius = -1;
    moBendAllowData_c* m_allowData = nullptr;
    moDisplayDim_c* m_radiusDim = nullptr;
    moSheetMetalCommon_c* m_parent = nullptr;
    std::optional<double> m_rawRadius;
};
