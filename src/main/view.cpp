#include "main/view.h"

#include <algorithm>

#include "main/desktop.h"
#include "main/layout.h"
#include "main/seams.h"
#include "main/shell.h"

namespace brackwell {

const PictureMouse POINTER;

namespace {

// Fills what the picture leaves uncovered of the window with the background colour.
void fill_margins(SDL_Surface& surface, const SDL_Rect& shown) {
    const int right = shown.x + shown.w, bottom = shown.y + shown.h;
    for (const SDL_Rect& band :
         {SDL_Rect{0, 0, surface.w, shown.y}, SDL_Rect{0, bottom, surface.w, surface.h - bottom},
          SDL_Rect{0, shown.y, shown.x, shown.h},
          SDL_Rect{right, shown.y, surface.w - right, shown.h}}) {
        if (band.w > 0 && band.h > 0) gfx::fill_rect(surface, band, BACKGROUND);
    }
}

}  // namespace

SDL_Rect picture_rect(int width, int height) {
    const int whole = std::min(width / WINDOW_WIDTH, height / WINDOW_HEIGHT);
    int w = 0, h = 0;
    if (whole >= 2) {
        w = WINDOW_WIDTH * whole;
        h = WINDOW_HEIGHT * whole;
    } else if (static_cast<long>(width) * WINDOW_HEIGHT <=
               static_cast<long>(height) * WINDOW_WIDTH) {
        w = width;  // the width decides
        h = static_cast<int>(static_cast<long>(width) * WINDOW_HEIGHT / WINDOW_WIDTH);
    } else {
        h = height;
        w = static_cast<int>(static_cast<long>(height) * WINDOW_WIDTH / WINDOW_HEIGHT);
    }
    return {(width - w) / 2, (height - h) / 2, w, h};
}

// The window keeps a quarter of the usable area free, for the desktop around it (1600 x 1200
// on a 4K screen, not a window as tall as the screen).
SDL_Point start_size(const SDL_Rect& usable) {
    const long w = usable.w * 3L / 4, h = usable.h * 3L / 4;
    const int whole = static_cast<int>(std::min(w / WINDOW_WIDTH, h / WINDOW_HEIGHT));
    if (whole >= 1) return {WINDOW_WIDTH * whole, WINDOW_HEIGHT * whole};
    if (usable.w >= WINDOW_WIDTH && usable.h >= WINDOW_HEIGHT) return {WINDOW_WIDTH, WINDOW_HEIGHT};
    const SDL_Rect fitted = picture_rect(std::max(usable.w, 1), std::max(usable.h, 1));
    return {std::max(fitted.w, 1), std::max(fitted.h, 1)};
}

// The rule by which present_window draws, read backwards: a window pixel maps to the picture
// pixel it shows.
Point to_picture(Point p, const SDL_Rect& shown) {
    if (shown.w <= 0 || shown.h <= 0) return {-1, -1};
    return {gfx::pixel_under_centre(p.x - shown.x, WINDOW_WIDTH, shown.w),
            gfx::pixel_under_centre(p.y - shown.y, WINDOW_HEIGHT, shown.h)};
}

// Before start-up there is no window, and the point stays as it is.
Point window_to_picture(Point p) {
    if (!has_shell() || !shell().window) return p;
    int width = 0, height = 0;
    SDL_GetWindowSize(shell().window.get(), &width, &height);
    return to_picture(p, picture_rect(width, height));
}

Point PictureMouse::position() const { return window_to_picture(seams.MOUSE->position()); }

void window_changed() { shell().window_stale = true; }

void present_window() {
    Shell& s = shell();
    SDL_Window* window = s.window.get();
    // SDL hands out a new surface after a resize; the old one is gone then.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) {
        s.window_stale = true;
        return;
    }
    const SDL_Rect shown = picture_rect(surface->w, surface->h);
    fill_margins(*surface, shown);
    gfx::copy_scaled(*s.canvas, *surface, shown);
    s.window_stale = SDL_UpdateWindowSurface(window) != 0;
}

void refresh_window() {
    if (shell().window_stale) present_window();
}

void toggle_fullscreen() {
    SDL_Window* window = shell().window.get();
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    if (!full && !can_go_fullscreen(window)) return;  // the window stays as it is
    SDL_SetWindowFullscreen(window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    window_changed();
}

}  // namespace brackwell
