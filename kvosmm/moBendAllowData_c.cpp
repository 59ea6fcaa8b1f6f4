/*
 * Computes the flat length a bend takes up, from a stored value, from the K-factor rule or by
 * interpolating in a table read from a text file. A request goes through the kind to one of these,
 * and a table lookup that fails ends in the K-factor rule. The file is read at the first lookup
 * that finds no table loaded; the axes, the values and the loaded mark then stay together until
 * freeTable drops them all, as a new table name or a load from an archive does. Archives of older
 * documents leave raw numbers behind, which must be converted into dimensions before the K-factor
 * and allowance can be read.
 */
#include "moBendAllowData_c.h"

#include "bend_table_limits.h"
#include "fileAccess.h"
#include "moDisplayDim_c.h"
#include "moFeature_c.h"
#include "sm_archive.h"
#include "sm_messages.h"
#include "suArchiveArray.h"
#include "suDynArray.h"
#include "ut_strings.h"

#include <cmath>
#include <cstdlib>

namespace {
// The number at the start of `text` (after white space); false when there is
// none or it is not finite (an axis or cell of "nan" or "inf" is not a value).
bool read_number(const char* text, double& value)
{
    char* end = nullptr;
    double v = std::strtod(text, &end);
    // On failure `value` is left untouched, so callers must test the answer before using it. Text
    // after the number is ignored.
    if (end == text || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

void* new_axis()
{
    return suDynArrayAlloc(8, 16, 1, 8);
}

void add_value(void*& axis, double v)
{
    // Appending may move the array, so the caller's pointer is replaced by the returned one; a
    // copy of the old pointer must not be used afterwards.
    axis = amDynamicArrayAdd(axis, &v);
}

int axis_count(const void* axis)
{
    return amDynamicArrayCount(axis);
}

double axis_at(const void* axis, int i)
{
    return static_cast<const double*>(axis)[i];
}

// Two equal consecutive entries leave a span of zero that no bracket can divide by.
bool has_zero_span(const void* axis)
{
    // Only neighbours are compared, because findBracket divides by the difference of neighbouring
    // entries and of no others.
    for (int i = 1; i < axis_count(axis); ++i)
        if (axis_at(axis, i) == axis_at(axis, i - 1))
            return true;
    return false;
}

// The growable arrays of an axis hold doubles; a record's could hold another size.
bool axis_is_doubles(const void* axis)
{
    // The element size is read from the int at the start of the header, which lies just before the
    // first element. A null axis passes, as it has no elements to misread.
    return !axis || *reinterpret_cast<const int*>(static_cast<const char*>(axis) - su_DynArrayHeaderSize()) == 8;
}

bool holds(const CString& line, const CString& keyword)
{
    // An empty keyword matches nothing; without this test it could be found in any line.
    return !keyword.IsEmpty() && line.Find(keyword) >= 0;
}
}  // namespace

moBendAllowData_c::moBendAllowData_c(int kind, double kfactor, double allowance, const CString* tableName,
                                     moModelFeature_c* owner)
    : m_kind(kind)
{
    if (tableName)
        m_tableName = *tableName;
    makeDims(kfactor, allowance, owner);
}

moBendAllowData_c::moBendAllowData_c() = default;

// The loaded mark starts out false in the copy, so its first table lookup reads the file again.
moBendAllowData_c::moBendAllowData_c(const moBendAllowData_c& source, moModelFeature_c* owner)
    : m_kind(source.m_kind), m_tableName(source.m_tableName), m_flags(source.m_flags)
{
    makeDims(source.getKfactor(), source.getAllowance(), owner);
}

moBendAllowData_c::~moBendAllowData_c()
{
    freeTable();
    delete m_kfactorDim;
    delete m_allowanceDim;
}

void moBendAllowData_c::makeDims(double kfactor, double allowance, moModelFeature_c* owner)
{
    // Without an owner there is no model either, and the dimensions get the number -1 in place of
    // 2 and 3.
    moModel_c* model = owner ? owner->getModelOwner() : nullptr;
    m_kfactorDim = new moDisplayDim_c(model, RUNTIME_CLASS(moScalerDim_c), kfactor, owner, owner ? 2 : -1);
    m_allowanceDim = new moDisplayDistanceDim_c(model, RUNTIME_CLASS(moScalerDim_c), allowance, owner, owner ? 3 : -1);
}

void moBendAllowData_c::setKfactor(double k)
{
    // The dimension can be missing on a default-constructed object or after loading an older
    // document; it is then made without model or feature.
    if (!m_kfactorDim)
        m_kfactorDim = new moDisplayDim_c(nullptr, RUNTIME_CLASS(moScalerDim_c), k, nullptr, -1);
    m_kfactorDim->setValue(k);
}

double moBendAllowData_c::getKfactor() const
{
    return m_kfactorDim ? m_kfactorDim->getValue() : 0.0;
}

void moBendAllowData_c::setAllowance(double allowance)
{
    // The negated comparison also catches a NaN, for which a plain "less than" test would be
    // false.
    if (!(allowance >= bend_allowance_min_value))
        allowance = 0.0;
    if (!m_allowanceDim)
        m_allowanceDim = new moDisplayDistanceDim_c(nullptr, RUNTIME_CLASS(moScalerDim_c), allowance, nullptr, -1);
    m_allowanceDim->setValue(allowance);
}

double moBendAllowData_c::getAllowance() const
{
    return m_allowanceDim ? m_allowanceDim->getValue() : 0.0;
}

int moBendAllowData_c::getTableName(CString& name) const
{
    name = m_tableName;
    return m_tableName.IsEmpty() ? 0 : 1;
}

void moBendAllowData_c::setTableName(const CString& name)
{
    // Keeping the table when the name is unchanged also means that a changed file under the same
    // name is not noticed here; readTable or freeTable has to be called for that.
    if (name.str() == m_tableName.str())
        return;
    freeTable();
    m_tableName = name;
}

// Drops axes, values and mark in one step, since tableValue takes its strides from the axis
// lengths and would pick wrong cells if they went out of step with the values.
void moBendAllowData_c::freeTable()
{
    amDynamicArrayFree(m_thickness);
    amDynamicArrayFree(m_radius);
    amDynamicArrayFree(m_angle);
    m_thickness = m_radius = m_angle = nullptr;
    m_values.clear();
    m_hasTable = false;
}

std::vector<double> moBendAllowData_c::axis_values(const void* axis)
{
    std::vector<double> out;
    for (int i = 0; i < axis_count(axis); ++i)
        out.push_back(axis_at(axis, i));
    return out;
}

double moBendAllowData_c::tableValue(int t, int a, int r) const
{
    int na = axis_count(m_angle), nr = axis_count(m_radius);
    // Radius varies fastest, then angle, then thickness. With 2 thicknesses, 3 angles and 4 radii,
    // entry (1, 2, 3) is at (1 * 3 + 2) * 4 + 3 = 23, the last of 24. An index past the end
    // throws.
    return m_values.at((static_cast<size_t>(t) * na + a) * nr + r);
}

bool moBendAllowData_c::skipToBlock(fileAccess& file, const CString& keyword)
{
    CString line;
    // The search goes on from the current position and stops just after the matching line, so the
    // next read gives the first row of the block and repeated calls walk through successive
    // blocks.
    while (file.ReadLine(line))
        if (holds(line, keyword))
            return true;
    return false;
}

// Makes several passes over the file, because the sizes of all three axes must be known before the
// values can be placed. A false answer can leave partly filled axes behind; readTable frees them.
bool moBendAllowData_c::readAxesAndValues(fileAccess& file)
{
    const CString thicknessKey = ut_String(bend_table_thickness_keyword);
    const CString radiusKey = ut_String(bend_table_radius_keyword);
    const CString blockKey = ut_String(bend_table_block_keyword);
    m_thickness = new_axis();
    m_radius = new_axis();
    m_angle = new_axis();

    // Thickness axis: one value after the first space of every thickness line.
    CString line;
    int lines = 0;
    while (file.ReadLine(line)) {
        // This pass reads to the end of the file, so the limit on lines bounds the later passes as
        // well.
        if (++lines > bend_table_max_lines)
            return false;
        if (!holds(line, thicknessKey))
            continue;
        int space = line.Find(' ');
        double t;
        if (space < 0 || !read_number(line.GetString() + space + 1, t))
            return false;
        add_value(m_thickness, t);
    }
    if (axis_count(m_thickness) == 0 || has_zero_span(m_thickness))
        return false;

    // Radius axis: the first radius header, one value after each tab.
    file.SeekToBegin();
    bool header = false;
    while (!header && file.ReadLine(line))
        header = holds(line, radiusKey);
    if (!header)
        return false;
    for (int tab = line.Find('\t'); tab >= 0; tab = line.Find('\t', tab + 1)) {
        double r;
        if (read_number(line.GetString() + tab + 1, r))
            add_value(m_radius, r);
    }
    // At least two different radii are required, whereas a single thickness or a single angle is
    // accepted.
    if (axis_count(m_radius) < 2 || has_zero_span(m_radius))
        return false;

    // Angle axis: after the block line, the first number of each row, until a
    // line that starts with none.
    file.ReadLine(line);
    while (file.ReadLine(line)) {
        double a;
        if (!read_number(line.GetString(), a))
            break;
        // Angles are stored in radians, the unit in which lookups ask for them; a row starting
        // with 90 gives about 1.5708.
        add_value(m_angle, a * bend_table_degrees_to_radians);
    }
    if (has_zero_span(m_angle))
        return false;

    // Values: per thickness, the rows after its block line, one value after
    // each tab for each radius.
    const int nt = axis_count(m_thickness), na = axis_count(m_angle), nr = axis_count(m_radius);
    m_values.assign(static_cast<size_t>(nt) * na * nr, 0.0);
    file.SeekToBegin();
    for (int t = 0; t < nt; ++t) {
        // Blocks are matched to thicknesses by position: the first block belongs to the first
        // thickness line, and so on. The angles in the rows are not compared with the axis either,
        // so each block must list them in the order of the first one.
        skipToBlock(file, blockKey);
        for (int a = 0; a < na; ++a) {
            // Past the end of the file the line is emptied, so no earlier row can be taken twice;
            // the missing tab then refuses the table.
            if (!file.ReadLine(line))
                line.Empty();
            int tab = -1;
            for (int r = 0; r < nr; ++r) {
                tab = line.Find('\t', tab + 1);
                if (tab < 0)
                    return false;
                // The cell ends at the next tab: an empty cell is a missing
                // value, not the next cell's.
                int next = line.Find('\t', tab + 1);
                // The cell is cut out first because strtod skips tabs as white space and would run
                // on from an empty cell into the next one.
                CString cell = next < 0 ? line.Mid(tab + 1) : line.Mid(tab + 1, next - tab - 1);
                cell.TrimLeft();
                double v;
                if (!read_number(cell.GetString(), v))
                    return false;
                m_values[(static_cast<size_t>(t) * na + a) * nr + r] = v;
            }
        }
    }
    return true;
}

void moBendAllowData_c::readTable(utStatus_c& status)
{
    // The old table goes before the file is opened, so a failed read never leaves the values of an
    // earlier file in force.
    freeTable();
    fileAccess file;
    if (!file.SafeOpen(m_tableName, bend_table_open_flags)) {
        status.set(sm_msg_table_not_opened, utStatus_c::error);
        return;
    }
    bool read = readAxesAndValues(file);
    file.Close();
    if (!read) {
        // Failure leaves the loaded mark false, so the next table lookup tries the file again.
        freeTable();
        status.set(sm_msg_table_invalid, utStatus_c::error);
        return;
    }
    m_hasTable = true;
    status.setOk();
}

// Finds the pair of neighbouring entries around x on an ascending axis. On the axis 1, 2, 4 an x
// of 3 gives index 1, span 2 and weight (4 - 3) / 2 = 0.5. An x equal to 2 gives index 0 with
// weight 0, so the upper entry counts alone. An empty axis answers -2.
int moBendAllowData_c::findBracket(const void* axis, double x, double& span, double& weight)
{
    const int n = axis_count(axis);
    span = 0.0;
    weight = 0.0;
    if (n == 1) {
        // A single entry answers only for itself (within the rounding of the
        // file's degrees to radians).
        const double e = axis_at(axis, 0);
        if (!(std::fabs(x - e) <= bend_table_single_entry_tolerance * std::fmax(1.0, std::fabs(e))))
            return -2;
        weight = 1.0;
        return 0;
    }
    int i = 0;
    // Written as a negated comparison so that a NaN runs past the last entry and is answered as
    // beyond the table.
    while (i < n && !(x <= axis_at(axis, i)))
        ++i;
    if (i == n)
        return -2;
    if (i > 0) {
        span = axis_at(axis, i) - axis_at(axis, i - 1);
        weight = (axis_at(axis, i) - x) / span;
        return i - 1;
    }
    // At or below the first entry: the first pair's weight, beyond 1 below it,
    // extrapolates linearly from the first two entries.
    span = axis_at(axis, 1) - axis_at(axis, 0);
    // With first entries 1 and 2, an x of 0.5 gives weight 1.5 here, and the upper entry then gets
    // -0.5.
    weight = (axis_at(axis, 1) - x) / span;
    return 0;
}

double moBendAllowData_c::getTableAllowance(double T, double A, double R, utStatus_c& status)
{
    // A loaded table leaves `status` as it came, so it should be passed in clean, as
    // getBendAllowance does.
    if (!m_hasTable) {
        readTable(status);
        if (!status.isOk())
            return 0.0;
    }
    // Trilinear interpolation between the eight table entries around (T, A, R):
    // each corner weighs the product of its three axis weights.
    const void* axes[3] = {m_thickness, m_angle, m_radius};
    const double x[3] = {T, A, R};
    int index[3];
    double weight[3], span;
    for (int k = 0; k < 3; ++k) {
        index[k] = findBracket(axes[k], x[k], span, weight[k]);
        if (index[k] < 0) {
            // Being outside the table on one axis is enough to give up. It counts as a warning,
            // unlike a file that cannot be read, which is an error.
            status.set(sm_msg_beyond_table, utStatus_c::warning);
            return 0.0;
        }
    }
    double sum = 0.0, weights = 0.0;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            for (int k = 0; k < 2; ++k) {
                // Index 0 takes the lower entry's weight and index 1 the remainder. With weights
                // 0.5, 1 and 0.25, the corner at the lower thickness, lower angle and upper radius
                // gets 0.5 * 1 * 0.75 = 0.375.
                double m = (i ? 1 - weight[0] : weight[0]) * (j ? 1 - weight[1] : weight[1]) *
                           (k ? 1 - weight[2] : weight[2]);
                int t = index[0] + i, a = index[1] + j, r = index[2] + k;
                // The entry above a single-entry axis does not exist; its weight is 0.
                if (t >= axis_count(m_thickness) || a >= axis_count(m_angle) || r >= axis_count(m_radius))
                    continue;
                sum += m * tableValue(t, a, r);
                weights += m;
            }
    // The weights add up to 1 apart from rounding, also when extrapolating, and the division takes
    // out that rounding.
    return sum / weights;
}

double moBendAllowData_c::getKfactorAllowance(double T, double A, double R) const
{
    // The arc length at radius R + K T. With K = 0.5, T = 2, R = 3 and A = pi / 2 it is 4 * 1.5708
    // = 6.283.
    return (getKfactor() * T + R) * A;
}

double moBendAllowData_c::getBendAllowance(double T, double A, double R, utStatus_c& status)
{
    switch (m_kind) {
    case kFactor:
        return getKfactorAllowance(T, A, R);
    case bendTable: {
        // A separate status lets the test below judge this lookup alone; an older warning in the
        // caller's status would otherwise force the K-factor rule on a good table value.
        utStatus_c lookup;
        double value = getTableAllowance(T, A, R, lookup);
        status.isOk(lookup);
        return lookup.getSeverity() >= utStatus_c::warning ? getKfactorAllowance(T, A, R) : value;
    }
    // Every kind other than the two above uses the stored allowance, including a value outside the
    // enumeration, since neither setKind nor the loader checks the range.
    default:
        return getAllowance();
    }
}

double moBendAllowData_c::getAllowanceLessSetback(double T, double A, double R, utStatus_c& status)
{
    // With R = 3 and A = pi / 2 the setback is 6, so an allowance of 6.283 becomes 0.283. The
    // tangent grows without bound as A nears pi.
    return getBendAllowance(T, A, R, status) - 2.0 * R * std::tan(A / 2.0);
}

void moBendAllowData_c::serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        su_saveArray(ar, m_thickness);
        su_saveArray(ar, m_radius);
        su_saveArray(ar, m_angle);
        // The order and widths written here must match the loading half below, which reads the
        // kind back as one byte.
        ar << m_tableName << m_flags << static_cast<BYTE>(m_kind);
        ar.WriteObject(m_kfactorDim);
        ar.WriteObject(m_allowanceDim);
        const int nt = axis_count(m_thickness), na = axis_count(m_angle), nr = axis_count(m_radius);
        if (m_hasTable)
            for (int t = 0; t < nt; ++t)
                for (int a = 0; a < na; ++a)
                    for (int r = 0; r < nr; ++r)
                        ar << tableValue(t, a, r);
        else
            for (long long i = 0; i < static_cast<long long>(nt) * na * nr; ++i)
                ar << 0.0;
        return;
    }
    const int version = sm_document_version(ar);
    freeTable();
    su_loadArray(ar, m_thickness);
    su_loadArray(ar, m_radius);
    su_loadArray(ar, m_angle);
    ar >> m_tableName;
    // Older documents hold no flag word, so the member keeps the value it had, 1 on a fresh
    // object.
    if (version >= 471)
        ar >> m_flags;
    BYTE kind;
    ar >> kind;
    m_kind = kind;
    // Both dimensions are owned, so the present ones are released and nulled before the archive
    // supplies others. In the older format they stay null until convertLegacyValues runs, and the
    // getters answer 0 until then.
    delete m_kfactorDim;
    m_kfactorDim = nullptr;
    delete m_allowanceDim;
    m_allowanceDim = nullptr;
    if (version >= 474) {
        afx_extract(ar, m_kfactorDim);
        moDisplayDistanceDim_c* allowance = nullptr;
        afx_extract(ar, allowance);
        m_allowanceDim = allowance;
        // Storing the value through the setter again applies the lower limit to what the document
        // held; for the other kinds the loaded number is left as it is.
        if (m_kind == allowanceValue && m_allowanceDim)
            setAllowance(getAllowance());
    } else {
        double k, allowance;
        ar >> k >> allowance;
        m_rawK = k;
        m_rawAllowance = allowance;
    }
    // The axes and the table's size come from the file: axes of another
    // element size, axes longer than a bend-table file can give, a table the
    // rest of the file cannot hold, or axes no lookup can bracket refuse the
    // record before the table is made.
    if (!axis_is_doubles(m_thickness) || !axis_is_doubles(m_radius) || !axis_is_doubles(m_angle)) {
        freeTable();
        sm_refuse(ar);
    }
    const int nt = axis_count(m_thickness), na = axis_count(m_angle), nr = axis_count(m_radius);
    // No thickness means no table was saved: no values follow, and the first table lookup will
    // read the file.
    if (nt == 0)
        return;
    // The product is formed in floating point, so large counts from the archive cannot overflow an
    // integer before they are checked. Each value takes 8 bytes, so 2 * 3 * 4 cells need 192 bytes
    // left in the archive.
    const double cells = static_cast<double>(nt) * na * nr;
    if (nt > bend_table_max_lines || na > bend_table_max_lines || nr > bend_table_max_lines ||
        cells * 8.0 > static_cast<double>(ar.GetBytesLeft()) || has_zero_span(m_thickness) ||
        has_zero_span(m_angle) || has_zero_span(m_radius)) {
        freeTable();
        sm_refuse(ar);
    }
    m_values.assign(static_cast<size_t>(cells), 0.0);
    for (double& v : m_values)
        ar >> v;
    m_hasTable = true;
}

