#pragma once
// A part document for the command tests: a part made from the bundled plate
// (or bracket) through an imported-body feature, its document, a face
// selected by kind, the recorder and message record cleared, and a language
// folder of bend tables in the test's work folder; the module started as the
// host starts it; and a sheet-metal part made by inserting bends, with bends
// drawn on its bend sketches.

#include "gcBody_w.h"
#include "kvosmm_report.h"
#include "kvosmu.h"
#include "moCompBEntRef_c.h"
#include "moFlattenBends_c.h"
#include "moOneBend_c.h"
#include "moPart_c.h"
#include "moProcessBends_c.h"
#include "moProfileFeature_c.h"
#include "moSheetMetal_c.h"
#include "occt_builders.h"
#include "uiModelDoc_c.h"
#include "uiPages.h"
#include "uiSelection.h"
#include "utRecorder_c.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

class part_document : public ::testing::Test {
protected:
    void SetUp() override { open(occt_sheetmetal_plate()); }
    void TearDown() override
    {
        afx_destroy_open_dialogs();
        ui_CloseAllSheets();
        document.reset();
        ut_GetRecorder().clear();
        afx_clear_shown_messages();
    }
    void open(const occt_shape& shape)
    {
        // What refers to the old part goes first.
        afx_destroy_open_dialogs();
        ui_CloseAllSheets();
        document.reset();
        part = std::make_unique<moPart_c>();
        imported = new moImported_c(part.get(), shape);
        part->addFeature(imported);
        utStatus_c status;
        part->regenerateBody(status);
        document = std::make_unique<uiModelDoc_c>(part.get());
        ut_GetRecorder().clear();
        afx_clear_shown_messages();
    }
    // The body's first face answering `test`, selected.
    template <class F>
    gcFace_w* select(F test, int inTarget = 1)
    {
        for (gcFace_w* f = part->getBody()->getFirstFace(); f; f = f->getNextInBody())
            if (test(f)) {
                auto* selected = new uoSelFace_c(new moCompFace_c(f, part->getSelfComponent()));
                selected->setInEditTarget(inTarget);
                document->getSelectionMan()->submit(selected);
                return f;
            }
        return nullptr;
    }
    // The plate's top face (normal +z).
    gcFace_w* select_top(int inTarget = 1)
    {
        return select([](gcFace_w* f) {
            mgPoint_c p;
            mgUnitVector_c n;
            return f->isPlanar() && f->getPointOnSurf(p, n) && n.z() > 0.99;
        }, inTarget);
    }
    std::vector<std::string> history() const
    {
        std::vector<std::string> names;
        for (int i = 0; i < part->getFeatureCount(); ++i)
            names.push_back(part->getFeatureAt(i)->GetRuntimeClass()->m_lpszClassName);
        return names;
    }
    std::vector<UINT> messages() const
    {
        std::vector<UINT> ids;
        for (const afx_shown_message& m : afx_shown_messages())
            ids.push_back(m.id);
        return ids;
    }

    std::unique_ptr<moPart_c> part;
    moImported_c* imported = nullptr;
    std::unique_ptr<uiModelDoc_c> document;
};

// A language folder holding the given files, named by the host setting.
inline std::string language_folder(const std::string& name, const std::vector<std::string>& files)
{
    ::mkdir(name.c_str(), 0755);
    for (const std::string& f : files)
        std::ofstream(name + "/" + f) << "Thickness 1\n";
    char* cwd = ::getcwd(nullptr, 0);
    std::string path = std::string(cwd) + "/" + name;
    std::free(cwd);
    ::setenv("KVO_LANGUAGE_FOLDER", path.c_str(), 1);
    return path;
}

// Starts the module as the host does: its resource library (the project's
// stand-in) in a language folder of the work folder, then the attach call.
// Answers the attach call's result.
inline int attach_module()
{
    language_folder("modules", {});
    std::filesystem::copy_file(KVOSMURES_LIBRARY, "modules/kvosmures.so",
                               std::filesystem::copy_options::overwrite_existing);
    return KvoSMUAttach(nullptr);
}

// The plate made a sheet-metal part on its top face through InsertBendsAPI
// (radius 2, K-factor 0.45, automatic relief 0.5), the module started: the
// history is the plate, SM, FB, S1, PB, S2. Messages, macro lines and the
// selection are cleared.
class sheet_metal_document : public part_document {
protected:
    void SetUp() override
    {
        part_document::SetUp();
        ASSERT_EQ(attach_module(), 1);
        select_top();
        InsertBendsParams p{document.get(), 2.0, "", 0.45, -1.0, 1, 0.5};
        InsertBendsAPI(&p);
        ASSERT_EQ(part->getFeatureCount(), 6);
        sm = static_cast<moSheetMetal_c*>(part->getFeatureAt(1));
        fb = static_cast<moFlattenBends_c*>(part->getFeatureAt(2));
        s1 = static_cast<moProfileFeature_c*>(part->getFeatureAt(3));
        pb = static_cast<moProcessBends_c*>(part->getFeatureAt(4));
        s2 = static_cast<moProfileFeature_c*>(part->getFeatureAt(5));
        document->getSelectionMan()->clear();
        ut_GetRecorder().clear();
        afx_clear_shown_messages();
    }
    // A line bend named `name` with order `order` on the bend sketch of
    // `group` (the flatten or the process-bends feature), up to date: a line
    // across the plate's top face (60 x 40 mm, 2 mm thick), 12 mm after the one before.
    moOneBend_c* add_bend(moSheetMetalBendGroup_c* group, const char* name, int order)
    {
        moProfileFeature_c* sketch = group == fb ? s1 : s2;
        const double x = 0.012 * (++m_bends);
        moOneBend_c* bend = kvosmm_add_line_bend(group, sketch, mgPoint_c(x, 0, 0.002), mgPoint_c(x, 0.04, 0.002), 1,
                                                 1.5707963267948966, order);
        bend->setName(name);
        bend->setNeedsUpdate(0, 1);
        return bend;
    }
    // A selection of `feature` as the host makes one, submitted.
    uoSelFeature_c* select_feature(moFeature_c* feature)
    {
        uoSelFeature_c* selection = uoSelFeature_c::createModelSelFeature(document.get(), document->getEditTarget(),
                                                                          feature, 1, nullptr);
        document->getSelectionMan()->submit(selection);
        return selection;
    }

    moSheetMetal_c* sm = nullptr;
    moFlattenBends_c* fb = nullptr;
    moProfileFeature_c* s1 = nullptr;
    moProcessBends_c* pb = nullptr;
    moProfileFeature_c* s2 = nullptr;

private:
    int m_bends = 0;
};
