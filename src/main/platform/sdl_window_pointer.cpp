/*
 * Button state comes from SDL's events in one query and straight from the window system in the
 * other.
 */
#include "main/platform/sdl_window_pointer.h"

namespace brackwell {

bool SdlWindowPointer::held_for_sdl() const {
    return (SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
}

bool SdlWindowPointer::held() const {
    return (SDL_GetGlobalMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK) != 0;
}

Point SdlWindowPointer::position() const {
    Point global, window;
    SDL_GetGlobalMouseState(&global.x, &global.y);
    SDL_GetWindowPosition(window_, &window.x, &window.y);
    // Both are desktop coordinates: pointer 500 less window 420 gives 80; left of the window, x is
    // negative.
    return {global.x - window.x, global.y - window.y};
}

}  // namespace brackwell
