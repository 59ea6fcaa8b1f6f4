#pragma once
// The STEP import: a Part 21 file read into a chart and built into the host's
// model through the framework's model building, one part per solid and one
// assembly per assembly representation. `stepfileopen` is the open callback
// the host calls with the chosen path; `open_step_file` the batch entry's.

#include "des_step/kv_desstepchart.h"
#include "kvstep.h"

#include <cstdio>
#include <string>

// 1 when the file could be opened (the outcome is in the error log), 0 when not.
int open_step_file(const KV_ProcName& path);
void import_from_file(std::FILE* file);

void translate_design(KvSt_ST_NodeDesignChart& chart, KV_DesPartMgr& manager);
// Assemblies described by context-dependent shape representations: 1 when
// their lists were built.
int find_cdsr_assemblies(KvSt_ST_NodeDesignChart& chart);
// Assemblies as brep representations of mapped items (what the export writes).
void find_assembly_reps(KvSt_ST_NodeDesignChart& chart);
void collect_solids(KvSt_ST_NodeDesignChart& chart);
void create_parts(KvSt_ST_NodeDesignChart& chart, KV_DesPartMgr& manager);
void create_assemblies(KvSt_ST_NodeDesignChart& chart, KV_DesPartMgr& manager);
void create_assembly(ST_RepItemBase* representation, KV_DesPartMgr& manager);
void close_components(KvSt_ST_NodeDesignChart& chart);
// The second representation of the first relationship whose first one is x.
ST_RecNode* related_brep(const std::vector<ST_ShpRepRelNode*>& relationships, const ST_RecNode* x);
// 1 when each row of the transform's rotation has at least the real tolerance as its norm.
int has_full_rows(const FH_Transf& transf);

// The path of the open callback: cut just after ".stp" in its file name,
// compared without case, the case kept; the whole path without ".stp".
std::string kvst_open_path(const std::string& chosen);
