/*
 * Gives transferred-file name objects the class descriptor the framework asks for.
 */
#include "kv_procname.h"

FH_CatDesc KV_ProcName::name() const
{
    return FH_CatDesc("KV_ProcName");
}
