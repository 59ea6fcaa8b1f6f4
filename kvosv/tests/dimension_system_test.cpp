/*
 * Exercises the life of a dimension_system: the resolution it accepts, the options and defaults of
 * its core, and its deletion. Much of it concerns current_system, the shared record of which
 * system a call is working on. Constructing a system makes it current, while system_context_guard
 * makes one current for a scope and then restores the enclosing context, as a public call such as
 * set_option also does. The last test covers the abort latch, which holds a stop answer until a
 * new operation clears it. The callback table is shared as well, so tests that install a callback
 * reset it before they end.
 */
#include "interface/callbacks.h"
#include "interface/dimension_system.h"
#include "model/abort_poll.h"
#include "model/system_core.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The resolution and size passed to the constructor, then the linear and angular resolution the
// system should really use.
struct resolution_case {
    double res_linear, size;
    double expect_linear, expect_angular;
};

TEST(dimension_system, resolution_validation_and_fallback)
{
    // The angular resolution is the linear one divided by the size: 1e-6 / 100 = 1e-8, and 1e19 /
    // 2e-10 = 5e28. The limits themselves are refused: 1e-20 and 1e20 for the resolution, 1e-10
    // and 1e10 for the size. One bad input, NaN included, discards both.
    const resolution_case cases[] = {
        {1e-3, 1e12, 1e-8, 1e-11},  // size out of range: both defaults, not 1e-3
        {1e-20, 1000, 1e-8, 1e-11},  {1e20, 1000, 1e-8, 1e-11}, {1e-6, 1e-10, 1e-8, 1e-11},
        {1e-6, 1e10, 1e-8, 1e-11},   {-1, 1000, 1e-8, 1e-11},   {NAN, 1000, 1e-8, 1e-11},
        {1e-6, 100, 1e-6, 1e-8},     {1e-19, 1e9, 1e-19, 1e-28}, {1e19, 2e-10, 1e19, 5e28},
    };
    for (const resolution_case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.res_linear << " " << c.size);
        dimension_system system(c.res_linear, c.size);
        // Refused input still yields a usable system with a core, only with default resolutions.
        ASSERT_NE(system.core(), nullptr);
        const engine_settings& s = *system.core()->settings();
        EXPECT_DOUBLE_EQ(s.res_linear, c.expect_linear);
        EXPECT_DOUBLE_EQ(s.res_angular, c.expect_angular);
        EXPECT_DOUBLE_EQ(s.size_tolerance, s.small_tolerance * s.res_linear * 0.2 / s.res_angular);
    }
    dimension_system system(1e-6, 100);
    // Linear over angular resolution gives back the size, 1e-6 / 1e-8 = 100, so the tolerance is
    // 2.22e-15 * 100 * 0.2 = 4.44e-14.
    EXPECT_NEAR(system.core()->settings()->size_tolerance, 4.44e-14, 0.01e-14);
    EXPECT_EQ(system.core()->settings()->small_tolerance, 2.220446049250313e-15);
}

TEST(dimension_system, new_system_is_current_until_the_next_outermost_call_ends)
{
    int app = 0;
    dimension_system a(&app);
    EXPECT_EQ(current_system::state, a.core()->state_record());
    EXPECT_EQ(current_system::settings, a.core()->settings());
    EXPECT_EQ(current_system::application, &app);
    // The first public call on this system is also the outermost one, so its end clears the state
    // and guard that construction left current.
    a.set_option(ZEM_OP_CACHE_FRUSTUM_ON);
    // After an outermost call nothing is current but the settings stay.
    EXPECT_EQ(current_system::state, nullptr);
    EXPECT_EQ(current_system::guard, nullptr);
    EXPECT_EQ(current_system::settings, a.core()->settings());
    dimension_system b;
    EXPECT_EQ(b.core()->state_record()->application, &b);
    EXPECT_EQ(current_system::application, &b);  // no pointer given: the system itself
}

