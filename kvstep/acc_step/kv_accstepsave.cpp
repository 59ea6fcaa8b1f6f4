/*
 * Exports the active model as a STEP file. The save callback cuts the chosen path, opens the file
 * and runs the export between the applet's begin and end, while the export records overlay the
 * entity factory. Model nodes become STEP records first, then the component tree is walked to
 * build representations, and the chart is written out under a header. Failures reach one pair of
 * handlers that log them, and the callback reads its result back from that log.
 */
#include "acc_step/kv_accstepsave.h"

#include "acc_step/kv_accstepheader.h"
#include "acc_step/kv_accsteptop.h"
#include "entities/st_admindata.h"
#include "entities/st_assemblyusage.h"
#include "kv_errorlog.h"
#include "kv_stepapplet.h"
#include "kv_steppath.h"
#include "kvif_application.h"

#include <memory>
#include <vector>

namespace {

BL_Free_Store& st_chart_store()
{
    static BL_Free_Store store("KvSt_ST_NodeAccessChart", sizeof(KvSt_ST_NodeAccessChart));
    return store;
}

BL_Free_Store& model_chart_store()
{
    static BL_Free_Store store("KvSt_KV_NodeAccessChart", sizeof(KvSt_KV_NodeAccessChart));
    return store;
}

// The export applet: it registers the save type, and the export records lie
// on top of the entity factory while it is in force.
class KvSt_StepSaveApp : public KV_AccessApplet {
public:
    FH_CatDesc name() const override { return descriptor(); }
    void register_file_type(IKvoMain* application) override
    {
        if (!application)
            return;
        BSTR callback = SysAllocString(u"DOZEDOVED@stepfilesave");
        BSTR filter = SysAllocString(u"stp\nSTP files (*.stp)");
        VARIANT_BOOL done = VARIANT_FALSE;
        application->RegisterFileSaveType(callback, filter, 1, &done);
        SysFreeString(callback);
        SysFreeString(filter);
    }
    // Push and pop must stay paired: while the export line is on top, names such as ADVANCED_FACE
    // create the self-filling export records, and a line left behind would do so for later users.
    void begin() override { st_entity_factory().push(&kvst_export_line()); }
    void end() override { st_entity_factory().pop(); }

