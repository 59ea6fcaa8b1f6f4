/*
 * Turns a STEP file into parts and assemblies of the host's model. The open callback goes through
 * open_step_file, which opens the stream and brackets the import; import_from_file then reads the
 * records into a chart and hands it to translate_design. The later steps talk to each other
 * through the chart's lists and two markers on the records: solids used by an assembly are marked
 * first, parts are then built and attached to them, and the assembly walk looks those parts up.
 * That order must be kept. Errors thrown on the way are caught and logged in import_from_file.
 */
#include "des_step/kv_desstepopen.h"

#include "IfUtil/st_stepfile.h"
#include "entities/st_placement.h"
#include "entities/st_shaperep.h"
#include "kv_errorlog.h"
#include "kvif_application.h"
#include "kv_stepapplet.h"
#include "kv_steppath.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

namespace {

// The import applet: it registers the open type; nothing to do around an
// import.
class KvSt_StepOpenApp : public KV_DesignApplet {
public:
    FH_CatDesc name() const override { return descriptor(); }
    void register_file_type(IKvoMain* application) override
    {
        if (!application)
            return;
        // The text after the @ is the name of the function stepfileopen at the end of these
        // definitions, so the two must change together.
        BSTR callback = SysAllocString(u"KVOSTEP@stepfileopen");
        BSTR filter = SysAllocString(u"stp\nSTEP files (*.stp)");
        VARIANT_BOOL done = VARIANT_FALSE;
        application->RegisterFileOpenType(callback, filter, &done);
        SysFreeString(callback);
        SysFreeString(filter);
    }
    void begin() override {}
    void end() override {}

    // A local static, so the descriptor is constructed in time for the registration below, which
    // asks for it while globals are still being initialized.
    static FH_CatDesc& descriptor()
    {
        static FH_CatDesc desc("kv_stepopen_app");
        return desc;
    }
};

FH_ObjRslv open_app_registration(kv_design_applets(), KvSt_StepOpenApp::descriptor(),
                                 &kvst_applet<KvSt_StepOpenApp>::create);

KvSt_StepOpenApp& open_applet()
{
    return kvst_applet<KvSt_StepOpenApp>::get();
}

// The representations a walk is inside of: a representation met again on
// its own way down is a cycle (BL_MALFORMED_PTR).
class walk_marks {
public:
    // The first lookup of a node inserts false. References into a std::map survive later
    // insertions, so the flag an outer call holds stays valid while deeper calls add theirs.
    bool& busy(const ST_RecNode* node) { return busy_[node]; }

private:
    std::map<const ST_RecNode*, bool> busy_;
};

// The record a cycle is reported at: a container built from context-dependent
// shapes has no record of its own and names the representation it stands for.
const ST_RecNode* reported_record(const ST_RepItemBase* representation)
{
    const auto* container = dynamic_cast<const ST_ShpRepContainer*>(representation);
    return container && container->source ? container->source : representation;
}

// Null when the record gives no representation item or the item is no shape representation, so
// callers have a single test to make.
ST_RepItemBase* as_representation(ST_RecNode* node)
{
    ST_RepItemBase* item = st_rep_item_of(node);
    return item && item->is_shape_rep() ? item : nullptr;
}

// Goes down depth first: shape representations are entered, other items get the marker. A solid
// reached by two routes is marked once, because the marker is tested first.
void mark_participants(ST_RepItemBase* representation, walk_marks& marks)
{
    const st_walk_guard guard(reported_record(representation), marks.busy(representation));
    auto* rep = static_cast<ST_BrepShapeRep*>(representation);
    for (int i = 0; i < rep->items.n_obj(); ++i) {
        ST_RepItemBase* item = rep->item(i);
        if (!item)
            continue;
        if (item->is_shape_rep())
            mark_participants(item, marks);
        else if (!item->info().test(kvst_participant_marker()))
            item->info().mark(kvst_participant_marker(), item);
    }
}

// Builds from the bottom up: an unbuilt sub-representation is walked first, so its component is on
// the marker by the time it is placed. The marker also makes reuse cheap: if A places B twice, the
// first item builds B, the second finds it marked, and A gets two components with their own
// placements of one assembly.
void create_assembly_walk(ST_RepItemBase* representation, KV_DesPartMgr& manager, walk_marks& marks)
{
    if (representation->info().holds(kvst_part_marker()))
        return;
    const st_walk_guard guard(reported_record(representation), marks.busy(representation));
    auto* rep = static_cast<ST_BrepShapeRep*>(representation);
    KV_DesAssembly* assembly = manager.create_new_assembly();
    for (int i = 0; i < rep->items.n_obj(); ++i) {
        ST_RepItemBase* item = rep->item(i);
        if (!item)
            continue;
        if (!item->info().holds(kvst_part_marker())) {
            if (!item->is_shape_rep())
                continue;  // a body that is no solid of the chart
            create_assembly_walk(item, manager, marks);
        }
        auto* component = static_cast<Kv_DesComponent*>(item->info().object(kvst_part_marker()));
        // A solid whose body failed carries a null component; it is left out here while its
        // neighbours are still placed.
        if (component) {
            FH_Transf placement;
            rep->item_placement(placement, i);
            assembly->add_component(component, placement);
        }
    }
    // Marked only after the items are done. Marked earlier, a representation that contains itself
    // would be found as already built and added to itself, instead of meeting the walk guard.
    representation->info().mark(kvst_part_marker(), assembly);
    manager.save_component(assembly, rep->rep_name());
    assembly->fix_view();
}

// The solid's name: its representation's, else its own.
BL_String solid_name(const ST_BodyBase& solid)
{
    if (solid.body_name.length() > 0)
        return solid.body_name;
    return solid.name_copy().is_null() ? BL_String("") : solid.name_copy();
}

}  // namespace

