/*
 * Creates the sheet-metal features of a part from an edit record. OnInsertUnbend checks the
 * selection and opens a page whose OK runs the command, while InsertBendsAPI fills a record from
 * its parameters and runs the command directly. Both meet in onDialogDone, which needs a selected
 * face, calls insertSheetMetalFeatures and, on success, records the macro line. The features are
 * built in a fixed order: sheet metal if the part has none, flatten with its sketch, then
 * process-bends with its sketch.
 */
#include "uiInsertBendsCmd_c.h"

#include "kvosmu.h"
#include "moBendAllowData_c.h"
#include "moCompBEntRef_c.h"
#include "moFlattenBends_c.h"
#include "moOneBend_c.h"
#include "moPart_c.h"
#include "moProcessBends_c.h"
#include "moProfileFeature_c.h"
#include "moRefPlane_c.h"
#include "moSheetMetal_c.h"
#include "smu_context.h"
#include "smu_messages.h"
#include "uiModelDoc_c.h"
#include "uiPages.h"
#include "uiPartDoc_c.h"
#include "uiSelection.h"
#include "uiSheetMetalPage_c.h"
#include "uoBendDData_c.h"
#include "utRecorder_c.h"
#include "ut_strings.h"
#include "gcTopology_w.h"

#include <clocale>
#include <cstdio>
#include <locale.h>

uiInsertBendsCmd_c::uiInsertBendsCmd_c(uiModelDoc_c* document, uoSheetMetalDData_c* record)
    : uiInsertFeatureCommand_c(document, nullptr), m_record(record)
{
    setCommandId(smu_command_insert_bends);
}

uiInsertBendsCmd_c::~uiInsertBendsCmd_c() = default;

namespace {
// The caller owns the returned reference and deletes it. Null means that there is no document or
// no selected face.
moCompFace_c* selected_face_ref(uiModelDoc_c* document)
{
    uoSelRequest_c faces(uo_GenSelFACES);
    uoSelectedObj_c* selected = document ? document->getSelectionMan()->getLastSelectedObj(&faces, nullptr) : nullptr;
    return selected ? selected->makePlaneRef(0) : nullptr;
}

// A "%g" of the C locale, whatever the process's locale.
std::string c_format(const char* format, double a, const std::string& s, double b, double c, int d, double e)
{
    // uselocale changes the calling thread alone, so other threads keep their number format. The
    // previous locale must be back in place before freelocale, because freeing a locale still in
    // use is undefined. The format has to take a double, a string, two doubles, an int and a
    // double, in that order.
    locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    locale_t previous = uselocale(c_locale);
    char text[512];
    std::snprintf(text, sizeof text, format, a, s.c_str(), b, c, d, e);
    uselocale(previous);
    freelocale(c_locale);
    return text;
}

// Puts a backslash before each double quote and backslash, so a\b becomes a\\b and the name can
// stand between quotes in the macro line.
std::string escaped(const CString& name)
{
    std::string out;
    for (char ch : name.str()) {
        if (ch == '"' || ch == '\\')
            out += '\\';
        out += ch;
    }
    return out;
}

void show(UINT id, UINT style)
{
    ui_MessageBox(id, style, -1);
}
}  // namespace

std::string smu_macro_arguments(uoSheetMetalDData_c* record)
{
    moCommonBendData_c& bend = record->bendData();
    const moBendAllowData_c* data = bend.getAllowanceData();
    const int kind = data ? data->getKind() : moBendAllowData_c::kFactor;
    CString table;
    if (data && kind == moBendAllowData_c::bendTable)
        data->getTableName(table);
    return c_format("%g, \"%s\", %g, %g, %d, %g\n", bend.getBendRadius(), escaped(table),
                    data && kind == moBendAllowData_c::kFactor ? data->getKfactor() : -1.0,
                    data && kind == moBendAllowData_c::allowanceValue ? data->getAllowance() : -1.0, record->autoRelief,
                    record->reliefRatio);
}

// Each exit passes through done(), and the action is not looked at: calling this method means
// insert.
utStatus_c uiInsertBendsCmd_c::onDialogDone(CDialog*, int)
{
    moCompFace_c* face = selected_face_ref(document());
    if (!face) {
        done();
        return {smu_msg_no_fixed_face, utStatus_c::error};
    }
    utStatus_c status;
    // Has to start as null, because insertSheetMetalFeatures fills it with the flatten only when
    // it is still empty.
    moFeature_c* first = nullptr;
    insertSheetMetalFeatures(status, document(), face, m_record, &first);
    // Freed before the status is tested, so the failing path releases it too.
    delete face;
    if (!status.isOk()) {
        done();
        return status;
    }
    if (companion() && first)
        companion()->takeFeature(first, 0);
    ut_GetRecorder() << "Part.InsertBends " << smu_macro_arguments(m_record).c_str();
    setEntityChanged(2, nullptr);
    done();
    return {};
}

