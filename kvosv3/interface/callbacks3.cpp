/*
 * Holds the single callback table, built on first use, and resets it in place so that references
 * to it stay valid.
 */
#include "interface/callbacks3.h"

zem3_callback_table& zem3_callbacks()
{
    static zem3_callback_table table;
    return table;
}

void reset_zem3_callbacks()
{
    zem3_callbacks() = zem3_callback_table();
}