// The search is linear and the first match wins, so a second relationship with the same first side
// is not seen. A null x gives null, which lets callers pass an absent shape_rep() directly.
ST_RecNode* related_brep(const std::vector<ST_ShpRepRelNode*>& relationships, const ST_RecNode* x)
{
    if (!x)
        return nullptr;
    for (const ST_ShpRepRelNode* relationship : relationships)
        if (relationship->rep_1 == x)
            return relationship->rep_2;
    return nullptr;
}

// The identity has row norms 1, 1, 1 and passes; a matrix with one zero row fails at that row.
// Only the size of the rows is tested, not whether they are perpendicular or of unit length.
int has_full_rows(const FH_Transf& transf)
{
    for (int i = 0; i < 3; ++i)
        if (transf.matrix().row(i).norm() < FH_Prop::real_fuzz())
            return 0;
    return 1;
}

// Works in passes: gather the relationships, settle which side is the parent, make the containers,
// fill them, then split them into nested and top. All containers must exist before the first is
// filled, since an item may be the container of another parent. On a return of 0 nested and top
// are untouched, and translate_design falls back on find_assembly_reps.
int find_cdsr_assemblies(KvSt_ST_NodeDesignChart& chart)
{
    std::vector<ST_CntxtDepShpRepNode*> cdsrs;
    std::vector<ST_ShpRepRelNode*> srrs;
    for (ST_RecNode* node : chart.rec_list()) {
        if (node->name().match(ST_CntxtDepShpRepNode::descriptor().long_name())) {
            auto* cdsr = static_cast<ST_CntxtDepShpRepNode*>(node);
            // The later passes use relationship() without a null test and rely on this filter.
            if (cdsr->relationship())
                cdsrs.push_back(cdsr);
        } else if (node->name().match(ST_ShpRepRelNode::descriptor().long_name())) {
            auto* relationship = static_cast<ST_ShpRepRelNode*>(node);
            // One that relates nothing (a side of an entity without class) is left out.
            if (relationship->rep_1 && relationship->rep_2)
                srrs.push_back(relationship);
        }
    }
    if (cdsrs.empty())
        return 0;
    // Orientation: when a first representation leads to a brep through a
    // shape relationship, or is a brep itself (a part, which places nothing),
    // the file names the child first; every relationship is then turned so
    // that the parent comes first.
    bool child_first = false;
    for (ST_CntxtDepShpRepNode* cdsr : cdsrs) {
        const ST_RecNode* first = cdsr->relationship()->rep_1;
        if (related_brep(srrs, first) ||
            (first && first->name().match(ST_AdBrepShapeRep::descriptor().long_name())))
            child_first = true;
    }
    // A single hit in the loop above is enough to turn the relationships of the whole file, except
    // those without a shape_rep().
    if (child_first)
        for (ST_CntxtDepShpRepNode* cdsr : cdsrs)
            if (cdsr->relationship()->shape_rep())
                cdsr->orient_relationship();
    // Containers, one per parent.
    std::vector<ST_CntxtDepShpRepNode*> kept;
    for (ST_CntxtDepShpRepNode* cdsr : cdsrs) {
        const ST_RepRelationship* relation = cdsr->relationship();
        if (!chart.containers.count(relation->rep_1)) {
            // The search for a brep is made only for a relation that would open a new container,
            // and only when the file has shape relationships at all. A relation dropped here is
            // not in kept and so adds no item either.
            if (!srrs.empty() && !related_brep(srrs, relation->shape_rep()))
                continue;
            ST_ShapeRepNode* parent = st_shape_rep_of(relation->rep_1);
            if (!parent)
                BL_Error::post("BL_MALFORMED_PTR", "context-dependent shape #" + std::to_string(cdsr->instance_number()) +
                                                       " of no shape representation");
            kvst_make_container(chart, parent);
        }
        kept.push_back(cdsr);
    }
    // Items, each placed by its relationship's transform.
    for (ST_CntxtDepShpRepNode* cdsr : kept) {
        ST_RepRelationship* relation = cdsr->relationship();
        const auto* with_transform = static_cast<const ST_RepRelWTrans*>(
            cdsr->representation_relation->attached(ST_RepRelWTrans::descriptor()));
        auto found = chart.containers.find(relation->rep_1);
        // The pass above found or made a container for the parent of each kept relation, so a miss
        // here means a broken invariant.
        BL_ASSERT(found != chart.containers.end());
        ST_ShpRepContainer* container = found->second;
        FH_Transf t1, t2;
        const ST_RecNode* op = with_transform ? with_transform->transformation_operator : nullptr;
        if (op && op->name().match(ST_ItemDefXformNode::descriptor().long_name())) {
            const auto* item_defined = static_cast<const ST_ItemDefXformNode*>(op);
            // The two items are read independently; one that is no axis placement leaves its
            // transform as constructed.
            if (const auto* first = st_node_as<ST_Axis2Placement3DNode>(item_defined->transform_item_1))
                first->to_transf(t1);
            if (const auto* second = st_node_as<ST_Axis2Placement3DNode>(item_defined->transform_item_2))
                second->to_transf(t2);
        } else if (op) {
            BL_Error::post("BL_ENTITY_NOT_SUPPORTED", "context-dependent shape #" +
                                                          std::to_string(cdsr->instance_number()) + " placed by a " +
                                                          op->name().long_name());
        }
        // A t1 with a vanishing row would make the product singular, so t2 is then used alone. The
        // operands cannot be swapped, as the product of transforms depends on their order.
        if (has_full_rows(t1))
            t2 = t2.mult(t1);
        ST_RecNode* item = nullptr;
        ST_ShapeRepNode* shape = relation->shape_rep();
        // What gets placed is tried in this order: the second representation when it is a brep,
        // the container standing for the shape, then the brep the shape leads to. The container
        // comes before the last case because an assembly need not lead to a brep, and the
        // assertion there would fail. If no case applies, item stays null and nothing is added.
        if (relation->brep_rep()) {
            item = relation->rep_2;
        } else if (shape && chart.containers.count(shape)) {
            item = chart.containers[shape];
        } else if (!srrs.empty()) {
            ST_RecNode* brep = related_brep(srrs, shape);
            BL_ASSERT(brep);
            if (!brep->name().match(ST_AdBrepShapeRep::descriptor().long_name())) {
                // One related representation of another kind gives up this whole way of describing
                // assemblies. The lists are filled only further down, so the containers are all
                // there is to undo.
                chart.discard_containers();
                return 0;
            }
            item = brep;
        }
        if (item)
            container->add_item(item, t2);
    }
    // Nesting: a container that is an item of another is nested; the others
    // are the top-level assemblies.
    std::vector<ST_ShpRepContainer*> left = chart.container_order();
    // Walks a separate copy of the order, because left shrinks meanwhile. If A holds B twice, the
    // first B moves from left to nested, the second is no longer found in left, and A alone
    // remains for top.
    for (ST_ShpRepContainer* container : chart.container_order())
        for (int i = 0; i < container->items.n_obj(); ++i) {
            ST_RepItemBase* item = container->item(i);
            auto it = std::find(left.begin(), left.end(), item);
            if (it != left.end()) {
                chart.nested.add(*it);
                left.erase(it);
            }
        }
    for (ST_ShpRepContainer* container : left)
        chart.top.add(container);
    return 1;
}