    static FH_CatDesc& descriptor()
    {
        static FH_CatDesc desc("kv_stepsave_app");
        return desc;
    }
};

FH_ObjRslv save_app_registration(kv_access_applets(), KvSt_StepSaveApp::descriptor(),
                                 &kvst_applet<KvSt_StepSaveApp>::create);

std::string file_name_of(const std::string& path)
{
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

KvSt_StepSaveApp& save_applet()
{
    return kvst_applet<KvSt_StepSaveApp>::get();
}

}  // namespace

void* KvSt_ST_NodeAccessChart::operator new(std::size_t size) noexcept
{
    // A size other than the store's block size yields null. As the operator is noexcept, the new
    // expression then gives null without running the constructor, which is why the pointer is
    // checked after new.
    return size == sizeof(KvSt_ST_NodeAccessChart) ? st_chart_store().allocate() : nullptr;
}

void KvSt_ST_NodeAccessChart::operator delete(void* object) noexcept
{
    st_chart_store().discard(object);
}

FH_CatDesc KvSt_ST_NodeAccessChart::name() const
{
    return FH_CatDesc("KvSt_ST_NodeAccessChart");
}

void* KvSt_KV_NodeAccessChart::operator new(std::size_t size) noexcept
{
    return size == sizeof(KvSt_KV_NodeAccessChart) ? model_chart_store().allocate() : nullptr;
}

void KvSt_KV_NodeAccessChart::operator delete(void* object) noexcept
{
    model_chart_store().discard(object);
}

KvSt_KV_NodeAccessChart::~KvSt_KV_NodeAccessChart()
{
    delete st_chart;
}

FH_CatDesc KvSt_KV_NodeAccessChart::name() const
{
    return FH_CatDesc("KvSt_KV_NodeAccessChart");
}

const FH_CatDesc* st_entity_for(const FH_CatDesc& model_class)
{
    const struct {
        const FH_CatDesc& model;
        const FH_CatDesc& entity;
    } table[] = {
        {KV_AccBodyNode::descriptor(), StKv_AccBodyNode::descriptor()},
        {KV_AccFaceNode::descriptor(), StKv_AccAdvancedFace::descriptor()},
        {KV_AccLoopNode::descriptor(), StKv_AccLoopNode::descriptor()},
        {KV_AccCoedgeNode::descriptor(), StKv_AccOrientedEdge::descriptor()},
        {KV_AccEdgeNode::descriptor(), StKv_AccEdgeNode::descriptor()},
        {KV_AccVertexNode::descriptor(), StKv_AccVertexNode::descriptor()},
    };
    for (const auto& row : table)
        if (model_class.match(row.model.long_name()))
            return &row.entity;
    return nullptr;
}

void build_st_chart(KvSt_KV_NodeAccessChart& model)
{
    auto* chart = new KvSt_ST_NodeAccessChart;
    BL_ASSERT(chart);
    model.st_chart = chart;
    const int name_index = st_entity_factory().primary_index();
    // The index serves as the record's key and must equal the node's chart_key(), by which
    // record_of finds it. All records are made before the first is fetched, since a body refers to
    // faces, and a coedge to an edge, that may have a higher index.
    for (long key = 0; key < model.n_nodes(); ++key) {
        KV_AccNode* node = model.node(key);
        // The chart holds only the six kinds of model node; another has no record.
        const FH_CatDesc* entity = st_entity_for(node->name());
        if (!entity)
            continue;
        ST_RecNode* record = chart->create_node(entity->name(name_index), key);
        BL_ASSERT(record);
        record->info().mark(kvst_node_marker(), node);
    }
    // Records made while fetching are not fetched themselves.
    const BL_Array<ST_RecNode*> records = chart->rec_list();
    for (ST_RecNode* record : records)
        record->fetch(*chart);
    // A second pass, because a face can drop its empty bounds only once the loops have filled
    // their edge lists.
    for (ST_RecNode* record : records)
        record->post_fetch(*chart);
}

// Works depth first: a part yields its body's record, an assembly a representation with one mapped
// item per kept child. The result is remembered on the component by marker and on the assembly as
// content, so components that share an assembly share one representation. A null result is not
// remembered.
ST_RepItemBase* component_item(KvSt_KV_NodeAccessChart& model, KV_AccComponent* component)
{
    if (!component)
        return nullptr;
    if (FH_Object* attached = component->info().object(kvst_node_marker()))
        return static_cast<ST_RepItemBase*>(attached);
    ST_NodeChart& chart = *model.st_chart;
    const BL_String name = component->compname();
    if (!component->is_assembly()) {
        KV_AccPart* part = component->part();
        // The body at index 0 stands for the part; without one the part gives null and its parent
        // assembly leaves it out.
        KV_AccBodyNode* body = KV_AccBodyNode::fetch(model, part ? part->lpbody(0) : nullptr);
        if (!body)
            return nullptr;
        ST_RecNode* record = chart.rec_node(body->chart_key());
        BL_ASSERT(record && record->name().match(StKv_AccBodyNode::descriptor().long_name()));
        auto* item = static_cast<ST_RepItemBase*>(static_cast<StKv_AccBodyNode*>(record));
        item->set_name(name);
        component->info().mark(kvst_node_marker(), item);
        return item;
    }
    KV_AccAssembly* assembly = component->assembly();
    auto* content = static_cast<ST_RepItemBase*>(assembly->content());
    if (!content) {
        std::vector<std::pair<ST_RepItemBase*, KV_AccComponent*>> kept;
        for (const auto& sub : assembly->components())
            if (ST_RepItemBase* item = component_item(model, sub.get()))
                kept.emplace_back(item, sub.get());
        if (kept.empty())
            return nullptr;
        BL_Array<ST_RecNode*> mapped;
        std::vector<ST_RecNode*> mapped_items;
        for (const auto& entry : kept) {
            // The placement goes into the mapped item and not into the child, so a child used
            // twice keeps one geometry and gets two mapped items.
            ST_RepItemBase* item = entry.first->make_mapped_item(chart, entry.second->placement());
            mapped.add(item);
            mapped_items.push_back(item);
        }
        ST_AdBrepShapeRep* representation = ST_AdBrepShapeRep::build(chart, mapped, FH_Transf());
        build_admin_data(chart, representation);
        // Usage records refer to the finished representation, so they follow its build: three kept
        // children give three calls, one per mapped item.
        for (ST_RecNode* item : mapped_items)
            build_assembly_usage(chart, representation, item);
        content = representation;
    }
    assembly->set_content(content);
    component->info().mark(kvst_node_marker(), content);
    content->set_name(name);
    if (content->is_shape_rep())
        static_cast<ST_BrepShapeRep*>(content)->rep_text = name;
    return content;
}

void build_structure(KvSt_KV_NodeAccessChart& model, KV_AccPartMgr& manager)
{
    // Seeding comes first, as build_st_chart makes records only for nodes already in the chart,
    // and component_item asserts that a part's body has one.
    for (IBody* body : manager.bodies())
        if (KV_AccBodyNode* node = KV_AccBodyNode::fetch(model, body))
            model.seed(node);
    build_st_chart(model);
    ST_NodeChart& chart = *model.st_chart;
    KV_AccComponent* root = manager.root();
    // component_item builds the admin data of an assembly itself. For a single part that is done
    // in the other branch, which passes a null representation when there is no item.
    if (root && root->is_assembly()) {
        component_item(model, root);
    } else {
        ST_RepItemBase* item = component_item(model, root);
        ST_AdBrepShapeRep* representation = nullptr;
        if (item) {
            BL_Array<ST_RecNode*> only;
            only.add(item);
            representation = ST_AdBrepShapeRep::build(chart, only, FH_Transf());
        }
        build_admin_data(chart, representation);
    }
    chart.compact();
}

ST_FileHeader* make_header_for(const std::string& path)
{
    auto* header = new ST_FileHeader;
    BL_ASSERT(header);
    // Stays -1 when there is no application, and the originating system then ends in -1.
    int revision = -1;
    if (IKvoMain* application = KvifApplication::TheApp().application())
        application->get_Revision(&revision);
    header->set_file_type("ISO-10303-21");
    header->set_originating_system(BL_Stream::formstr("%s %d", "Kvoria", revision));
    header->set_file_name(file_name_of(path));
    header->set_schema("CONFIG_CONTROL_DESIGN");
    header->set_preprocessor_version("KvStep 1.0");
    header->set_author(registry_user_name());
    header->set_organization(registry_company());
    return header;
}

ST_FileHeader* make_header()
{
    return make_header_for(KV_AccPartMgr::TheMgr().file_name().text().str());
}

void export_to_file(std::FILE* file)
{
    int ok = 1;
    KV_AccPartMgr& manager = KV_AccPartMgr::TheMgr();
    try {
        KV_ErrorLogHandler::install("STEP", manager.file_name(), 0);
        std::unique_ptr<KvSt_KV_NodeAccessChart> model(new KvSt_KV_NodeAccessChart);
        BL_ASSERT(model);
        build_structure(*model, manager);
        std::unique_ptr<ST_FileHeader> header(make_header());
        ST_File_Writer writer(file, header.get(), *model->st_chart);
        if (!writer.write())
            BL_Error::post("BL_INCOMPLETE_FILE", "writing " + manager.file_name().text().str() + " failed");
    } catch (const BL_Error& error) {
        ok = 0;
        if (KV_ErrorLogHandler* log = KV_ErrorLogHandler::errApp())
            log->post(error);
    } catch (const std::exception& failure) {
        // Out of memory and the like end the export as a broken condition would.
        ok = 0;
        if (KV_ErrorLogHandler* log = KV_ErrorLogHandler::errApp())
            log->post(BL_Error("BL_ASSERTION_FAILURE", failure.what()));
    }
    // The normal path and both handlers arrive here, so the file is closed once in each case,
    // before the log gets its outcome.
    std::fclose(file);
    if (KV_ErrorLogHandler* log = KV_ErrorLogHandler::errApp())
        log->close(ok);
}

int save_step_file(const KV_ProcName& path)
{
    std::FILE* file = std::fopen(path.text().c_str(), "w");
    if (!file)
        return 0;
    // The header and the error log take the file name from the manager, so this must precede the
    // export.
    KV_AccPartMgr::TheMgr().set_file_names(path);
    Kvif_AccessApp::begin(0);
    // The applet's factory push nests inside the framework's begin and end. export_to_file handles
    // BL_Error and std::exception itself, so after either the two end calls still run, in reverse
    // order.
    save_applet().begin();
    export_to_file(file);
    save_applet().end();
    Kvif_AccessApp::end();
    return 1;
}

std::string kvst_save_path(const std::string& chosen)
{
    return kvst_cut_after_extension(chosen, ".stp");
}

int stepfilesave(const char* path)
{
    if (!path)
        return 0;
    const KV_ProcName name(kvst_save_path(path));
    // When the file could not be opened, this call made no log, so last() could only tell of
    // another export.
    if (!save_step_file(name))
        return 0;
    const KV_ErrorLogHandler* log = KV_ErrorLogHandler::last();
    // An opened file says nothing about the export's success, so 1 needs a log that was closed
    // with ok still 1.
    return log && log->closed() && log->ok() ? 1 : 0;
}
