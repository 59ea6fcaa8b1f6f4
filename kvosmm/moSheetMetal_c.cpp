/*
 * Keeps the thickness, relief ratio and fixed face of the root sheet-metal feature and moves them
 * to and from an archive. A measured thickness enters through setMeasuredThickness, which stores
 * the number and builds the dimension if there is none; getThickness then reads that dimension,
 * not the stored number. Loading takes two passes: Serialize reads the fields the document's
 * version has, then SerializePass2 makes the thickness dimension that older documents lack and
 * gives the dimensions their owner. The feature owns both dimensions and the fixed-face record.
 */
#include "moSheetMetal_c.h"

#include "moCompBEntRef_c.h"
#include "moDisplayDim_c.h"
#include "moExtrusion_c.h"
#include "moFixedFaceInFlat_c.h"
#include "moFormTool_c.h"
#include "moModel_c.h"
#include "sm_archive.h"
#include "sm_messages.h"
#include "ut_strings.h"

IMPLEMENT_SERIAL(moSheetMetal_c, moSheetMetalCommon_c, 0x80000001)

moSheetMetal_c::moSheetMetal_c(moModel_c* model, const moCompFace_c* fixedFace, double radius,
                               const moBendAllowData_c* allowData)
    : moSheetMetalCommon_c(model, nullptr, radius, allowData)
{
    if (fixedFace)
        m_fixedFace = new moFixedFaceInFlat_c(fixedFace);
}

moSheetMetal_c::moSheetMetal_c() = default;

moSheetMetal_c::~moSheetMetal_c()
{
    delete m_fixedFace;
    delete m_thicknessDim;
    // The relief-ratio dimension belongs to the feature as much as the thickness does.
    delete m_reliefDim;
}

double moSheetMetal_c::getThickness() const
{
    // The stored number only gates the answer. It starts at -1, so a dimension made by
    // setThickness alone still reads as 0; with 1.5 stored and the dimension edited to 2, the
    // answer is 2.
    return m_storedThickness > 0.0 && m_thicknessDim ? m_thicknessDim->getValue() : 0.0;
}

gcFace_w* moSheetMetal_c::getFixedFace() const
{
    return m_fixedFace ? m_fixedFace->getFace() : nullptr;
}

moDisplayDim_c* moSheetMetal_c::getThicknessDim() const
{
    return m_thicknessDim;
}

void moSheetMetal_c::setThickness(double thickness)
{
    if (!m_thicknessDim) {
        moModel_c* model = getModelOwner();
        m_thicknessDim =
            new moDisplayDistanceDim_c(model, RUNTIME_CLASS(ParallelPlaneDistanceDim_c), thickness, this, 2);
        if (model) {
            moParameter_c* shared = model->getSharedParams()->get(
                RUNTIME_CLASS(moLengthParameter_c), ut_String(sm_str_thickness_parameter), thickness, nullptr);
            m_thicknessDim->getModelDimH()->useSharedParameter(shared);
        }
    }
    // Runs for a new dimension too, after the binding, so the thickness given here is written in
    // either case.
    m_thicknessDim->setValue(thickness);
}

void moSheetMetal_c::setMeasuredThickness(double thickness)
{
    m_storedThickness = thickness;
    // An existing dimension keeps its value: measuring 1.5 and then 2.0 leaves 2.0 stored and 1.5
    // in the dimension.
    if (!m_thicknessDim)
        setThickness(thickness);
}

double moSheetMetal_c::getAutoReliefRatio() const
{
    return m_reliefDim ? m_reliefDim->getValue() : 0.0;
}

void moSheetMetal_c::setAutoReliefRatio(double ratio)
{
    if (!m_reliefDim)
        m_reliefDim = new moDisplayDim_c(getModelOwner(), RUNTIME_CLASS(moScalerDim_c), ratio, this, 3);
    m_reliefDim->setValue(ratio);
}

void moSheetMetal_c::setFixedFaceRecord(moFixedFaceInFlat_c* record)
{
    // Without this return, the delete below would free the very record that is then kept.
    if (record == m_fixedFace)
        return;
    delete m_fixedFace;
    m_fixedFace = record;
}