// Gathers the compound brep representations, then looks for gathered ones among their items. With
// A and B gathered and B an item of A, B goes to nested and A to top; the set keeps B single
// however often it is placed.
void find_assembly_reps(KvSt_ST_NodeDesignChart& chart)
{
    std::vector<ST_BrepShapeRep*> gathered;
    for (ST_RecNode* node : chart.rec_list()) {
        if (!node->name().match(ST_AdBrepShapeRep::descriptor().long_name()) &&
            !node->name().match(ST_FacetedBrepShapeRep::descriptor().long_name()))
            continue;
        auto* rep = static_cast<ST_BrepShapeRep*>(st_rep_item_of(node));
        if (rep && rep->is_compound())
            gathered.push_back(rep);
    }
    std::set<const ST_RecNode*> nested;
    for (ST_BrepShapeRep* rep : gathered)
        for (int i = 0; i < rep->items.n_obj(); ++i) {
            ST_RepItemBase* item = rep->item(i);
            if (std::find(gathered.begin(), gathered.end(), item) != gathered.end())
                nested.insert(item);
        }
    for (ST_BrepShapeRep* rep : gathered)
        (nested.count(rep) ? chart.nested : chart.top).add(rep);
}

// The list takes the solids of the chart whether or not an assembly uses them; the marker tells
// the two kinds apart for create_parts and close_components. Starting at top suffices, as nested
// representations are reached through their parents.
void collect_solids(KvSt_ST_NodeDesignChart& chart)
{
    chart.solids = chart.solid_nodes();
    walk_marks marks;
    for (ST_RecNode* node : chart.top) {
        ST_RepItemBase* rep = as_representation(node);
        if (rep && rep->is_compound())
            mark_participants(rep, marks);
    }
}

