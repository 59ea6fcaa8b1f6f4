// The demo host's solved sketches and their view saved as TIFF: the sketches
// solve through the SOLV exports, and a plain libtiff reader finds their
// points drawn where the solved positions map to.

#include "solved_sketch.h"

#include "interface/solv.h"
#include "kvo_host_objects.h"
#include "kvotiff.h"
#include "tiff_application.h"

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

const sketch_shape& shape(const solved_sketch& k, const char* name)
{
    for (const sketch_shape& s : k.shapes)
        if (s.name == name)
            return s;
    static const sketch_shape none;
    ADD_FAILURE() << "no shape " << name;
    return none;
}

TEST(kvohost_sketch, triangle_and_circle_solve_on_their_drawn_sides)
{
    const std::vector<solved_sketch> sketches = solve_demo_sketches();
    ASSERT_EQ(sketches.size(), 6u);
    for (const solved_sketch& k : sketches) {
        EXPECT_EQ(k.unsolved, 0) << k.title;
        for (const sketch_dimension& d : k.dimensions) {
            EXPECT_NEAR(d.measured, d.value, 1e-8) << d.text;
            EXPECT_EQ(d.status, D_SOLVED) << d.text;
        }
    }
    const solved_sketch& t = sketches[0];
    EXPECT_EQ(shape(t, "A").status, G_FIXED);
    EXPECT_EQ(shape(t, "L").status, G_FIXED);
    EXPECT_EQ(shape(t, "B").status, G_WELL_DEFINED);
    EXPECT_EQ(shape(t, "C").status, G_WELL_DEFINED);
    // B drawn right of A, C above L.
    EXPECT_NEAR(shape(t, "B").at[0], 10.0, 1e-8);
    EXPECT_NEAR(shape(t, "C").at[0], 3.6, 1e-8);
    EXPECT_NEAR(shape(t, "C").at[1], 4.8, 1e-8);
    const solved_sketch& c = sketches[1];
    const sketch_shape& k = shape(c, "K");
    EXPECT_EQ(k.status, G_WELL_DEFINED);
    EXPECT_NEAR(k.radius, 2.5, 1e-8);
    // Rim distances 6 and 8: centre distances 8.5 and 10.5, drawn above PQ.
    EXPECT_NEAR(k.at[0], 19.1, 1e-8);
    EXPECT_NEAR(k.at[1], std::sqrt(8.5 * 8.5 - 3.1 * 3.1), 1e-8);
}

TEST(kvohost_sketch, the_rigid_group_and_the_application_set_solve_as_bodies)
{
    const std::vector<solved_sketch> sketches = solve_demo_sketches();
    ASSERT_EQ(sketches.size(), 6u);
    // P and Q coincide at 5 from A (30, 0) and 7 from B (40, 0), above AB as drawn.
    const solved_sketch& g = sketches[2];
    for (const char* name : {"P", "Q"}) {
        EXPECT_EQ(shape(g, name).status, G_WELL_DEFINED) << name;
        EXPECT_NEAR(shape(g, name).at[0], 33.8, 1e-8) << name;
        EXPECT_NEAR(shape(g, name).at[1], std::sqrt(25.0 - 3.8 * 3.8), 1e-8) << name;
    }
    // P at 4 from A (46, 2) and C (50, 6), near where it was drawn: (50, 2);
    // Q 4 from P and 3 from B; the set and both members well defined.
    const solved_sketch& a = sketches[3];
    EXPECT_EQ(shape(a, "S").status, G_WELL_DEFINED);
    const sketch_shape& p = shape(a, "P");
    const sketch_shape& q = shape(a, "Q");
    EXPECT_EQ(p.status, G_WELL_DEFINED);
    EXPECT_EQ(q.status, G_WELL_DEFINED);
    EXPECT_NEAR(p.at[0], 50.0, 1e-8);
    EXPECT_NEAR(p.at[1], 2.0, 1e-8);
    EXPECT_NEAR(std::hypot(q.at[0] - p.at[0], q.at[1] - p.at[1]), 4.0, 1e-8) << "the body keeps its shape";
    EXPECT_NEAR(std::hypot(q.at[0] - 56.0, q.at[1] - 4.0), 3.0, 1e-8);
}

