/*
 * Opens the property sheet for a sheet-metal feature and later writes the page's edit record back
 * into it. startRun picks the page by the feature's class and then deletes the command; the page
 * builds its own command with its record, and that one reaches onDialogDone. There action 1 copies
 * the record into the feature, and the edit is finished or aborted by the resulting status.
 */
#include "uiEditSheetMetalCmd_c.h"

#include "moFlattenBends_c.h"
#include "moOneBend_c.h"
#include "moProcessBends_c.h"
#include "moSheetMetal_c.h"
#include "smu_messages.h"
#include "uiBendParamPage_c.h"
#include "uiPages.h"
#include "uiSheetMetalPage_c.h"
#include "uoBendDData_c.h"

uiEditSheetMetalCmd_c::uiEditSheetMetalCmd_c(uiModelDoc_c* document, moSheetMetalCommon_c* feature,
                                             uoBendDData_c* record)
    : uiEditFeatDefCmd_c(document, feature), m_feature(feature), m_record(record)
{
}

uiEditSheetMetalCmd_c::~uiEditSheetMetalCmd_c() = default;

void uiEditSheetMetalCmd_c::startRun()
{
    initFeatureEdit();
    uiModelessPropPage_c* page = nullptr;
    UINT title = 0;
    if (m_feature && m_feature->IsKindOf(RUNTIME_CLASS(moSheetMetal_c))) {
        page = new uiSheetMetalPage_c(document(), static_cast<moSheetMetal_c*>(m_feature));
        title = smu_str_sheet_metal_title;
    } else if (m_feature && m_feature->IsKindOf(RUNTIME_CLASS(moOneBend_c))) {
        auto* bend = static_cast<moOneBend_c*>(m_feature);
        page = new uiOneBendPage_c(document(), bend);
        const UINT titles[] = {smu_str_edge_bend_title, smu_str_face_bend_title, smu_str_line_bend_title};
        const int type = bend->getType();
        // Types 0, 1 and 2 index the titles, so type 1 gives the face-bend title; the range test
        // keeps any other type from reading outside the array and gives title 0.
        title = type >= 0 && type <= 2 ? titles[type] : 0;
    } else {
        // A null record makes the group page create its own. A null feature also ends up here,
        // with title 0.
        page = new uiBendGroupPage_c(smu_template_bend_group_page, document(), m_feature, nullptr);
        if (m_feature && m_feature->IsKindOf(RUNTIME_CLASS(moFlattenBends_c)))
            title = smu_str_flatten_title;
        else if (m_feature && m_feature->IsKindOf(RUNTIME_CLASS(moProcessBends_c)))
            title = smu_str_process_bends_title;
    }
    auto* sheet = new uiModelessPropSheet_c(document(), title);
    sheet->addPage(page);
    sheet->initAfterAddPage(1, 0, 0);
    ui_OpenSheet(sheet);
    // Must stay the last statement, since no member may be touched after it.
    delete this;
}

utStatus_c uiEditSheetMetalCmd_c::onDialogDone(CDialog*, int action)
{
    CWaitCursor wait;
    int extra = 0;
    if (action == 1 && m_feature && m_record) {
        m_feature->getCommonBendData().set(m_record->bendData(), m_feature);
        // Feature and record are both tested, since the casts need both classes to match; a plain
        // uoBendDData_c hands over the common bend data alone.
        if (m_feature->IsKindOf(RUNTIME_CLASS(moOneBend_c)) && m_record->IsKindOf(RUNTIME_CLASS(uoOneBendDData_c))) {
            auto* bend = static_cast<moOneBend_c*>(m_feature);
            auto* record = static_cast<uoOneBendDData_c*>(m_record);
            extra = record->extra;
            // Angle and sense are written for line bends only, matching the boxes that
            // uiOneBendPage_c enables.
            if (bend->getType() == moOneBend_c::lineBend) {
                bend->setAngle(record->angle);
                bend->setBendSense(static_cast<short>(record->bendSense));
            }
            // The feature still holds its old order here, so a change from 3 to 1 is passed as (3,
            // 1).
            if (record->order != bend->getOrder())
                bend->onChangeBendOrder(bend->getOrder(), record->order);
        }
        if (m_feature->IsKindOf(RUNTIME_CLASS(moSheetMetal_c)) &&
            m_record->IsKindOf(RUNTIME_CLASS(uoSheetMetalDData_c))) {
            auto* sheet = static_cast<moSheetMetal_c*>(m_feature);
            auto* record = static_cast<uoSheetMetalDData_c*>(m_record);
            sheet->setAutoRelief(record->autoRelief);
            // With relief switched off, the feature keeps the ratio it had.
            if (record->autoRelief)
                sheet->setAutoReliefRatio(record->reliefRatio);
        }
    }
    utStatus_c status = finishFeatureEdit(action == 1, extra);
    if (status.isOk())
        done();
    else
        abort();
    return status;
}
