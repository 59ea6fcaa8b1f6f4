/*
 * Keeps the records of one file under their indices, owns them and turns reference tokens into
 * nodes. Records are made by create, filled by read_node and finished by post_read; a reference
 * resolves only to a record that exists already, so the targets must be created before their
 * referrers are read. A node's instance number has to equal its catalogue index, because rec_index
 * looks nowhere else. References left out for want of a class are gathered as warnings, and the
 * current representation context is one pointer shared by the whole process.
 */
#include "entities/st_nodechart.h"

#include "IfUtil/st_parse.h"
#include "entities/st_complexent.h"

#include <climits>
#include <string>

namespace {

// Not owned: the chart deletes the node it points to, so the chart's destructor clears it before
// deleting anything.
ST_RecNode* current_rep_context = nullptr;

// Installed by the representation-context family at load (build_default_context).
st_default_context_maker default_context_maker = nullptr;

FH_CatDesc chart_desc("ST_NodeChart");

const char* const solid_entities[] = {"MANIFOLD_SOLID_BREP", "BREP_WITH_VOIDS", "FACETED_BREP",
                                      "SHELL_BASED_SURFACE_MODEL"};

}  // namespace

ST_NodeChart::ST_NodeChart()
{
    current_rep_context = nullptr;
}

ST_NodeChart::~ST_NodeChart()
{
    current_rep_context = nullptr;
    // retire takes a node out of the catalogue before putting it in retired_, so no node stands in
    // both lists and none is deleted twice.
    for (ST_RecNode* node : catalogue_.obj_list())
        delete node;
    for (ST_RecNode* node : retired_)
        delete node;
}

FH_CatDesc ST_NodeChart::name() const
{
    return chart_desc;
}

int ST_NodeChart::sanity() const
{
    for (ST_RecNode* node : rec_list())
        node->sanity();
    return 1;
}

ST_RecNode* ST_NodeChart::rec_node(long index) const
{
    // A negative index must be caught before the cast, which would turn -1 into the largest
    // unsigned long.
    return index < 0 ? nullptr : catalogue_.object(static_cast<unsigned long>(index));
}

// Tries the node's own number first and then follows successor_. A complex instance retired from
// index 12 still carries 12, but the slot now holds its typed node, so the pointer comparison
// fails; the successor link leads to the typed node, and the answer is 12.
long ST_NodeChart::rec_index(const ST_RecNode* node) const
{
    // A record of the chart stands under its own instance number (create,
    // compact and the expansion of complex instances keep the two equal), so
    // that is the only place to look.
    auto held_at = [this](const ST_RecNode* n) {
        const long index = n->instance_number();
        return index >= 0 && catalogue_.object(static_cast<unsigned long>(index)) == n ? index : -1L;
    };
    if (!node)
        return -1;
    long index = held_at(node);
    // Successors are never retired themselves, but a bound keeps a broken
    // chain from looping.
    for (std::size_t step = 0; index < 0 && step <= successor_.size(); ++step) {
        auto it = successor_.find(node);
        if (it == successor_.end())
            break;
        node = it->second;
        index = held_at(node);
    }
    return index;
}

BL_Array<ST_RecNode*> ST_NodeChart::rec_list() const
{
    BL_Array<ST_RecNode*> list;
    for (ST_RecNode* node : catalogue_.obj_list())
        list.add(node);
    return list;
}

FH_RecNode* ST_NodeChart::create(std::string_view name, long index)
{
    // Instance numbers are 32-bit: the reader refuses larger ones.
    BL_ASSERT(index <= INT_MAX);
    FH_ObjRslv* registration = st_entity_factory().lookup(name);
    // Everything registered on the entity factory is a record node.
    ST_RecNode* node = registration ? static_cast<ST_RecNode*>(registration->create_object()) : nullptr;
    // add answers the index really used, which matters when -1 was passed. A null node is added as
    // well, so that a later reference can tell a record without class from one that is not
    // defined.
    long at = catalogue_.add(node, index);
    BL_ASSERT(at <= INT_MAX);
    // Classless records of the same entity share one name string. A std::set does not move its
    // elements on insertion, so the pointers kept in classless_ stay valid.
    if (node)
        node->set_index(static_cast<int>(at));
    else
        classless_[at] = &*classless_names_.insert(std::string(name)).first;
    return node;
}

void ST_NodeChart::compact()
{
    catalogue_.compact();
    const std::vector<ST_RecNode*> nodes = catalogue_.obj_list();
    // Closing the gaps moves records, so each needs its new number, or rec_index would not find
    // it: records at 3, 7 and 9 end up as 0, 1 and 2.
    for (std::size_t i = 0; i < nodes.size(); ++i)
        nodes[i]->set_index(static_cast<int>(i));
}

void ST_NodeChart::post_read()
{
    // Expansion can retire and move records, so it comes before linking, and rec_list is taken
    // afterwards to hold the final nodes. The count is fixed beforehand, so entries added during
    // the loop are not expanded by it.
    const int complex_count = complex_list_.n_obj();
    for (int i = 0; i < complex_count; ++i)
        expand_complex(complex_list_[i], i, *this);
    for (ST_RecNode* node : rec_list())
        node->link(*this);
}

BL_Array<ST_RecNode*> ST_NodeChart::solid_nodes() const
{
    BL_Array<ST_RecNode*> solids;
    for (ST_RecNode* node : rec_list()) {
        FH_CatDesc desc = node->name();
        for (const char* solid : solid_entities) {
            if (desc.match(solid)) {
                solids.add(node);
                break;
            }
        }
    }
    return solids;
}