// The sketch plane passes through the origin with normal (0, 1, 0) unless the fixed face yields a
// point and a normal. For a face in the plane z = 5 with normal (0, 0, 1) the origin is projected
// to (0, 0, 5), which keeps the sketch origin as near the model's as the plane allows.
moProfileFeature_c* makeBendSketch(moPart_c* part, moSheetMetal_c* sm, moSheetMetalCommon_c* owner)
{
    auto* plane = new moRefPlane_c(nullptr, nullptr);
    mgPoint_c point(0, 0, 0);
    mgUnitVector_c normal(0, 1, 0);
    if (gcFace_w* face = sm ? sm->getFixedFace() : nullptr) {
        mgPoint_c inside;
        mgUnitVector_c n;
        if (face->getPointOnSurf(inside, n)) {
            normal = n;
            // The origin brought onto the face's plane along its normal.
            point = mgPlane_c(inside, n.vector()).pointPerp(mgPoint_c(0, 0, 0));
        }
    }
    // The plane's data takes the plane itself as an argument, so the plane is created empty and
    // filled afterwards.
    plane->setData(new moFixedRefPlnData_c(point, normal, plane));
    auto* sketch = new moProfileFeature_c(owner, part->getSelfComponent(), plane, nullptr, 0);
    sketch->addProperty(1);
    owner->addFeature(sketch, nullptr, 0);
    sketch->setSketchXforms();
    sketch->onCreate();
    sketch->setSketchPlaneEditable(0);
    return sketch;
}

utStatus_c insertSheetMetalFeatures(utStatus_c& status, uiModelDoc_c* document, moCompFace_c* face,
                                    uoSheetMetalDData_c* record, moFeature_c** first)
{
    moCommonBendData_c& bend = record->bendData();
    const double radius = bend.getBendRadius();
    moPart_c* part = uiPartDoc_c::part(smu_part_document(document));
    if (!part) {
        status.set(smu_msg_no_fixed_face, utStatus_c::error);
        return status;
    }
    const CString baseName = ut_String(smu_str_flat_pattern);
    // An existing sheet-metal feature is reused as it stands: the record's radius, allowance and
    // relief settings are applied only to one created here.
    auto* sm = static_cast<moSheetMetal_c*>(part->getNextFeature(nullptr, RUNTIME_CLASS(moSheetMetal_c)));
    bool made = false;
    if (!sm) {
        const moBendAllowData_c* data = bend.getAllowanceData();
        CString table;
        const bool named = data && data->getTableName(table);
        // A record without allowance data starts the new feature with K-factor 0.5.
        moBendAllowData_c copy(data ? data->getKind() : moBendAllowData_c::kFactor, data ? data->getKfactor() : 0.5,
                               data ? data->getAllowance() : 0.0, named ? &table : nullptr, nullptr);
        sm = new moSheetMetal_c(part, face, radius, &copy);
        sm->setAutoRelief(record->autoRelief);
        if (record->autoRelief)
            sm->setAutoReliefRatio(record->reliefRatio);
        // The new feature must be finished successfully before the flatten is built on it; on
        // failure nothing more is added and first stays unset.
        status = uiPartDoc_c::sFinishFeature(part, sm, nullptr, nullptr, 0);
        if (!status.isOk())
            return status;
        made = true;
        if (first)
            *first = sm;
    }
    auto* fb = new moFlattenBends_c(part, sm, -1.0, nullptr);
    part->addNewFeature(fb, nullptr, 1);
    // The flatten is reported as the first new feature only when no sheet-metal feature was
    // created before it.
    if (first && !*first)
        *first = fb;
    moProfileFeature_c* s1 = makeBendSketch(part, sm, fb);
    s1->setName(baseName + "1");
    // Only the flatten's sketch is locked; the bend-lines sketch made below does not get this
    // call.
    s1->setSketchEditable(0);
    auto* pb = new moProcessBends_c(part, fb, sm);
    moProfileFeature_c* s2 = makeBendSketch(part, sm, pb);
    s2->setName(ut_String(smu_str_bend_lines));
    status = uiPartDoc_c::sFinishFeature(part, pb, nullptr, nullptr, 1);
    // A flatten without one-bend children means that no bends were found, and the text depends on
    // whether the sheet-metal feature is new. This notice does not wait for an OK status, unlike
    // the two error messages below, which can both appear.
    if (!fb->hasFeatures(RUNTIME_CLASS(moOneBend_c)))
        show(made ? smu_msg_no_bends_new : smu_msg_no_bends, smu_style_information);
    else if (sm->getAutoRelief() && fb->isUsingAutoRelief())
        show(smu_msg_relief_applied, smu_style_information);
    if (status.isOk() && fb->hasErrors(1, 1))
        show(smu_msg_flatten_errors, smu_style_exclamation);
    if (status.isOk() && pb->hasErrors(1, 1))
        show(smu_msg_process_errors, smu_style_exclamation);
    if (status.isOk() && made && sm->getThicknessDim())
        sm->linkThicknessToExistingDims();
    // Reached even when finishing the process-bends feature failed, as the features before it are
    // already in the part.
    document->postProcessFeatureEdit(uiModelDoc_c::documentOf(part), 1, 1, 1, 0);
    return status;
}

