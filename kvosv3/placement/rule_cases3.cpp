// The set rules' operations on the set itself: its evaluation once a rule has
// placed it, its perturbation before a retry, and the placement of a member
// by the set's motion.

#include "placement/rule_elements3.h"

#include "model/constraint_node3.h"
#include "model/g_node.h"
#include "model/set_g_node3.h"
#include "placement/rigid_transform3.h"

#include <vector>

namespace {

std::vector<g_node*> members_of(const set_g_node3* s)
{
    std::vector<g_node*> out;
    s->members.for_each([&](node_link* l) { out.push_back(static_cast<set_membership3*>(l)->member); });
    return out;
}

}  // namespace

int set_g_node3::evaluate(int, int)
{
    if (status() == 7)
        set_status(9);
    return 1;
}

void set_g_node3::perturb_for_retry(double t)
{
    if (is_fixed() || status() == 7)
        return;
    int translate_only = 0;
    for (g_node* m : members_of(this)) {
        if (!m->is_active_member() || m->status() == 7)
            continue;
        const int tie = member_tie_kind(m, nullptr);
        if (tie == 2 || tie == 3)
            return;
        if (tie == 1)
            translate_only = 1;
    }
    perturb(t, 0, translate_only);
}

int set_g_node3::place_member(g_node* member, int, int)
{
    if (member->status() == 7)
        if (const rigid_transform3* motion = geometry.current_transform())
            member->apply_transform(*motion);
    int answer = 1;
    int left = member->degree;
    for (incidence_entry3_iterator it(member->incidence()); it.current() && left > 0; it.next(), --left) {
        d_node* d = it.current()->constraint;
        if (d->solved || d->status() == 1)
            continue;
        if (d->check_pair(d->first_current(), d->second_current()) == 2)
            answer = -2;
    }
    return answer;
}
