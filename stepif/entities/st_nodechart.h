#pragma once
// The node chart: the records of one Part 21 file, keyed by chart index.

#include "entities/st_recnode.h"
#include "fh_file.h"

#include <map>
#include <vector>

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
    FH_RecNode* create(const char* name, long index) override;
    ST_RecNode* create_node(const char* name, long index = -1) { return static_cast<ST_RecNode*>(create(name, index)); }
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
    ST_RecNode* resolve_ref(const BL_String& text) const;

    // Complex instances a typed node claimed while the file was read.
    Cltn<ST_RecNode*>& complex_list() { return complex_list_; }
    // Takes a record out of the catalogue; the chart still destroys it.
    void retire(ST_RecNode* node);
    // Moves a record of the chart to another index (one that holds no record).
    void move_to(ST_RecNode* node, long index);

    // FH_NodeTable
    bool holds(long index) const override;
    std::vector<FH_RecNode*> records() const override;
    void read_node(FH_RecNode* node, FH_StrToken& token) override;
    void write_node(FH_RecNode* node, BL_OStream& out) override;

private:
    BL_Catalogue<ST_RecNode> catalogue_;
    Cltn<ST_RecNode*> complex_list_{Ptr_obj_hndlr()};
    std::vector<ST_RecNode*> retired_;
    // Index a retired record left free, and the node that took it.
    std::map<long, const ST_RecNode*> vacated_;
    std::map<const ST_RecNode*, const ST_RecNode*> successor_;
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
