// The resource library of the sheet-metal commands as the project builds it:
// the host's dialog templates and texts are not part of the system, so the
// library gives only what the commands' start-up asks of it, its
// initialisation (counted, so that a test can see it was called once).

#define KVOSMURES_EXPORT extern "C" __attribute__((visibility("default")))

namespace {
int initialisations = 0;
}  // namespace

#ifndef KVOSMURES_WITHOUT_INIT
KVOSMURES_EXPORT void InitSmuResDLL()
{
    ++initialisations;
}
#endif

KVOSMURES_EXPORT int kvosmures_initialisations()
{
    return initialisations;
}