void create_parts(KvSt_ST_NodeDesignChart& chart, KV_DesPartMgr& manager)
{
    for (ST_RecNode* node : chart.solids) {
        auto* solid = static_cast<ST_BodyBase*>(st_rep_item_of(node));
        BL_ASSERT(solid && solid->is_body());
        KV_DesPart* part = manager.create_new_part();
        KV_DesBody* body = part->create_body(*chart.model);
        if (build_body(*solid, body)) {
            part->status = 2;
            part->fix_model();
            // Only a solid used by an assembly is saved as a component and attached to its record;
            // any other keeps just the part built above.
            if (solid->info().test(kvst_participant_marker())) {
                manager.save_component(part, solid_name(*solid));
                solid->info().mark(kvst_part_marker(), part);
            }
        } else {
            // A failed body does not end the import. The null mark tells the assembly walk to pass
            // over this solid, and keeps the released part from being reached through the record.
            solid->info().mark(kvst_part_marker(), nullptr);
            manager.release_component(part);
        }
    }
}

// The marks start afresh for each top-level representation, but the part markers stay on the
// records, so a sub-assembly shared by two of them is built once.
void create_assembly(ST_RepItemBase* representation, KV_DesPartMgr& manager)
{
    walk_marks marks;
    create_assembly_walk(representation, manager, marks);
}

