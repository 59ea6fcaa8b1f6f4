#pragma once
// Helpers of the export and import tests: the host's model put into the
// export application object, what the import application object holds after
// an import, and what a written Part 21 file holds, read as text (independent
// of the add-in's own reader).

#include "kv_access.h"
#include "kv_build.h"
#include "occt_shape.h"

#include <TopoDS_Shape.hxx>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

// A part of the given bodies as the active document; answers its bodies (for
// the test seams).
std::vector<std::shared_ptr<IBody>> kv_set_part(const std::string& name, const std::vector<TopoDS_Shape>& shapes);
std::shared_ptr<KV_AccPart> kv_part_of(const std::vector<TopoDS_Shape>& shapes);
// A rigid placement: a turn by `degrees` about z, then a move.
FH_Transf kv_placement(double degrees, const FH_Pt3& move);

// What an import built: the parts and assemblies that stay open (top-level
// assemblies, parts that are no component; components are closed), their
// bodies placed as the assemblies place them.
struct kv_import_summary {
    int parts = 0;             // parts made and kept (not released)
    int assemblies = 0;
    int released = 0;
    int open_parts = 0;        // parts that are no component
    int open_assemblies = 0;   // top-level assemblies
    int placed_bodies = 0;     // bodies of the open parts and assemblies, each placement counted
    int solids = 0, faces = 0; // of the placed bodies
    double volume = 0.0;       // of the placed solids, in cubic metres
    bool valid = true;         // every placed body passes the kernel's checks
};
// Precise: volumes by Gauss-Kronrod integration (see occt_measure_of).
kv_import_summary kv_summarize_import(bool precise = false);
// The import application object's components in the order made, from `first` on.
std::vector<Kv_DesComponent*> kv_made_since(std::size_t first);

// The last transfer's error log: "ok=1", or "ok=0" and each entry's code,
// number, message and place.
std::string kv_last_log();

// The records of a written file.
struct kv_step_text {
    std::string text;
    std::vector<std::string> file_name;    // FILE_NAME's texts in order, unquoted (doubled apostrophes made one)
    std::string schema;                    // FILE_SCHEMA's text
    std::map<long, std::string> entity;    // record number -> entity keyword ("(" for a complex instance)
    std::map<long, std::string> body;      // record number -> the text after its keyword, up to ";"
    std::set<long> dangling;               // referenced numbers the file does not define
    std::string error;                     // why the text could not be split into records
    int count(const std::string& keyword) const;
    // The numbers of the records of an entity, in file order.
    std::vector<long> records(const std::string& keyword) const;
    // The numbers a record refers to, in order.
    std::vector<long> references(long record) const;
};
kv_step_text kv_read_step_text(const std::string& path);

// The forty records of one administration set, by entity.
const std::map<std::string, int>& kv_admin_set();
