#include "kvosmm_report.h"

#include "moBendAllowData_c.h"

void kvosmm_bend_allowance(const kvosmm_allowance_query& q, kvosmm_allowance_answer& answer)
{
    CString table(q.table);
    moBendAllowData_c data(q.kind, q.kfactor, q.allowance, q.table ? &table : nullptr, nullptr);
    utStatus_c status;
    answer.allowance = data.getBendAllowance(q.thickness, q.angle, q.radius, status);
    // The table is loaded by now (or refused again the same way).
    utStatus_c again;
    answer.lessSetback = data.getAllowanceLessSetback(q.thickness, q.angle, q.radius, again);
    answer.messageId = status.getMessageId();
    answer.severity = status.getSeverity();
}