void create_assemblies(KvSt_ST_NodeDesignChart& chart, KV_DesPartMgr& manager)
{
    for (ST_RecNode* node : chart.top)
        if (ST_RepItemBase* rep = as_representation(node))
            create_assembly(rep, manager);
}

// Runs after all placements are made. Top-level assemblies are not closed here, and the null tests
// pass over solids whose body failed.
void close_components(KvSt_ST_NodeDesignChart& chart)
{
    for (ST_RecNode* node : chart.nested)
        if (auto* component = static_cast<Kv_DesComponent*>(node->info().object(kvst_part_marker())))
            component->close();
    for (ST_RecNode* node : chart.solids)
        if (node->info().test(kvst_participant_marker()))
            if (auto* part = static_cast<Kv_DesComponent*>(node->info().object(kvst_part_marker())))
                part->close();
}

void translate_design(KvSt_ST_NodeDesignChart& chart, KV_DesPartMgr& manager)
{
    // The chart owns the model, and it must be there before create_parts, which dereferences it
    // for each body.
    chart.model = new KvSt_KV_NodeDesignChart;
    if (!find_cdsr_assemblies(chart))
        find_assembly_reps(chart);
    collect_solids(chart);
    if (chart.solids.size() == 0)
        BL_Error::post("ST_NON_SOLID_DATA");
    create_parts(chart, manager);
    create_assemblies(chart, manager);
    close_components(chart);
}

// Takes over the stream and closes it after success as well as after a logged error, so the caller
// must not. The flag ok turns 1 only once the translation has come through, and it is what the log
// is closed with.
void import_from_file(std::FILE* file)
{
    int ok = 0;
    KV_DesPartMgr& manager = KV_DesPartMgr::TheMgr();
    try {
        // Needs the file names already set in the manager, which open_step_file does. It comes
        // before the reading so that errors from there on find a log; the null tests below cover a
        // failure before one exists.
        KV_ErrorLogHandler::install("STEP", manager.file_name(), 1);
        std::unique_ptr<KvSt_ST_NodeDesignChart> chart(new KvSt_ST_NodeDesignChart);
        BL_ASSERT(chart);
        {
            ST_File_Reader reader(file, *chart);
            reader.read();
        }
        chart->post_read();
        translate_design(*chart, manager);
        ok = 1;
    } catch (const BL_Error& error) {
        if (KV_ErrorLogHandler* log = KV_ErrorLogHandler::errApp())
            log->post(error);
    } catch (const std::exception& failure) {
        // Other standard exceptions, std::bad_alloc for instance, are logged under the assertion
        // code with their own text.
        if (KV_ErrorLogHandler* log = KV_ErrorLogHandler::errApp())
            log->post(BL_Error("BL_ASSERTION_FAILURE", failure.what()));
    }
    std::fclose(file);
    if (KV_ErrorLogHandler* log = KV_ErrorLogHandler::errApp())
        log->close(ok);
}

// The file is opened before anything is begun, so an unreadable path leaves nothing to end. The
// end calls can follow plainly because import_from_file handles its errors itself.
int open_step_file(const KV_ProcName& path)
{
    std::FILE* file = std::fopen(path.text().c_str(), "r");
    if (!file)
        return 0;
    Kvif_DesignApp::begin();
    KV_DesPartMgr::TheMgr().set_file_names(path);
    open_applet().begin();
    import_from_file(file);
    open_applet().end();
    Kvif_DesignApp::end();
    return 1;
}

std::string kvst_open_path(const std::string& chosen)
{
    return kvst_cut_after_extension(chosen, ".stp");
}

int stepfileopen(const char* path)
{
    if (!path)
        return 0;
    const KV_ProcName name(kvst_open_path(path));
    if (!open_step_file(name))
        return 0;
    const KV_ErrorLogHandler* log = KV_ErrorLogHandler::last();
    // open_step_file gives 1 even for an import that failed, so the result is taken from the log,
    // which import_from_file has closed by now: it must exist, be closed and have been closed with
    // ok.
    return log && log->closed() && log->ok() ? 1 : 0;
}
