#pragma once
// The STEP export: the active part or assembly of the export application
// object, read through the framework's model access, written as an AP203
// file. `stepfilesave` is the save callback the host calls with the chosen
// path; `save_step_file` the batch entry's.

#include "IfUtil/st_stepfile.h"
#include "entities/st_brepshapenode.h"
#include "entities/st_nodechart.h"
#include "kv_access.h"
#include "kvstep.h"

#include <cstdio>
#include <string>

// The STEP chart of an export: its records are keyed by the model node they
// are made for.
class KvSt_ST_NodeAccessChart : public ST_NodeChart {
public:
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* object) noexcept;
    FH_CatDesc name() const override;
};

// The model-node chart of an export, with the STEP chart built from it
// (null until built; owned).
class KvSt_KV_NodeAccessChart : public KV_NodeAccessChart {
public:
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* object) noexcept;
    ~KvSt_KV_NodeAccessChart() override;
    FH_CatDesc name() const override;
    KvSt_ST_NodeAccessChart* st_chart = nullptr;
};

// 1 when the file could be opened (the outcome is in the error log), 0 when not.
int save_step_file(const KV_ProcName& path);
// Exports the model of the export application object into the open file and
// closes it; the outcome goes to the error log.
void export_to_file(std::FILE* file);

void build_structure(KvSt_KV_NodeAccessChart& model, KV_AccPartMgr& manager);
void build_st_chart(KvSt_KV_NodeAccessChart& model);
// The representation item of the component (made on its first call in the
// export), null when it has none.
ST_RepItemBase* component_item(KvSt_KV_NodeAccessChart& model, KV_AccComponent* component);
// The export class made for a model-node class; null for another class.
const FH_CatDesc* st_entity_for(const FH_CatDesc& model_class);
// The header of the file named by the export application object (owned by the caller).
ST_FileHeader* make_header();
// The header of a file of that path.
ST_FileHeader* make_header_for(const std::string& path);

// The path of the save callback: the text up to just after ".stp" in the file
// name (the text after the last "/" or "\"), compared without case; the
// whole path when the name has no ".stp". The case is kept.
std::string kvst_save_path(const std::string& chosen);
