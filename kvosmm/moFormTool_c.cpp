#include "moFormTool_c.h"

#include "sm_messages.h"
#include "ut_strings.h"

IMPLEMENT_SERIAL(moFormTool_c, moBodyFeature_c, 0x80000001)
IMPLEMENT_SERIAL(moFormToolInstance_c, moBodyFeature_c, 0x80000001)

void moFormTool_c::getTypeName(CString& text) const
{
    text = ut_String(sm_str_form_tool);
}

gcBody_w* moFormTool_c::iRegenGeom(gcBody_w* body, int, utStatus_c*, int)
{
    setNeedsUpdate(0, 1);
    return body;
}

void moFormToolInstance_c::getTypeName(CString& text) const
{
    text = ut_String(sm_str_form_tool_instance);
}

CArchive& operator>>(CArchive& ar, moFormTool_c*& tool)
{
    return afx_extract(ar, tool);
}

CArchive& operator>>(CArchive& ar, moFormToolInstance_c*& instance)
{
    return afx_extract(ar, instance);
}
