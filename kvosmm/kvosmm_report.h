#pragma once
// Diagnostic entry of the sheet-metal library for the demo host: the bend
// allowance in force for one bend under given allowance settings.

#include "kvosmm_api.h"

struct kvosmm_allowance_query {
    double thickness = 0.0;
    double angle = 0.0;  // radians
    double radius = 0.0;
    int kind = 1;  // 0 bend table, 1 K-factor, 2 allowance value
    double kfactor = 0.0;
    double allowance = 0.0;
    const char* table = nullptr;  // the bend-table file of kind 0
};

struct kvosmm_allowance_answer {
    double allowance = 0.0;
    double lessSetback = 0.0;
    int messageId = 0;
    int severity = 0;
};

KVOSMM_API void kvosmm_bend_allowance(const kvosmm_allowance_query& query, kvosmm_allowance_answer& answer);
