#include "main/platform/window.h"

#include <SDL.h>

#include <string>

#include "main/platform/layout.h"
#include "main/platform/view.h"
#include "main/platform/ways_out.h"

namespace brackwell {

namespace {

// A window manager puts a frame round the window, known only once the window is shown: where
// window and frame together would not fit the usable area (a netbook's screen), the window
// takes the start size of what the frame leaves, and moves into it.
void fit_frame(SDL_Window* window, const SDL_Rect& usable) {
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_PumpEvents();  // the frame's size arrives as an event of the window system
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) return;
    const SDL_Rect inner{usable.x + left, usable.y + top, usable.w - left - right,
                         usable.h - top - bottom};
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (inner.w <= 0 || inner.h <= 0 || (width <= inner.w && height <= inner.h)) return;
    const SDL_Point size = start_size(inner);
    SDL_SetWindowSize(window, size.x, size.y);
    SDL_SetWindowPosition(window, inner.x + (inner.w - size.x) / 2,
                          inner.y + (inner.h - size.y) / 2);
}

}  // namespace

void open_window(Shell& s) {
    // Without a GPU, SDL's OpenGL window path renders in software at many times the cost of
    // the window system's shared memory; the picture is composed in software anyway. A user's
    // SDL_FRAMEBUFFER_ACCELERATION in the environment still wins. Where the platform has no
    // such memory (Wayland), the window has no surface, and the picture takes the renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Rect usable{0, 0, WINDOW_WIDTH, WINDOW_HEIGHT};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, WINDOW_WIDTH, WINDOW_HEIGHT};
    const SDL_Point size = start_size(usable);
    s.window.reset(SDL_CreateWindow("brackwell", usable.x + (usable.w - size.x) / 2,
                                    usable.y + (usable.h - size.y) / 2, size.x, size.y,
                                    SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE));
    if (!s.window) throw gfx::Error(std::string("cannot open a window: ") + SDL_GetError());
    // SDL starts with text input on, and a desktop's input method (IBus, Fcitx) then takes
    // every key first and may keep it in a composition: B, P or an arrow would vanish. It is
    // on only while the move line is open.
    SDL_StopTextInput();
    // Before the window takes its frame: a renderer may have SDL make the window anew.
    choose_presenting();
    fit_frame(s.window.get(), usable);
    SDL_SetWindowIcon(s.window.get(), s.icon_32.get());
    SDL_SetWindowMinimumSize(s.window.get(), WINDOW_WIDTH / 4, WINDOW_HEIGHT / 4);
    s.canvas.reset(
        SDL_CreateRGBSurfaceWithFormat(0, WINDOW_WIDTH, WINDOW_HEIGHT, 32, SDL_PIXELFORMAT_RGB888));
    if (!s.canvas) throw gfx::Error(std::string("cannot draw on the window: ") + SDL_GetError());
    watch_ways_out(s.window.get());
}

}  // namespace brackwell