void moBendAllowData_c::convertLegacyValues(moModelFeature_c* feature)
{
    moModel_c* model = feature ? feature->getModelOwner() : nullptr;
    // Each raw value is cleared once converted, so a second call changes nothing. A dimension made
    // in the meantime is replaced by the document's value.
    if (m_rawK) {
        delete m_kfactorDim;
        m_kfactorDim = new moDisplayDim_c(model, RUNTIME_CLASS(moScalerDim_c), *m_rawK, feature, 2);
        m_rawK.reset();
    }
    if (m_rawAllowance) {
        // The lower limit is applied here because the constructor of the dimension is used
        // directly, not setAllowance.
        const double allowance = *m_rawAllowance >= bend_allowance_min_value ? *m_rawAllowance : 0.0;
        delete m_allowanceDim;
        m_allowanceDim = new moDisplayDistanceDim_c(model, RUNTIME_CLASS(moScalerDim_c), allowance, feature, 3);
        m_rawAllowance.reset();
    }
}

void moBendAllowData_c::attachDims(moModelFeature_c* feature)
{
    // Dimensions still missing are passed over, so after loading an older document the raw values
    // must be converted first for this to reach them.
    for (moDisplayDim_c* dim : {m_kfactorDim, m_allowanceDim})
        if (dim)
            dim->safeSetFeatureOwner(feature, nullptr);
}
