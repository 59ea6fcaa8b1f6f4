#pragma once
// The process-wide values of the current system: its core, the linear and
// angular resolutions, the set-transform level, the count of mark requests
// refused, the random generator, the journal pointer, the application handle,
// the pair table and the class registry. Every public call loads them from its
// system's block and stores them back on return (interface/system_context3.h);
// outside any call they keep the values of the system called last.

#include <cstdint>

class class_registry3;
class journal_stream3;
class lcg_random3;
class node_list_holder3;
class pair_table;
class system_core3;

struct engine_context3 {
    system_core3* core = nullptr;
    // The application pointer given at creation (or the system itself).
    void* application = nullptr;
    double res_linear = 1e-8;
    double res_angular = 1e-11;
    int set_level = 1;
    // Mark requests refused because every bit of the mark word was held. A pass
    // compares it before and after and abandons when it grew.
    std::int64_t refused_marks = 0;
    // The system's random generator (not owned); null when none is current.
    lcg_random3* random = nullptr;
    // The shared journal stream while the system journals, else null.
    journal_stream3* journal = nullptr;
    // The pair table of the evaluation in progress, null outside one.
    pair_table* pairs = nullptr;
    // The system's rigid-class registry.
    class_registry3* classes = nullptr;
    // The core's constraint list and its second list (radius nodes and the
    // joins of set references).
    node_list_holder3* constraint_list = nullptr;
    node_list_holder3* second_constraint_list = nullptr;
};

// The one accessor of the current values.
engine_context3& current_context3();

// Whether the current pair table pairs (a perpendicular relation) or links
// (an angle relation) the rigid classes a and b; 0 without a table.
int current_classes_paired3(int class_a, int class_b);
int current_classes_linked3(int class_a, int class_b);