int moSheetMetal_c::linkThicknessToExistingDims()
{
    moModel_c* model = getModelOwner();
    if (!model || !m_thicknessDim)
        return 0;
    suObArray extrusions;
    if (model->getFeatures(extrusions, RUNTIME_CLASS(moExtrusion_c)) == 0)
        return 0;
    // One extrusion that does not link turns the answer to 0, but the loop goes on so that the
    // others are still tried.
    int all = 1;
    for (int i = 0; i < extrusions.GetSize(); ++i)
        if (static_cast<moExtrusion_c*>(extrusions[i])->linkParameter(m_thicknessDim->getParameter()) != 1)
            all = 0;
    return all;
}

void moSheetMetal_c::getTypeName(CString& text) const
{
    text = ut_String(sm_str_sheet_metal);
}

int moSheetMetal_c::getDimMin(moDisplayDim_c* dim, double& min)
{
    // The thickness gets 0 and leaves min untouched. The null test keeps a null dim from matching
    // a thickness dimension not made yet.
    if (dim && dim == m_thicknessDim)
        return 0;
    min = 0.0;
    return 1;
}

void moSheetMetal_c::getDDims(suObList& list)
{
    moSheetMetalCommon_c::getDDims(list);
    if (m_thicknessDim)
        list.AddHead(m_thicknessDim);
}

gcBody_w* moSheetMetal_c::iRegenGeom(gcBody_w* body, int, utStatus_c*, int)
{
    suObArray tools;
    getFeatures(tools, RUNTIME_CLASS(moFormTool_c));
    for (int i = 0; i < tools.GetSize(); ++i)
        static_cast<moFeature_c*>(tools[i])->setNeedsUpdate(0, 1);
    return body;
}

CArchive& operator>>(CArchive& ar, moSheetMetal_c*& feature)
{
    return afx_extract(ar, feature);
}

void moSheetMetal_c::Serialize(CArchive& ar)
{
    const int version = sm_document_version(ar);
    if (version < sm_oldest_version)
        sm_refuse(ar);
    moSheetMetalCommon_c::Serialize(ar);
    // The order written here must match the reads below for version 622 and later.
    if (ar.IsStoring()) {
        ar << m_storedThickness;
        ar.WriteObject(m_thicknessDim);
        ar << m_autoRelief;
        ar.WriteObject(m_reliefDim);
        ar.WriteObject(m_fixedFace);
        return;
    }
    if (version < 622) {
        // The old record's fixed face: a face reference, kept in a new record.
        CObject* old = ar.ReadObject(nullptr);
        if (old) {
            // Noted before the delete because the throw for a wrong class comes after the object
            // is gone.
            const bool reference = old->IsKindOf(RUNTIME_CLASS(moCompBEntRef_c));
            if (reference)
                setFixedFaceRecord(new moFixedFaceInFlat_c(static_cast<moCompBEntRef_c*>(old)));
            ar.ForgetLoadedObject(old);
            delete old;
            if (!reference)
                AfxThrowArchiveException(CArchiveException::badClass);
        }
    }
    ar >> m_storedThickness;
    delete m_thicknessDim;
    // Cleared before the read, so that an exception from it cannot leave the destructor a pointer
    // already deleted.
    m_thicknessDim = nullptr;
    if (version >= 580)
        afx_extract(ar, m_thicknessDim);
    delete m_reliefDim;
    m_reliefDim = nullptr;
    if (version >= 594) {
        ar >> m_autoRelief;
        afx_extract(ar, m_reliefDim);
    }
    if (version >= 622) {
        moFixedFaceInFlat_c* fixed = nullptr;
        ar >> fixed;
        setFixedFaceRecord(fixed);
    }
}

void moSheetMetal_c::SerializePass2(CArchive& ar)
{
    moSheetMetalCommon_c::SerializePass2(ar);
    // Serialize read no dimension for these documents, so it is made from the stored number: 1.5
    // gives a dimension of 1.5. A stored -1, the initial value, means no thickness was recorded,
    // and loading stops.
    if (sm_document_version(ar) < 580) {
        if (m_storedThickness == -1.0)
            AfxThrowFileException(CFileException::genericException, -1);
        delete m_thicknessDim;
        m_thicknessDim = new moDisplayDistanceDim_c(getModelOwner(), RUNTIME_CLASS(ParallelPlaneDistanceDim_c),
                                                    m_storedThickness, this, 2);
    }
    for (moDisplayDim_c* dim : {m_thicknessDim, m_reliefDim})
        if (dim)
            dim->safeSetFeatureOwner(this, nullptr);
    if (m_fixedFace)
        m_fixedFace->clearDeletedBend();
}