TEST(dimension_system, nested_calls_restore_the_outer_context)
{
    dimension_system a(1e-6, 100);
    dimension_system b(1e-7, 1000);
    {
        // As a public call on B makes it current...
        system_context_guard call_on_b(b.core()->state_record());
        EXPECT_EQ(active_settings().res_linear, 1e-7);
        {
            // ...and a callback of that call reaches system A.
            system_context_guard call_on_a(a.core()->state_record());
            EXPECT_EQ(active_settings().res_linear, 1e-6);
            EXPECT_EQ(current_system::state, a.core()->state_record());
        }
        EXPECT_EQ(current_system::state, b.core()->state_record());
        EXPECT_EQ(active_settings().res_linear, 1e-7);
        // With B's guard still open this call is not outermost, so on return it must put back B's
        // state, guard and settings rather than clear them.
        a.set_option(ZEM_OP_CACHE_FRUSTUM_OFF);  // a whole public call on A
        EXPECT_EQ(current_system::state, b.core()->state_record());
        EXPECT_EQ(current_system::guard, &call_on_b);
        EXPECT_EQ(active_settings().res_linear, 1e-7);
    }
    // Constructing b had made it current, yet the end of the outermost guard leaves nothing
    // current instead of bringing that back.
    EXPECT_EQ(current_system::state, nullptr);
    EXPECT_EQ(current_system::guard, nullptr);
}

// A callback of a call on B that calls into A sees A's settings, and B's are
// current again when it returns.
dimension_system* callback_target = nullptr;
// The linear resolution before and after the nested call on A. Both readings lie outside that
// call, so both should be B's 1e-7.
double seen_inside[2];
int abort_calling_into_other_system()
{
    seen_inside[0] = active_settings().res_linear;
    callback_target->set_option(ZEM_OP_CACHE_FRUSTUM_ON);
    seen_inside[1] = active_settings().res_linear;
    return 0;
}

TEST(dimension_system, callback_calling_into_another_system)
{
    dimension_system a(1e-6, 100);
    dimension_system b(1e-7, 1000);
    callback_target = &a;
    zem_callbacks().abort = abort_calling_into_other_system;
    {
        system_context_guard call_on_b(b.core()->state_record());
        // The argument 1 starts a new operation, so the callback is asked even if an earlier poll
        // had latched a stop.
        EXPECT_EQ(abort_poll(1), 0);
        EXPECT_EQ(active_settings().res_linear, 1e-7);
    }
    // The system a ends with this test while callback_target still holds its address, so the
    // callback must not stay installed.
    reset_zem_callbacks();
    EXPECT_EQ(seen_inside[0], 1e-7);
    EXPECT_EQ(seen_inside[1], 1e-7);
}

TEST(dimension_system, options_and_evaluation_state)
{
    dimension_system system;
    system_core& core = *system.core();
    EXPECT_EQ(core.cache_frustum, 1);
    EXPECT_EQ(core.analyse_unsolved, 1);
    EXPECT_EQ(core.analyse_overdefined, 1);
    EXPECT_EQ(core.solve_non_algebraic, 0);
    // A non-zero value set by hand, so that a reset to 0 can be told from no reset.
    core.evaluation_state = 4;
    system.set_option(ZEM_OP_CACHE_FRUSTUM_OFF);
    EXPECT_EQ(core.cache_frustum, 0);
    system.set_option(ZEM_OP_CACHE_FRUSTUM_ON);
    EXPECT_EQ(core.cache_frustum, 1);
    EXPECT_EQ(core.evaluation_state, 4);  // no reset
    // The option is already on, and setting it again still resets the evaluation state: the reset
    // does not depend on a change.
    system.set_option(ZEM_OP_ANALYSE_UNSOLVED_ON);
    EXPECT_EQ(core.evaluation_state, 0);  // reset
    const int pairs[][2] = {{ZEM_OP_ANALYSE_UNSOLVED_OFF, 0},   {ZEM_OP_ANALYSE_OVERDEFINED_OFF, 0},
                            {ZEM_OP_SOLVE_NON_ALGEBRAIC_ON, 1}};
    for (const auto& p : pairs) {
        // Set again on each pass, since the option before it has already brought the state to 0.
        core.evaluation_state = 4;
        system.set_option(ZEM_option(p[0]));
        EXPECT_EQ(core.evaluation_state, 0);
    }
    EXPECT_EQ(core.analyse_unsolved, 0);
    EXPECT_EQ(core.analyse_overdefined, 0);
    EXPECT_EQ(core.solve_non_algebraic, 1);
    core.evaluation_state = 4;
    system.set_option(ZEM_option(99));  // ignored
    EXPECT_EQ(core.evaluation_state, 4);
    // Has the same effect as switching the option off, the reset included.
    system.set_non_algebraic(0);
    EXPECT_EQ(core.solve_non_algebraic, 0);
    EXPECT_EQ(core.evaluation_state, 0);
}

