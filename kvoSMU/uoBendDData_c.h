#pragma once
// The edit records of the sheet-metal pages: a copy of a feature's bend data
// (radius, allowance, use-parent flags) that a page edits and a command
// applies, and what the sheet-metal and one-bend pages add to it.

#include "moCommonBendData_c.h"
#include "uoDData_c.h"

class uoBendDData_c : public uoDData_c {
    DECLARE_DYNAMIC(uoBendDData_c)
public:
    // No parent, radius 0, allowance of kind 1 with K-factor 0.5.
    uoBendDData_c();
    ~uoBendDData_c() override = default;
    moCommonBendData_c& bendData() { return m_bendData; }

private:
    moCommonBendData_c m_bendData;
};

class uoSheetMetalDData_c : public uoBendDData_c {
    DECLARE_DYNAMIC(uoSheetMetalDData_c)
public:
    double thickness = 0.0;  // shown only, applied to nothing
    int autoRelief = 0;
    double reliefRatio = 0.0;
};

class uoOneBendDData_c : public uoBendDData_c {
    DECLARE_DYNAMIC(uoOneBendDData_c)
public:
    int bendSense = 1;  // 0 or 1
    double angle = 0.0;
    int order = 0;
    int extra = 0;  // the hidden check box's value, for the host's edit finish
};
