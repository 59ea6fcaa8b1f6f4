/*
 * Serves the sheet-metal menu commands in two halves, one setting an item's state and one running
 * the command. Both look the context up afresh on each call and read the same rollback flags, so
 * an item's check mark matches the direction its command will toggle.
 */
#include "kvosmu.h"
#include "smu_context.h"
#include "smu_messages.h"
#include "uiBendOrderDlg_c.h"
#include "uoSelBend_c.h"

#include "moPart_c.h"
#include "moProcessBends_c.h"
#include "moSheetMetal_c.h"
#include "uiModelDoc_c.h"

extern "C" int OnUpdateSMCommand(SMCommandUpdate* record)
{
    CCmdUI* item = record ? record->item : nullptr;
    if (!item)
        return 1;
    smu_context context;
    if (!smu_find_context(record->document, context)) {
        item->Enable(FALSE);
        return 1;
    }
    switch (item->m_nID) {
    case smu_command_flat_pattern:
        item->SetCheck(smu_is_flat_pattern_shown(context) ? 1 : 0);
        item->Enable(context.processBends != nullptr);
        break;
    case smu_command_before_sheet_metal:
        item->SetCheck(context.sheetMetal->isRolledBack() ? 1 : 0);
        item->Enable(TRUE);
        break;
    case smu_command_bend_order:
        item->Enable(context.processBends != nullptr);
        break;
    // These two ids are known only here; OnSMCommand has no case for them and would show the
    // unknown-command message.
    case smu_command_disabled:
    case smu_command_disabled_too:
        item->Enable(FALSE);
        break;
    default:
        AfxMessageBox(smu_text_unknown_command, MB_OK, 0);
        item->Enable(FALSE);
        break;
    }
    return 1;
}

extern "C" int OnSMCommand(SMCommandRun* record)
{
    smu_context context;
    if (!record || !smu_find_context(record->document, context))
        return 0;
    uiModelDoc_c* document = record->document;
    switch (record->commandId) {
    case smu_command_flat_pattern:
        // Null ends the rollback. When the part stands before the sheet-metal feature, both
        // features are rolled back, the flat pattern does not count as shown, and this moves to
        // the process-bends feature instead.
        document->doRollback(smu_is_flat_pattern_shown(context) ? nullptr : context.processBends);
        break;
    case smu_command_before_sheet_metal:
        document->doRollback(context.sheetMetal->isRolledBack() ? nullptr : context.sheetMetal);
        break;
    case smu_command_bend_order: {
        uoSelectedObj_c* selected = document->getSelectionMan()->getLastSelectedObj(nullptr, nullptr);
        // Only the last selected object counts, and its feature must be a process-bends one;
        // otherwise no dialog opens, yet the result is still 1.
        if (selected && selected->IsKindOf(RUNTIME_CLASS(uoSelBend_c))) {
            moFeature_c* feature = static_cast<uoSelBend_c*>(selected)->getFeature();
            if (feature && feature->IsKindOf(RUNTIME_CLASS(moProcessBends_c)))
                new uiBendOrderDlg_c(document, static_cast<moProcessBends_c*>(feature), nullptr);
        }
        break;
    }
    default:
        AfxMessageBox(smu_text_unknown_command, MB_OK, 0);
        break;
    }
    return 1;
}
