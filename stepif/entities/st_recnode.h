#pragma once
// The record node every STEP entity class derives from, and the pieces of the
// entity class pattern (store, descriptor, registration, create).

#include "IfUtil/st_parse.h"
#include "bl_free_store.h"
#include "bl_ostream.h"
#include "fh_factory.h"
#include "fh_object.h"

class ST_NodeChart;

class ST_RecNode : public FH_RecNode {
public:
    ST_RecNode() = default;
    ~ST_RecNode() override = default;

    // Stores the instance number the chart gives; answers it.
    virtual int set_index(int index)
    {
        index_ = index;
        return index;
    }
    // The common head of every record body: "(" and a quoted name, if any.
    // Answers whether nothing follows.
    virtual int read(ST_StrToken& token, ST_NodeChart& chart);
    // "#n =", n the node's chart index plus one.
    virtual void write(BL_OStream& out, ST_NodeChart& chart);
    virtual void fetch(ST_NodeChart&) {}
    virtual void post_fetch(ST_NodeChart&) {}
    virtual void link(ST_NodeChart&) {}
    virtual int is_complex() const { return 0; }

    int instance_number() const { return index_; }
    BL_String name_copy() const { return name_; }
    void set_name(const BL_String& name) { name_ = name; }
    // The object attached under the descriptor's marker, or null.
    FH_Object* attached(const FH_CatDesc& desc) const { return info().object(FH_Marker(desc)); }

private:
    int index_ = -1;
    BL_String name_;
};

// The entity factory (classes of whole records) and the component factory
// (classes of one partial entity of a complex instance).
struct st_entity_factory_tag;
struct st_component_factory_tag;
inline FH_Factory& st_entity_factory() { return FH_ObjResolver<st_entity_factory_tag>::factory(); }
inline FH_Factory& st_component_factory() { return FH_ObjResolver<st_component_factory_tag>::factory(); }

// Reading and writing helpers shared by the entity classes.
// The record a reference token names (next token of the stream), null for "$" or "*".
ST_RecNode* st_read_ref(ST_StrToken& token, ST_NodeChart& chart);
// Every reference of the next parenthesised list, nested lists read flat.
void st_read_ref_list(ST_StrToken& token, ST_NodeChart& chart, Cltn<ST_RecNode*>& list);
double st_read_real(ST_StrToken& token);
long st_read_integer(ST_StrToken& token);
int st_read_logical(ST_StrToken& token);
// " #n" for a node of the chart; " $" for a missing one.
void st_write_ref(BL_OStream& out, const ST_NodeChart& chart, const ST_RecNode* node);
// " ( #a, #b )".
void st_write_ref_list(BL_OStream& out, const ST_NodeChart& chart, const Cltn<ST_RecNode*>& list);
// " 'text'" with apostrophes doubled.
void st_write_string(BL_OStream& out, const BL_String& text);

// The entity class pattern. In the class:   ST_ENTITY_CLASS(ST_PointNode)
// In its source file, once:
//   ST_ENTITY_DEFINE(ST_PointNode, st_entity_factory(), "CARTESIAN_POINT", "CRTPNT", nullptr)
// which makes, in this order, the class's free store named after the class, its
// descriptor, its create function and its registration on the factory. A second
// name for the same class: ST_ENTITY_ALSO(ST_PointNode, tag, factory, long, short, alternate).
#define ST_ENTITY_CLASS(cls)                                     \
public:                                                          \
    static void* operator new(std::size_t size) noexcept;        \
    static void operator delete(void* object) noexcept;          \
    static FH_Object* create();                                  \
    static FH_CatDesc& descriptor();                             \
    static BL_Free_Store& free_store();                          \
    FH_CatDesc name() const override { return descriptor(); }

#define ST_ENTITY_DEFINE(cls, factory, long_name, short_name, alternate)                     \
    BL_Free_Store& cls::free_store()                                                        \
    {                                                                                       \
        static BL_Free_Store store(#cls, sizeof(cls));                                     \
        return store;                                                                       \
    }                                                                                       \
    void* cls::operator new(std::size_t size) noexcept                                      \
    {                                                                                       \
        return size == sizeof(cls) ? free_store().allocate() : nullptr;                     \
    }                                                                                       \
    void cls::operator delete(void* object) noexcept { free_store().discard(object); }      \
    FH_CatDesc& cls::descriptor()                                                           \
    {                                                                                       \
        static FH_CatDesc desc(long_name, short_name, alternate);                           \
        return desc;                                                                        \
    }                                                                                       \
    FH_Object* cls::create() { return new cls; }                                            \
    namespace {                                                                             \
    BL_Free_Store& cls##_store_at_load = cls::free_store();                                 \
    FH_ObjRslv cls##_registration(factory, cls::descriptor(), &cls::create);                \
    }

#define ST_ENTITY_ALSO(cls, tag, factory, long_name, short_name, alternate)                  \
    namespace {                                                                             \
    FH_CatDesc cls##_##tag##_desc(long_name, short_name, alternate);                        \
    FH_ObjRslv cls##_##tag##_registration(factory, cls##_##tag##_desc, &cls::create);       \
    }
