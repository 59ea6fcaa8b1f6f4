#pragma once
// A part document for the command tests: a part made from the bundled plate
// (or bracket) through an imported-body feature, its document, a face
// selected by kind, the recorder and message record cleared, and a language
// folder of bend tables in the test's work folder.

#include "gcBody_w.h"
#include "moCompBEntRef_c.h"
#include "moPart_c.h"
#include "occt_builders.h"
#include "uiModelDoc_c.h"
#include "uiPages.h"
#include "uiSelection.h"
#include "utRecorder_c.h"

#include <gtest/gtest.h>

#include <cstdlib>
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
        ui_CloseAllSheets();
        document.reset();
        ut_GetRecorder().clear();
        afx_clear_shown_messages();
    }
    void open(const occt_shape& shape)
    {
        // What refers to the old part goes first.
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