ST_RecNode* ST_NodeChart::current_context()
{
    // The maker runs only while no context is current, and its result is kept for later calls.
    // With no maker installed the answer is null.
    if (!current_rep_context && default_context_maker)
        current_rep_context = default_context_maker(*this);
    return current_rep_context;
}

ST_RecNode* ST_NodeChart::resolve_ref(std::string_view text) const
{
    const long number = st_reference_value(text);
    // -2 marks a token that names no record on purpose, so it gives null without an error.
    if (number == -2)
        return nullptr;
    ST_RecNode* node = rec_node(number);
    if (!node)
        BL_Error::post("BL_ENTITY_NOT_SUPPORTED",
                       (holds(number) ? "#" + std::to_string(number) + " is of an entity without class"
                                      : "#" + std::to_string(number) + " is not defined"));
    return node;
}

void ST_NodeChart::retire(ST_RecNode* node)
{
    const long index = rec_index(node);
    // rec_index may have answered the index of a successor, so the slot itself is compared too. A
    // node retired earlier leaves here and does not enter retired_ a second time.
    if (index < 0 || catalogue_.object(static_cast<unsigned long>(index)) != node)
        return;
    vacated_[index] = node;
    catalogue_.remove(node, index);
    retired_.push_back(node);
}

void ST_NodeChart::move_to(ST_RecNode* node, long index)
{
    const long held = rec_index(node);
    BL_ASSERT(index >= 0 && held >= 0 && !rec_node(index));
    catalogue_.remove(node, held);
    catalogue_.add(node, index);
    node->set_index(static_cast<int>(index));
    // If retire emptied this index, the node it took out gets the new one as successor, so retire
    // must run before move_to. Erasing the entry ties the vacancy to this one move.
    auto vacated = vacated_.find(index);
    if (vacated != vacated_.end()) {
        successor_[vacated->second] = node;
        vacated_.erase(vacated);
    }
}

bool ST_NodeChart::holds(long index) const
{
    // Also true for an index with a null entry, where rec_node answers null.
    return index >= 0 && catalogue_.holds(static_cast<unsigned long>(index));
}

std::vector<FH_RecNode*> ST_NodeChart::records() const
{
    std::vector<FH_RecNode*> list;
    for (ST_RecNode* node : catalogue_.obj_list())
        list.push_back(node);
    return list;
}

void ST_NodeChart::read_node(FH_RecNode* node, FH_StrToken& token)
{
    ST_StrToken body(token);
    // The cast holds because create puts nothing but ST_RecNode objects into the chart.
    static_cast<ST_RecNode*>(node)->read(body, *this);
}

void ST_NodeChart::write_node(FH_RecNode* node, BL_OStream& out)
{
    static_cast<ST_RecNode*>(node)->write(out, *this);
}

ST_RecNode* st_current_rep_context()
{
    return current_rep_context;
}

void set_current_context(const ST_RecNode* representation, ST_RecNode* context)
{
    if (!representation || !context)
        BL_Error::post("ST_INCONS_REPRESENTATION_CNTXT",
                       representation ? "representation without context" : "no representation");
    current_rep_context = context;
}

void st_set_primary_index(int index)
{
    st_entity_factory().set_primary_index(index);
    st_component_factory().set_primary_index(index);
}

std::string st_read_warning::text() const
{
    std::string text;
    if (component)
        text = "component " + entity + " (no class) of #" + std::to_string(record) +
               (referrer_entity == "ST_COMPLEX_ENTITY" ? std::string(" (a complex instance)") : " " + referrer_entity) +
               " is left out";
    else
        text = "#" + std::to_string(record) + (entity.empty() ? " (not defined)" : " " + entity + " (no class)") +
               " is left out of #" + std::to_string(referrer) + " " + referrer_entity;
    if (count > 1)
        text += " (and " + std::to_string(count - 1) + " more alike)";
    return text;
}

std::string ST_NodeChart::entity_without_class(long index) const
{
    auto it = classless_.find(index);
    return it == classless_.end() ? std::string() : *it->second;
}

void ST_NodeChart::add_warning(st_read_warning warning)
{
    // Record and referrer numbers are not compared, so the first warning of a kind keeps its
    // numbers and later ones only raise its count.
    for (st_read_warning& known : warnings_) {
        if (known.code == warning.code && known.entity == warning.entity &&
            known.referrer_entity == warning.referrer_entity && known.component == warning.component) {
            ++known.count;
            return;
        }
    }
    warning.count = 1;
    warnings_.push_back(std::move(warning));
}

void ST_NodeChart::pass_over(long number, const ST_RecNode& referrer, const char* referrer_entity)
{
    st_read_warning warning;
    warning.code = "BL_ENTITY_NOT_SUPPORTED";
    warning.record = number;
    // The name is empty when the number was not defined at all, and text() then writes "(not
    // defined)".
    warning.entity = entity_without_class(number);
    warning.referrer = referrer.instance_number();
    warning.referrer_entity = referrer_entity ? referrer_entity : referrer.name().long_name();
    add_warning(std::move(warning));
}

void ST_NodeChart::pass_over_component(const std::string& keyword, const ST_RecNode& holder)
{
    st_read_warning warning;
    warning.code = "BL_ENTITY_NOT_SUPPORTED";
    // The holder fills both roles, as the record with the component and as the referrer.
    warning.record = holder.instance_number();
    warning.entity = keyword;
    warning.component = true;
    warning.referrer = holder.instance_number();
    warning.referrer_entity = holder.name().long_name();
    add_warning(std::move(warning));
}

st_default_context_maker st_install_default_context_maker(st_default_context_maker maker)
{
    st_default_context_maker previous = default_context_maker;
    default_context_maker = maker;
    return previous;
}
