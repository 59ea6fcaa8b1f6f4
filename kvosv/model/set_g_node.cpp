#include "model/set_g_node.h"

#include "model/node_geometry.h"

set_g_node::set_g_node(void* record, g_node_list* list) : g_node(record, list, 5) {}

set_g_node::set_g_node() = default;

set_g_node::~set_g_node()
{
    while (node_link* m = members.first())
        m->remove_and_delete();
}

void set_g_node::destroy()
{
    // The members go back into the set's own list and are destroyed with the
    // system (or by their own erase).
    if (node_list* own = list())
        members.move_all(*own);
    g_node::destroy();
}

int set_g_node::propagate_status(int code)
{
    members.for_each([code](node_link* m) { static_cast<g_node*>(m)->status = code; });
    return 0;
}

void set_g_node::classify_definition(int mode)
{
    g_node::classify_definition(mode);
    members.for_each([mode](node_link* m) { static_cast<g_node*>(m)->classify_definition(mode); });
}

void set_g_node::mark_under_defined()
{
    if (status == 7)
        status = 9;
    members.for_each([](node_link* m) {
        auto* g = static_cast<g_node*>(m);
        if (g->status == 7)
            g->status = 9;
    });
}

void set_g_node::prepare_members()
{
    has_fixed_member = 0;
    members.for_each([this](node_link* m) {
        if (static_cast<g_node*>(m)->is_fixed())
            has_fixed_member = 1;
    });
}

void set_g_node::move_geometry(const transform2& t)
{
    members.for_each([&t](node_link* m) { static_cast<g_node*>(m)->move_geometry(t); });
    g_node::move_geometry(t);
}

void set_g_node::reset_geometry_transform()
{
    members.for_each([](node_link* m) { static_cast<g_node*>(m)->reset_geometry_transform(); });
    g_node::reset_geometry_transform();
}

copy_node::copy_node(g_node* source_, g_node_list* list)
{
    source = source_;
    if (list)
        node_link::move_to_list(list, nullptr);
    frustum_geometry* g = source_ ? source_->frustum() : nullptr;
    if (g)
        init(g, source_->kind(), 0, 1);
    else
        init(nullptr, geometry_type_none, 0, 0);
}

set_copy_node::set_copy_node(g_node* source_, g_node_list* list)
{
    source = source_;
    if (list)
        node_link::move_to_list(list, nullptr);
    frustum_geometry* g = source_ ? source_->frustum() : nullptr;
    if (g)
        init(g, 5, 0, 1);
    else
        init(nullptr, geometry_type_none, 0, 0);
}

void set_copy_node::destroy()
{
    while (node_link* m = members.first())
        static_cast<g_node*>(m)->destroy();
    g_node::destroy();
}
