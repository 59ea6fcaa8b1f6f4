/*
 * Sets up and tears down the state of one system and changes its solving options. The constructor
 * publishes the new state and settings through current_system, then takes the journal stream
 * before building the writer; the destructor empties the node lists, then drops the writer before
 * the stream. Apart from frustum caching, the options handled by set_option end in a system reset,
 * while the node transform modes are written straight to the settings.
 */
#include "model/system_core.h"

#include "constructive/composites/fitted_side_starts.h"

#include "evaluation/deduction_workspace.h"

#include "interface/journal_writer.h"
#include "model/node_heap.h"

const char* const zem_version = "331r";

system_core::system_core(dimension_system* owner_, double res_linear, double size) : owner(owner_)
{
    evaluation_state = 0;
    analysis_state = 0;
    state.reset(new system_state(current_system::application, res_linear, size));
    current_system::settings = state->settings.get();
    state->reset_counters();
    current_system::state = state.get();
    // The lists are members, created empty with this core as owner.
    journal_stream::acquire();
    try {
        journal_out.reset(new journal_writer(this, owner));
    } catch (...) {
        // A constructor that throws gets no destructor call, so the stream taken above has to be
        // given back here.
        journal_stream::release();
        throw;
    }
    partial_evaluation = 1;
    solve_mode = ZEM_STANDARD_SOLVE;
    solve_non_algebraic = 0;
    cache_frustum = 1;
    analyse_unsolved = 1;
    analyse_overdefined = 1;
    balance_valid = 0;
    state->mark_word = 0;
    engine_settings& s = *state->settings;
    s.node_transform_mode = 1;
    s.saved_transform_mode = 0;
    s.small_tolerance = 2.220446049250313e-15;
    s.reset_size_tolerance();
}

void system_core::delete_all(node_list& list)
{
    // The loop ends only because remove_and_delete takes the node off the list, so that first()
    // moves on each time.
    while (list.first())
        list.first()->remove_and_delete();
}

system_core::~system_core()
{
    reset_system(1, 1, 1);
    delete_all(d_node_list);
    delete_all(internal_d_node_list);
    delete_all(r_node_list);
    delete_all(internal_r_node_list);
    delete_all(e_node_list);
    delete_all(internal_e_node_list);
    delete_all(geometry_list);
    if (resolve_heap) {
        resolve_heap->clear();
        delete resolve_heap;
    }
    delete deduction;
    deduction = nullptr;
    // Reset by hand because members are destroyed after this body, which would leave the writer
    // alive past the release of the stream.
    journal_out.reset();
    journal_stream::release();
}

void system_core::set_option(int option)
{
    switch (option) {
    case ZEM_OP_CACHE_FRUSTUM_OFF:
    case ZEM_OP_CACHE_FRUSTUM_ON:
        // The low bit of the option code is the new value, so an ON code must be odd and its OFF
        // code even. This case returns at once and skips the reset below.
        cache_frustum = option & 1;
        return;
    case ZEM_OP_ANALYSE_UNSOLVED_OFF:
    case ZEM_OP_ANALYSE_UNSOLVED_ON:
        analyse_unsolved = option & 1;
        break;
    case ZEM_OP_ANALYSE_OVERDEFINED_OFF:
    case ZEM_OP_ANALYSE_OVERDEFINED_ON:
        analyse_overdefined = option & 1;
        break;
    case ZEM_OP_SOLVE_NON_ALGEBRAIC_OFF:
    case ZEM_OP_SOLVE_NON_ALGEBRAIC_ON:
        solve_non_algebraic = option & 1;
        break;
    default:
        return;
    }
    reset_system(0, 0, 1);
}

void system_core::set_non_algebraic(int logical)
{
    solve_non_algebraic = logical;
    reset_system(0, 0, 1);
}

int system_core::set_node_transform_mode(int mode)
{
    settings()->node_transform_mode = mode;
    return 1;
}

void system_core::restore_node_transform_mode()
{
    settings()->node_transform_mode = 0;
}

void system_core::save_node_transform_mode(int mode)
{
    settings()->saved_transform_mode = mode;
}

int system_core::journal()
{
    return journal_out->journal();
}