TEST(kvohost_sketch, the_symmetric_pair_and_the_directed_distances_solve)
{
    const std::vector<solved_sketch> sketches = solve_demo_sketches();
    ASSERT_EQ(sketches.size(), 6u);
    // P 5 from F (60, 4) and G (66, 4), above as drawn: (63, 8); Q its image in y = 2.
    const solved_sketch& s = sketches[4];
    EXPECT_NEAR(shape(s, "P").at[0], 63.0, 1e-8);
    EXPECT_NEAR(shape(s, "P").at[1], 8.0, 1e-8);
    EXPECT_NEAR(shape(s, "Q").at[0], 63.0, 1e-8);
    EXPECT_NEAR(shape(s, "Q").at[1], -4.0, 1e-8);
    EXPECT_EQ(shape(s, "Q").status, G_WELL_DEFINED);
    // B right of and above A (80, 0) as drawn.
    const solved_sketch& d = sketches[5];
    EXPECT_NEAR(shape(d, "B").at[0], 87.0, 1e-8);
    EXPECT_NEAR(shape(d, "B").at[1], 3.0, 1e-8);
    EXPECT_EQ(shape(d, "B").status, G_WELL_DEFINED);
}

// The first page of a TIFF as libtiff's RGBA reader decodes it, top row
// first; empty when it does not read.
std::vector<uint32_t> read_rgba(const std::string& path, uint32_t& width, uint32_t& height)
{
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif)
        return {};
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    std::vector<uint32_t> raster(static_cast<size_t>(width) * height);
    if (!TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0))
        raster.clear();
    TIFFClose(tif);
    return raster;
}

bool dark(uint32_t p) { return TIFFGetR(p) + TIFFGetG(p) + TIFFGetB(p) < 3 * 128; }

TEST(kvohost_sketch, saved_view_has_dark_pixels_at_the_solved_points)
{
    const int width = 240, height = 160;
    const std::vector<solved_sketch> sketches = solve_demo_sketches();
    const sketch_view_mapping m = map_sketches(sketches, width, height, sketch_view_margin);
    struct save_case {
        const char* file;
        const char* compression;
        const char* colour;
    } saves[] = {{"view-packbits-bilevel.tif", "1", "0"}, {"view-colour.tif", "1", "1"}, {"view-g4.tif", "2", "0"}};
    for (const save_case& s : saves) {
        tiff_delete_app();
        auto* app = new KvoHostApplication;
        app->registerRunning();
        auto* view = new KvoHostView(draw_sketch_window(sketches, width, height));
        auto* doc = new KvoHostDocument(view);
        app->setActiveDocument(doc);
        doc->Release();
        view->Release();
        const std::string command = std::string("x ") + s.file + " a " + s.compression + " " + s.colour + " w";
        EXPECT_EQ(RunKvoTIFDLL(command.c_str(), app), 1) << command;
        tiff_delete_app();
        app->revokeRunning();
        app->Release();

        uint32_t w = 0, h = 0;
        const std::vector<uint32_t> rgba = read_rgba(s.file, w, h);
        ASSERT_EQ(w, static_cast<uint32_t>(width)) << s.file;
        ASSERT_EQ(h, static_cast<uint32_t>(height)) << s.file;
        ASSERT_EQ(rgba.size(), static_cast<size_t>(width) * height) << s.file;
        const auto at = [&](int x, int y) { return rgba[static_cast<size_t>(y) * width + x]; };
        int points = 0;
        for (const solved_sketch& k : sketches)
            for (const sketch_shape& g : k.shapes) {
                if (g.type == ZEM_LINE || g.type == ZEM_SET)
                    continue;  // a set is drawn as its members
                int x, y;
                m.pixel(g.at, x, y);
                ASSERT_TRUE(x >= 0 && y >= 0 && x < width && y < height) << s.file << " " << g.name;
                EXPECT_TRUE(dark(at(x, y))) << s.file << " " << g.name << " at " << x << ", " << y;
                ++points;
                if (g.type == ZEM_CIRCLE) {
                    // The rim, a quarter turn round.
                    const double top[2] = {g.at[0], g.at[1] + g.radius};
                    m.pixel(top, x, y);
                    EXPECT_TRUE(dark(at(x, y))) << s.file << " rim of " << g.name;
                }
            }
        EXPECT_EQ(points, 21) << s.file;
        // Away from the geometry the view stays white: the top left corner
        // (L runs along the bottom), and no test pattern remains.
        EXPECT_FALSE(dark(at(0, 0))) << s.file;
        long dark_pixels = 0;
        for (uint32_t p : rgba)
            dark_pixels += dark(p);
        EXPECT_GT(dark_pixels, 300) << s.file;
        EXPECT_LT(dark_pixels, width * height / 8) << s.file;
        std::remove(s.file);
    }
}

}  // namespace