// No call comes between construction and the checks, so these are the constructor's own values.
TEST(dimension_system, core_initial_values)
{
    dimension_system system;
    system_core& c = *system.core();
    EXPECT_EQ(c.solve_mode, ZEM_STANDARD_SOLVE);
    EXPECT_EQ(c.partial_evaluation, 1);
    EXPECT_EQ(c.incremental_flag, 1);
    EXPECT_EQ(c.drag_flag, 1);
    EXPECT_EQ(c.owner, &system);
    EXPECT_EQ(c.settings()->node_transform_mode, 1);
    EXPECT_EQ(c.settings()->saved_transform_mode, 0);
    EXPECT_EQ(c.state_record()->mark_word, 0u);
    // The core's geometry list is marked as the system's own and points back to the core that
    // holds it.
    EXPECT_EQ(c.geometry_list.is_system_list(), 1);
    EXPECT_EQ(c.geometry_list.owner_core(), &c);
    EXPECT_STREQ(zem_version, "331r");
}

// Deletion happens in two steps: delete_dimension_system drops the core, and the object itself
// lives on until delete. The shared pointers must be cleared in the first step, or active_settings
// would read a settings block that went with the core.
TEST(dimension_system, deleting_forgets_the_current_settings_of_that_system)
{
    auto* system = new dimension_system();
    const engine_settings* mine = system->core()->settings();
    EXPECT_EQ(current_system::settings, mine);
    system->delete_dimension_system();
    EXPECT_EQ(system->core(), nullptr);
    EXPECT_EQ(current_system::settings, nullptr);
    EXPECT_EQ(current_system::application, nullptr);
    // A system without a core refuses every call.
    EXPECT_EQ(system->status_g(nullptr), G_UNKNOWN);
    EXPECT_EQ(system->journal(), 0);
    delete system;
    EXPECT_EQ(active_settings().res_linear, 1e-8);  // the default block again
}

TEST(abort_poll, latch_answers_without_asking_until_cleared)
{
    // Static, because a lambda that captures nothing is needed for the conversion to a plain
    // function pointer, and such a lambda cannot reach an ordinary local.
    static int asked;
    asked = 0;
    zem_callbacks().abort = [] {
        ++asked;
        return 1;
    };
    EXPECT_EQ(abort_poll(1), 1);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(abort_poll(0), 1);  // latched: the application is not asked
    EXPECT_EQ(asked, 1);
    // The callback would now let the work go on, so the 1 from the next poll can only come from
    // the latch.
    zem_callbacks().abort = [] {
        ++asked;
        return 0;
    };
    EXPECT_EQ(abort_poll(0), 1);
    EXPECT_EQ(abort_poll(1), 0);  // a new operation asks again
    EXPECT_EQ(asked, 2);
    reset_zem_callbacks();
}

}  // namespace
