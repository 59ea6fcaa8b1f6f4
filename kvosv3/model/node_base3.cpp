/*
 * Keeps a node's internal status code and its reported public status, each with a previous value,
 * so that an evaluation can be started, committed or swapped back. The methods here change the
 * current code through the virtual set_status, so a kind that overrides it sees those changes,
 * while the reported status is written directly.
 */
#include "model/node_base3.h"

#include "interface/zem3_codes.h"

std::int32_t kind_bit3(int kind)
{
    static const std::int32_t bits[9] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40, 0x80, 0x100};
    return kind >= 0 && kind <= 8 ? bits[kind] : 0;
}

node_base3::node_base3(node_list_holder3* holder) : node_link3(holder, nullptr)
{
    // The counter is raised before it is read, so a fresh system's first node gets 1 and 0 is left
    // for nodes without a system.
    if (holder && holder->counters)
        creation_number_ = ++holder->counters->creation_counter;
}

void node_base3::set_kind(int kind)
{
    kind_ = kind;
    // A kind outside 0-8 gets bit 0, so has_kind() then answers false for every mask.
    kind_bit_ = kind_bit3(kind);
}

core_counters3* node_base3::system_counter() const
{
    auto* holder = static_cast<node_list_holder3*>(list3());
    return holder ? holder->counters : nullptr;
}

std::int32_t node_base3::public_status_of(std::int32_t code)
{
    switch (code) {
    case 0:
    case 1:
    case 2:
    case 3:
        return ZEM3_G_OVER_DEFINED;
    case 4:
    case 6:
        return ZEM3_G_NOT_CHANGED;
    case 5:
        return ZEM3_G_NOT_CONSISTENT;
    case 7:
    case 8:
        return ZEM3_G_WELL_DEFINED;
    case 9:
        return ZEM3_G_UNDER_DEFINED;
    default:
        return ZEM3_G_UNKNOWN;
    }
}

std::int32_t node_base3::public_status() const
{
    return is_fixed() ? ZEM3_G_FIXED : public_status_of(status_);
}

int node_base3::lower_status(std::int32_t code)
{
    if (code >= status_)
        return 0;
    set_status(code);
    return 1;
}

void node_base3::reset_for_evaluation()
{
    // Both values are saved before they are overwritten, since swap_status() brings them back.
    previous_status_ = status_;
    previous_reported_ = reported_;
    reported_ = is_fixed() ? ZEM3_G_FIXED : ZEM3_G_UNKNOWN;
    set_status(2);
    placed = 0;
    analysis_words[0] = -1;
    analysis_words[3] = -1;
}

void node_base3::reset_reported()
{
    reported_ = is_fixed() ? ZEM3_G_FIXED : ZEM3_G_UNKNOWN;
}

void node_base3::swap_status()
{
    if (previous_status_ != status_) {
        // The copy is needed because set_status replaces status_; a second swap returns to the
        // start.
        const std::int32_t old = status_;
        set_status(previous_status_);
        previous_status_ = old;
    }
    const std::int32_t r = reported_;
    reported_ = previous_reported_;
    previous_reported_ = r;
}

void node_base3::promote_settled()
{
    // Codes 5 to 9 all become 7, so an inconsistent 5 or under-defined 9 then reads as well
    // defined unless the node is fixed.
    if (is_settled())
        set_status(7);
}

int reported_rank3(std::int32_t code)
{
    switch (code) {
    case ZEM3_G_FIXED:
        return 0;
    case ZEM3_G_OVER_DEFINED:
        return 1;
    case ZEM3_G_NOT_CONSISTENT:
        return 2;
    case ZEM3_G_NOT_CHANGED:
        return 3;
    case ZEM3_G_UNDER_DEFINED:
        return 4;
    case ZEM3_G_WELL_DEFINED:
        return 5;
    default:
        return 6;
    }
}

void node_base3::merge_reported(std::int32_t code)
{
    // Under-defined (4) replaces well-defined (5) but not the reverse, and equal ranks keep the
    // present status.
    if (reported_rank3(code) < reported_rank3(reported_))
        reported_ = code;
}

void node_base3::commit_status()
{
    previous_status_ = status_;
    previous_reported_ = reported_;
}

void node_base3::discard()
{
    if (is_engine_node())
        destroy();
}

void node_base3::request_update()
{
    if (2 < status_)
        set_status(2);
}
