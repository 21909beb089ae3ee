#include "main/platform/video_driver.h"

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "gfx/gfx.h"

namespace brackwell {

namespace {

// Why no driver of a real display could start. SDL says only "x11 not available" and the like;
// the display that was asked for says more.
std::string no_display_reason() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (display && *display) return std::string("cannot reach the display \"") + display + "\"";
    if (wayland && *wayland) return std::string("cannot reach the display \"") + wayland + "\"";
    return "no display (DISPLAY is not set)";
}

}  // namespace

void start_video() {
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
        throw gfx::Error(std::string("cannot open a window: ") + SDL_GetError());
    }
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string driver = SDL_GetVideoDriver(i);
        if (driver == "offscreen" || driver == "dummy" || driver == "evdev") continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
    }
    throw gfx::Error("cannot open a window: " + no_display_reason());
}

}  // namespace brackwell
