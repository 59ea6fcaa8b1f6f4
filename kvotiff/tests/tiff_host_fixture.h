#pragma once
// A host for the add-in's tests: application, document and view whose image
// is a drawn window, and checks of what the add-in showed.

#include "kvo_host_objects.h"
#include "kvotiff.h"
#include "tiff_application.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

// The document's bitmap (bottom-up BGR, 24 bits, padded rows) as top-down RGB.
inline std::vector<uint8_t> document_rgb(const KvoHostDocument* doc)
{
    std::vector<uint8_t> out;
    const BITMAP& bm = doc->image;
    if (bm.bmBitsPixel != 24 || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return out;
    size_t stride = ((static_cast<size_t>(bm.bmWidth) * 24 + 31) / 32) * 4;
    if (doc->imageBits.size() < stride * bm.bmHeight)
        return out;
    for (LONG y = bm.bmHeight - 1; y >= 0; --y) {
        const uint8_t* row = &doc->imageBits[static_cast<size_t>(y) * stride];
        for (LONG x = 0; x < bm.bmWidth; ++x) {
            out.push_back(row[3 * x + 2]);
            out.push_back(row[3 * x + 1]);
            out.push_back(row[3 * x]);
        }
    }
    return out;
}

class TiffHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        tiff_delete_app();
        afx_clear_shown_messages();
        app = new KvoHostApplication;
    }

    void TearDown() override
    {
        tiff_delete_app();
        app->revokeRunning();
        app->Release();
        for (const std::string& f : files)
            std::remove(f.c_str());
        EXPECT_EQ(gdi_live_objects(), 0) << "GDI objects left behind";
    }

    // A view of width x height: white, a black frame, a red block in the top
    // left corner and a blue dot at (width - 2, 1).
    KvoHostView* makeView(int width, int height)
    {
        HWND window = CreateImageWindow(width, height);
        for (int x = 0; x < width; ++x) {
            SetWindowPixel(window, x, 0, RGB(0, 0, 0));
            SetWindowPixel(window, x, height - 1, RGB(0, 0, 0));
        }
        for (int y = 0; y < height; ++y) {
            SetWindowPixel(window, 0, y, RGB(0, 0, 0));
            SetWindowPixel(window, width - 1, y, RGB(0, 0, 0));
        }
        for (int y = 2; y < 2 + height / 4; ++y)
            for (int x = 2; x < 2 + width / 5; ++x)
                SetWindowPixel(window, x, y, RGB(200, 30, 30));
        SetWindowPixel(window, width - 2, 1, RGB(0, 0, 255));
        auto* view = new KvoHostView(window);
        auto* doc = new KvoHostDocument(view);
        app->setActiveDocument(doc);
        doc->Release();
        view->Release();
        return view;
    }

    KvoHostDocument* document() { return app->activeDocument(); }

    // The file name in this test's work folder, removed at the end.
    std::string file(const std::string& name)
    {
        files.push_back(name);
        return name;
    }

    static size_t shown(unsigned id)
    {
        size_t n = 0;
        for (const afx_shown_message& m : afx_shown_messages())
            if (m.id == id)
                ++n;
        return n;
    }

    static std::vector<unsigned> shownIds()
    {
        std::vector<unsigned> ids;
        for (const afx_shown_message& m : afx_shown_messages())
            ids.push_back(m.id);
        return ids;
    }

    int run(const std::string& command) { return RunKvoTIFDLL(command.c_str(), app); }

    KvoHostApplication* app = nullptr;
    std::vector<std::string> files;
};
