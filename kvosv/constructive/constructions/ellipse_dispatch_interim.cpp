/*
 * Answers graph questions for the ellipse dispatch by scanning the first node's own active
 * constraint entries for a coincidence with the second node, or with a fixed 0.
 */
#include "constructive/constructions/ellipse_dispatch_interim.h"

#include "interface/zem_codes.h"
#include "model/d_node.h"
#include "model/g_node.h"
#include "model/incidence.h"

int interim_common_item_is_coincidence(g_node* a, g_node* b)
{
    if (!a || !b || !a->incidence)
        return 0;
    int found = 0;
    for_each_active_entry(a->incidence.get(), [&](incidence_entry* e) {
        d_node* d = e->constraint ? e->constraint->as_d_node() : nullptr;
        if (d && d->d_type == ZEM_COINCIDENT && e->other_node() == b)
            found = 1;
    });
    return found;
}

int interim_identical_partner_coincident(g_node*, g_node*) { return 0; }
