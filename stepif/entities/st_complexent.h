#pragma once
// Complex entity instances: the placeholder record, partial-entity components,
// and the claim of a placeholder by a typed node.

#include "entities/st_nodechart.h"
#include "entities/st_recnode.h"

// One partial entity of a complex instance. Everything registered on the
// component factory derives from it.
class ST_ComplexComponent : public FH_Object {
public:
    // The component read: the list must open with "("; values are then
    // separated by blanks, commas and parentheses.
    virtual void read(ST_StrToken& token, ST_NodeChart& chart);
    virtual void write(BL_OStream&, ST_NodeChart&) {}
    virtual void link(ST_NodeChart&) {}
};

// The start of every partial-entity read.
void read_prologue(ST_StrToken& token);

// Complex read, write and link, shared by the placeholder and by every typed
// class that stands for a complex instance.
void st_complex_read(ST_RecNode& node, ST_StrToken& token, ST_NodeChart& chart);
void st_complex_write(ST_RecNode& node, BL_OStream& out, ST_NodeChart& chart);
void st_complex_link(ST_RecNode& node, ST_NodeChart& chart);

class ST_ComplexEntNode : public ST_RecNode {
    ST_ENTITY_CLASS(ST_ComplexEntNode)
public:
    int read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    void link(ST_NodeChart& chart) override { st_complex_link(*this, chart); }
    int is_complex() const override { return 1; }
    void debug(BL_OStream& out) const override;
};

// REPRESENTATION_ITEM ( 'name' ): the name kept as read.
class ST_RepItemComp : public ST_ComplexComponent {
    ST_ENTITY_CLASS(ST_RepItemComp)
public:
    void read(ST_StrToken& token, ST_NodeChart& chart) override;
    void write(BL_OStream& out, ST_NodeChart& chart) override;
    const BL_String& item_name() const { return item_name_; }

private:
    BL_String item_name_{""};
};

class ST_GeomRepItemComp : public ST_ComplexComponent {
    ST_ENTITY_CLASS(ST_GeomRepItemComp)
public:
    void write(BL_OStream& out, ST_NodeChart& chart) override;
};

// The placeholder takes over nothing more: the typed node attached to it under
// the ST_COMPLEX_ENTITY marker takes its components, number and name, and the
// placeholder leaves the catalogue. Without such a node nothing happens.
void expand_complex(ST_RecNode* placeholder, int position, ST_NodeChart& chart);

// The typed node of a record that may be a complex instance (the pattern of
// every typed-node wrapper): null for null; the record itself when it is not a
// complex instance or already of the typed class; else the typed node claimed
// for it, created in the chart by the typed class's name on first use, attached
// both ways and the placeholder listed for expansion. Null when no class is
// registered for the typed name.
ST_RecNode* st_typed_node_of(ST_RecNode* record, ST_NodeChart& chart, const FH_CatDesc& typed);
