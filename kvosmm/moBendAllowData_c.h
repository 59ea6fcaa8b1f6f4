#pragma once
// The bend-allowance settings of a sheet-metal feature: the kind (bend table,
// K-factor or allowance value), the K-factor and allowance as display
// dimensions, the bend-table file and, once read, its axes and values.

#include "afx.h"
#include "kvosmm_api.h"
#include "utStatus_c.h"

#include <optional>
#include <vector>

class CArchive;
class moDisplayDim_c;
class moModelFeature_c;
class fileAccess;

class moBendAllowData_c {
public:
    enum moAllowanceType_e { bendTable = 0, kFactor = 1, allowanceValue = 2 };

    // Dimensions made on the owner's model with the owner as feature (numbers
    // 2 and 3; -1 and -1 without an owner); the allowance is kept as given.
    KVOSMM_API moBendAllowData_c(int kind, double kfactor, double allowance, const CString* tableName,
                                 moModelFeature_c* owner);
    // Kind 1, no dimensions, no table name (the loader reads the rest).
    KVOSMM_API moBendAllowData_c();
    // Kind, flag word and table name of `source`, new dimensions with its
    // values for `owner`; the table is not copied.
    moBendAllowData_c(const moBendAllowData_c& source, moModelFeature_c* owner);
    KVOSMM_API ~moBendAllowData_c();
    moBendAllowData_c(const moBendAllowData_c&) = delete;
    moBendAllowData_c& operator=(const moBendAllowData_c&) = delete;

    int getKind() const { return m_kind; }
    void setKind(int kind) { m_kind = kind; }
    KVOSMM_API void setKfactor(double k);
    KVOSMM_API double getKfactor() const;
    // A value below 0.00001 (or not a number) is stored as 0.
    KVOSMM_API void setAllowance(double allowance);
    KVOSMM_API double getAllowance() const;
    // The table name into `name`; 1 when it is not empty.
    KVOSMM_API int getTableName(CString& name) const;
    // A different name drops the loaded table; the same name keeps it.
    KVOSMM_API void setTableName(const CString& name);
    int getFlags() const { return m_flags; }
    moDisplayDim_c* getKfactorDim() const { return m_kfactorDim; }
    moDisplayDim_c* getAllowanceDim() const { return m_allowanceDim; }

    // The allowance by kind for thickness T, angle A (radians) and radius R;
    // a bend-table failure falls back to the K-factor rule, its status kept
    // (the worse of it and what `status` held) for the caller.
    double getBendAllowance(double T, double A, double R, utStatus_c& status);
    // The allowance less the setback 2 R tan(A / 2).
    double getAllowanceLessSetback(double T, double A, double R, utStatus_c& status);
    // (K T + R) A.
    double getKfactorAllowance(double T, double A, double R) const;
    // The trilinear lookup in the table (read first when none is loaded).
    double getTableAllowance(double T, double A, double R, utStatus_c& status);
    // Reads the file named by the table name; on failure no table stays.
    void readTable(utStatus_c& status);
    void freeTable();

    // What is loaded: the axes (angles in radians) and the values, indexed
    // [thickness][angle][radius].
    bool hasTable() const { return m_hasTable; }
    std::vector<double> getThicknessAxis() const { return axis_values(m_thickness); }
    std::vector<double> getRadiusAxis() const { return axis_values(m_radius); }
    std::vector<double> getAngleAxis() const { return axis_values(m_angle); }
    double tableValue(int t, int a, int r) const;

    // The record in a part document (axes, table name, flag word, kind, the two
    // dimensions, the table values); documents older than 474 hold the
    // K-factor and allowance as raw values until the second pass.
    void serialize(CArchive& ar);
    // The raw values of an old document become dimensions of `feature`.
    void convertLegacyValues(moModelFeature_c* feature);
    // Every dimension gets `feature` as its owner.
    void attachDims(moModelFeature_c* feature);
    bool hasRawValues() const { return m_rawK.has_value() || m_rawAllowance.has_value(); }

    // The index of the entry below x on `axis` (-2 beyond the table), the span
    // to the entry above and the weight of the lower entry.
    static int findBracket(const void* axis, double x, double& span, double& weight);

private:
    static std::vector<double> axis_values(const void* axis);
    bool readAxesAndValues(fileAccess& file);
    static bool skipToBlock(fileAccess& file, const CString& keyword);
    void makeDims(double kfactor, double allowance, moModelFeature_c* owner);

    int m_kind = kFactor;
    moDisplayDim_c* m_kfactorDim = nullptr;
    moDisplayDim_c* m_allowanceDim = nullptr;
    CString m_tableName;
    int m_flags = 1;
    void* m_thickness = nullptr;  // growable arrays of doubles
    void* m_radius = nullptr;
    void* m_angle = nullptr;
    bool m_hasTable = false;
    std::vector<double> m_values;
    std::optional<double> m_rawK, m_rawAllowance;
};
