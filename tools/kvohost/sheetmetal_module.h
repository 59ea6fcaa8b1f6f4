#pragma once
// The sheet-metal command module as the host loads it: dlopen of
// libkvoSMU.so (the copy the demo host links) and its attach call, once, with
// the language folder defaulting to the module's own folder, where the build
// puts the resource library kvosmures.

// True when the module is loaded (started now or before); false, with the
// reason printed on standard error, when it refused to load.
bool sheetmetal_module_loaded();
