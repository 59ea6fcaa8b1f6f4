#pragma once
// The sheet-metal context of a document, found the same way by every entry
// point: the document of the part being edited, its part model, the model's
// first sheet-metal feature and its last process-bends feature.

class moModel_c;
class moProcessBends_c;
class moSheetMetal_c;
class uiModelDoc_c;

struct smu_context {
    uiModelDoc_c* document = nullptr;  // the document of the part
    moModel_c* model = nullptr;        // the part model
    moSheetMetal_c* sheetMetal = nullptr;
    moProcessBends_c* processBends = nullptr;  // the last one, or none
};

// The document that files the model of `document`'s edit target (null when none).
uiModelDoc_c* smu_part_document(uiModelDoc_c* document);
// Fills the context; false when `document` edits no part document or the
// part has no sheet-metal feature.
bool smu_find_context(uiModelDoc_c* document, smu_context& context);
// The flat pattern is shown: the part is rolled back to between the flatten
// and the last process-bends feature (that one rolled back, the sheet-metal
// feature not).
bool smu_is_flat_pattern_shown(const smu_context& context);
