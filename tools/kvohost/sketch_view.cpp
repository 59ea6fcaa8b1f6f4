// The solved sketches drawn into a view's image window.

#include "solved_sketch.h"

#include "win32_gdi.h"

namespace {

void set_black(void* window, int x, int y) { SetWindowPixel(static_cast<HWND>(window), x, y, RGB(0, 0, 0)); }

}  // namespace

HWND draw_sketch_window(const std::vector<solved_sketch>& sketches, int width, int height)
{
    HWND w = CreateImageWindow(width, height);
    draw_sketches(sketches, map_sketches(sketches, width, height, sketch_view_margin), set_black, w);
    return w;
}
