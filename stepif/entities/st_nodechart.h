#pragma once
// The node chart: the records of one Part 21 file, keyed by chart index.

#include "entities/st_recnode.h"
#include "fh_file.h"

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

// What a reading left out without an error: a record that something referred
// to but that has no node (its entity has no class), or a partial entity of a
// complex instance without class. Alike ones (same entity, same kind of
// referring record) make one warning with their count; the first of them is
// named.
struct st_read_warning {
    std::string code;             // the error-table code, BL_ENTITY_NOT_SUPPORTED
    long record = -1;             // the record left out (or holding the component)
    std::string entity;           // its entity name, or the component's keyword
    long referrer = -1;           // the record that referred to it
    std::string referrer_entity;  // that record's entity
    bool component = false;       // a partial entity of record `record`
    long count = 0;
    // "#78 GEOMETRIC_SET (no class) is left out of #80 SHAPE_REPRESENTATION (and 3 more alike)"
    std::string text() const;
};

class ST_NodeChart : public FH_NodeTable {
public:
    // A chart starts without a current representation context.
    ST_NodeChart();
    // Destroys the chart's records, and forgets the current context.
    ~ST_NodeChart() override;
    ST_NodeChart(const ST_NodeChart&) = delete;
    ST_NodeChart& operator=(const ST_NodeChart&) = delete;

    FH_CatDesc name() const override;
    int sanity() const override;
    virtual ST_RecNode* rec_node(long index) const;
    // The node's chart index; -1 for a null node or one the chart does not hold.
    // A record taken out by retire answers the index of the node moved into
    // its place (a complex instance answers its typed node's), so references
    // read before the expansion still write the record's number.
    virtual long rec_index(const ST_RecNode* node) const;
    virtual BL_Array<ST_RecNode*> rec_list() const;
    // The record of an entity name under the index (-1: next free); null when
    // no class is registered for the name (the index then holds a null entry).
    FH_RecNode* create(std::string_view name, long index) override;
    ST_RecNode* create_node(std::string_view name, long index = -1)
    {
        return static_cast<ST_RecNode*>(create(name, index));
    }
    // Renumbers the records from 0 without gaps.
    virtual void compact();

    // After reading: expands the claimed complex instances, then links every record.
    void post_read();
    // Records of the solid entities, in index order.
    BL_Array<ST_RecNode*> solid_nodes() const;
    // The current representation context; built by the default-context maker
    // when there is none.
    ST_RecNode* current_context();
    // The record a reference token names; null for "$" and "*".
    ST_RecNode* resolve_ref(std::string_view text) const;
    ST_RecNode* resolve_ref(const BL_String& text) const { return resolve_ref(text.view()); }

    // Complex instances a typed node claimed while the file was read.
    Cltn<ST_RecNode*>& complex_list() { return complex_list_; }
    // Takes a record out of the catalogue; the chart still destroys it.
    void retire(ST_RecNode* node);
    // Moves a record of the chart to another index (one that holds no
    // record); the record takes that index as its instance number.
    void move_to(ST_RecNode* node, long index);

    // The entity name a record of the file was read under when its entity
    // has no class (the chart holds no node for it); "" for any other index.
    std::string entity_without_class(long index) const;
    // A reader leaves out a reference to the record `number` (no node) from
    // what `referrer` keeps: noted as a warning (the referrer named by its
    // class's entity, or by the one given).
    void pass_over(long number, const ST_RecNode& referrer, const char* referrer_entity = nullptr);
    // A complex instance leaves out a partial entity without class.
    void pass_over_component(const std::string& keyword, const ST_RecNode& holder);
    const std::vector<st_read_warning>& warnings() const { return warnings_; }
    // Set by a reader that builds the solids alone (an import): a shape
    // representation whose items all have no class keeps none, with its
    // warning, instead of refusing the file.
    bool reads_for_solids = false;

    // FH_NodeTable
    bool holds(long index) const override;
    std::vector<FH_RecNode*> records() const override;
    long index_of(const FH_RecNode* node) const override { return rec_index(static_cast<const ST_RecNode*>(node)); }
    FH_RecNode* record_at(long index) const override { return rec_node(index); }
    void records_created() override { catalogue_.shrink(); }
    void read_node(FH_RecNode* node, FH_StrToken& token) override;
    void write_node(FH_RecNode* node, BL_OStream& out) override;

private:
    BL_Catalogue<ST_RecNode> catalogue_;
    Cltn<ST_RecNode*> complex_list_{Ptr_obj_hndlr()};
    std::vector<ST_RecNode*> retired_;
    // Index a retired record left free, and the node that took it.
    std::map<long, const ST_RecNode*> vacated_;
    std::map<const ST_RecNode*, const ST_RecNode*> successor_;
    // Entity names of the records without class, by index.
    std::set<std::string> classless_names_;
    std::unordered_map<long, const std::string*> classless_;
    std::vector<st_read_warning> warnings_;
    void add_warning(st_read_warning warning);
};

// The process-wide current representation context (a node of the chart at hand).
ST_RecNode* st_current_rep_context();
// Makes the representation's context current; posts ST_INCONS_REPRESENTATION_CNTXT
// when the representation or its context is missing.
void set_current_context(const ST_RecNode* representation, ST_RecNode* context);
// Selects the written names on both factories (0 long names, 1 short names).
void st_set_primary_index(int index);

// The maker of the default representation context, installed by the context
// family; answers the new context built in the chart.
using st_default_context_maker = ST_RecNode* (*)(ST_NodeChart& chart);
st_default_context_maker st_install_default_context_maker(st_default_context_maker maker);
