#pragma once
// The STEP add-in's entry points, as the host calls them (C names, so that a
// registered callback text finds them by name).

#include "kvstep_api.h"

struct IKvoMain;

extern "C" {
// Installs the add-in in the host's translator framework (its export and
// import applets register their file types with the application); 97001.
KVOSTEP_API int InitUserDLL3(IKvoMain* application);
// The batch entry. The command is "FIRST PATH [FLAG] MODE DISPOSITION": mode
// "r" reads the path (FLAG "0": with the resource library loaded), any other
// mode writes it; the disposition text goes to the IGES translator's exchange
// and what comes back replaces the command (at most 255 characters and a
// NUL: the buffer holds 256 bytes). 0 for an empty command, else 1 (the
// transfer's outcome is in the error log).
KVOSTEP_API int RunKvoStepDLL(char* command, IKvoMain* application);
// The save callback: writes the active part or assembly of the export
// application object to the path (cut just after ".stp" in its file name,
// case kept). 1 when the file was written and the export succeeded; 0 when
// the file cannot be opened or the export failed, the error log telling why.
KVOSTEP_API int stepfilesave(const char* path);
// The open callback: reads the file at the path (cut just after ".stp" in its
// file name, case kept) and builds its solids and assemblies in the import
// application object: one part per solid, one assembly per assembly
// representation. 1 when the file was read and built; 0 when it cannot be
// opened or the import failed, the error log telling why.
KVOSTEP_API int stepfileopen(const char* path);
}