// Answers 1 once the sheet is open and 0 when refused. A selected face must lie in the edit target
// and be planar; with no face selected, the part must already have a sheet-metal feature.
extern "C" int OnInsertUnbend(uiModelDoc_c* document)
{
    if (!document)
        return 0;
    moPart_c* part = uiPartDoc_c::part(smu_part_document(document));
    uoSelRequest_c faces(uo_GenSelFACES);
    uoSelectedObj_c* selected = document->getSelectionMan()->getLastSelectedObj(&faces, nullptr);
    if (selected) {
        if (!selected->isInEditTarget(nullptr)) {
            show(smu_msg_face_outside_target, smu_style_exclamation);
            return 0;
        }
        moCompFace_c* ref = selected->selType() == uo_GenSelFACES ? static_cast<uoSelFace_c*>(selected)->getFace()
                                                                  : nullptr;
        gcFace_w* face = ref ? ref->getFace(1) : nullptr;
        if (!face || !face->isPlanar()) {
            show(smu_msg_not_planar, smu_style_exclamation);
            return 0;
        }
    } else if (!part || !part->hasFeatures(RUNTIME_CLASS(moSheetMetal_c))) {
        show(smu_msg_no_fixed_face, smu_style_exclamation);
        return 0;
    }
    // Walks back from the current position to the nearest bend-group feature. Meeting a
    // process-bends feature first means that the last flatten is closed, and the search ends;
    // meeting a flatten first means that the position lies between the pair, where another
    // insertion is refused.
    if (part && document->getDocumentKind() == uiModelDoc_c::partDocument)
        if (moFeature_c* current = part->getCurrentPosition())
            for (moFeature_c* f = part->getPreviousFeature(current, nullptr); f; f = part->getPreviousFeature(f, nullptr)) {
                if (f->IsKindOf(RUNTIME_CLASS(moProcessBends_c)))
                    break;
                if (f->IsKindOf(RUNTIME_CLASS(moFlattenBends_c))) {
                    AfxMessageBox(ut_String(smu_msg_flatten_without_process), smu_style_exclamation, 0);
                    return 0;
                }
            }
    auto* sheet = new uiModelessPropSheet_c(document, smu_str_flatten_title);
    // The null feature puts the page in insert mode, so its OK makes a uiInsertBendsCmd_c.
    sheet->addPage(new uiSheetMetalPage_c(document, nullptr));
    sheet->initAfterAddPage(1, 0, 0);
    ui_OpenSheet(sheet);
    return 1;
}

extern "C" int InsertBendsAPI(const InsertBendsParams* params)
{
    if (!params)
        return 1;
    uoSheetMetalDData_c record;
    record.thickness = 0.0;
    record.autoRelief = params->autoRelief;
    record.reliefRatio = params->reliefRatio;
    moBendAllowData_c data(moBendAllowData_c::kFactor, 0.5, 0.0, nullptr, nullptr);
    // The first parameter that applies decides. K-factor 0.5 wins over any allowance; K-factor -1
    // with allowance 0 gives an allowance of 0; -1 for both selects the bend table.
    if (params->kFactor >= 0.0) {
        data.setKind(moBendAllowData_c::kFactor);
        data.setKfactor(params->kFactor);
    } else if (params->allowance > -1.0) {
        data.setKind(moBendAllowData_c::allowanceValue);
        data.setAllowance(params->allowance);
    } else {
        data.setKind(moBendAllowData_c::bendTable);
        // A null table name is an empty one.
        data.setTableName(CString(params->tableName ? params->tableName : ""));
    }
    moCommonBendData_c given(nullptr, params->bendRadius, &data);
    record.bendData().set(given, nullptr);
    // The command only borrows the record, so both can live on the stack: the work is finished
    // before this function returns.
    uiInsertBendsCmd_c command(params->document, &record);
    command.run();
    command.onDialogDone(nullptr, 0);
    return 1;
}
