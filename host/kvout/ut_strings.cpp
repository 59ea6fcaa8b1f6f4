/*
 * Keeps one table of texts by id for the whole process and answers lookups from it. The table
 * starts with the built-in texts, and ut_SetString adds to it or overwrites it in place, so a
 * later lookup sees the latest text. ut_LoadString does the search, and ut_String is a shorthand
 * over it that drops the found-or-not answer.
 */
#include "ut_strings.h"

#include <map>
#include <string>

namespace {
// The host's own texts. Ids outside this table are left to the modules'
// resource libraries, which add their texts through ut_SetString.
std::map<UINT, std::string>& string_table()
{
    // Built on the first call, so a lookup or an added text works even during the start-up of
    // another module, whatever the order of initialisation. An id may stand here only once: the
    // map keeps the first entry of a repeated key and drops the later one without a word. Texts
    // may repeat, as "Edge Bend" does under 20020 and 20023, so a text does not lead back to a
    // single id.
    static std::map<UINT, std::string> table = {
        {10235, "Please enter a value within the allowed range."},
        {10741, "The selected face is not in the part being edited."},
        // Keywords of the bend-table files (.btl).
        {11460, "Thickness"},
        {11461, "Radius"},
        {11462, "Angle"},
        {11862, "Sheet Thickness"},
        {20000, "The sheet-metal part has no fixed face."},
        {20001, "A bend could not be made in the geometry."},
        {20002, "The bends could not be unfolded or folded from the fixed face."},
        {20003, "Flatten Bends"},
        {20004, "Process Bends"},
        {20005, "The bend table file cannot be opened."},
        {20006, "A value lies outside the bend table; the K-factor was used."},
        {20007, "Bend Lines"},
        {20010, "This document holds sheet-metal data that cannot be read or written."},
        {20011, "Sheet Metal"},
        {20012, "No bends were found."},
        {20013, "A bend could not be relieved."},
        {20014, "The fixed face must be planar."},
        {20016, "The bend table file is not valid."},
        {20017, "A bend needs relief but automatic relief is off."},
        {20018, "A bend line could not be cut into the flat pattern."},
        {20020, "Edge Bend"},
        {20021, "Face Bend"},
        {20022, "Sketch Bend"},
        {20023, "Edge Bend"},
        {20024, "Face Bend"},
        {20025, "Sketch Bend"},
        {20027, "A bend line has fixed geometry on both of its sides."},
        {20028, "Flat Pattern"},
        {20033, "The bend is not a clean cylindrical bend."},
        {20035, "The sheet thickness cannot be measured from the fixed face."},
        {20036, "The bend failed: "},
        {20037, "Some bends failed."},
        {20038, "The part was made sheet metal; no bends were found."},
        {20039, "Automatic relief was applied to the bends."},
        {20040, "The bend was not recognised."},
        {20041, "No bends were found."},
        {20043, "Some bends reported errors."},
        {20044, "No fixed side can be chosen for the bend lines."},
        {20045, "The fixed-face marker does not lie on the flat pattern."},
        {20047, "The fixed-face marker lies beside no bend line."},
        {20049, "The folded part intersects itself."},
        {20050, "Form Tool"},
        {20051, "The form tool could not be shelled into the sheet."},
        {20052, "Form Tool Instance"},
        {20053, "The fixed region is not parallel to the fixed face."},
        {20054, "Some regions left extra bodies."},
        {20055, "Insert the process-bends feature before adding bends after a flatten."},
        {20060, "The form tool instance has no tool body; the sheet is left as it is."},
        {20061, "The formed shells could not be united with the sheet."},
    };
    // Handed out by reference to the one table, which is what lets ut_SetString change what later
    // lookups find.
    return table;
}
}  // namespace

BOOL ut_LoadString(UINT id, CString& text)
{
    // Searches with find, since operator[] would add an empty entry for every unknown id and make
    // the next lookup of it succeed.
    auto it = string_table().find(id);
    if (it == string_table().end()) {
        // Clears what the caller had in the variable, so an old text cannot pass for the answer
        // when the result is ignored.
        text.Empty();
        return FALSE;
    }
    text = CString(it->second);
    return TRUE;
}

CString ut_String(UINT id)
{
    CString text;
    // The result can be ignored because a failed lookup leaves the text empty. A caller that must
    // tell a lacking id from an empty text needs ut_LoadString.
    ut_LoadString(id, text);
    return text;
}

void ut_SetString(UINT id, const char* text)
{
    // Inserts a new id or overwrites a known one, built-in texts included. Null becomes an empty
    // text and does not remove the entry: after ut_SetString(99999, nullptr), ut_LoadString(99999,
    // text) answers TRUE with an empty text.
    string_table()[id] = text ? text : "";
}
