#include "main/platform/view.h"

#include <algorithm>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "main/platform/desktop.h"
#include "main/platform/layout.h"
#include "main/platform/seams.h"
#include "main/platform/shell.h"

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

// The picture scaled into `target`, the window's size, the margins filled.
void compose(SDL_Surface& target) {
    const SDL_Rect shown = picture_rect(target.w, target.h);
    fill_margins(target, shown);
    gfx::copy_scaled(*shell().canvas, target, shown);
}

// What the window was last shown whole at: the surface or texture and its size. A part is shown
// only on the same, and only where the picture is copied in the canvas's own format.
struct Presented {
    const void* on = nullptr;
    int w = 0, h = 0;
    bool operator==(const Presented&) const = default;
};
Presented presented;
std::vector<SDL_Rect> sent;  // the window rectangles the last present sent

// Whether the window shows the whole picture on `now`, so that a part of it can be shown anew.
bool can_show_part(const Presented& now, Uint32 format) {
    return presented.on != nullptr && presented == now && format == shell().canvas->format->format;
}

// The first window pixel of a span that shows the picture's pixels from `first` on, and the
// pixel after the last of them, along an axis where `picture` pixels are shown on `shown`
// pixels: one window pixel more on each side than the exact span, which costs nothing in
// exactness, as every window pixel of it is copied from the canvas as the whole copy copies it.
std::pair<int, int> window_span(int first, int end, int picture, int shown) {
    const long from = static_cast<long>(first) * shown / picture - 1;
    const long to = (static_cast<long>(end) * shown + picture - 1) / picture + 1;
    return {static_cast<int>(std::max(from, 0L)), static_cast<int>(std::min<long>(to, shown))};
}

long area(const SDL_Rect& r) { return static_cast<long>(r.w) * r.h; }

// Merges the rectangles two by two wherever one that holds both has no more pixels than the
// two together: the old and the new square's name (the same corner), the light's two squares
// side by side. Each pixel is then scaled and sent once, and the window system takes fewer
// rectangles; a merge that would add pixels is left alone.
void merge_overlapping(std::vector<SDL_Rect>& rects) {
    for (bool merged = true; merged;) {
        merged = false;
        for (std::size_t i = 0; i < rects.size() && !merged; ++i) {
            for (std::size_t j = i + 1; j < rects.size() && !merged; ++j) {
                SDL_Rect both;
                SDL_UnionRect(&rects[i], &rects[j], &both);
                if (area(both) <= area(rects[i]) + area(rects[j])) {
                    rects[i] = both;
                    rects.erase(rects.begin() + static_cast<std::ptrdiff_t>(j));
                    merged = true;
                }
            }
        }
    }
}

// The window rectangles that show the picture's rectangles `changed`, within `shown`.
std::vector<SDL_Rect> window_rects(const std::vector<SDL_Rect>& changed, const SDL_Rect& shown) {
    std::vector<SDL_Rect> rects;
    for (const SDL_Rect& r : changed) {
        const auto [x0, x1] = window_span(r.x, r.x + r.w, WINDOW_WIDTH, shown.w);
        const auto [y0, y1] = window_span(r.y, r.y + r.h, WINDOW_HEIGHT, shown.h);
        if (x1 > x0 && y1 > y0) rects.push_back({shown.x + x0, shown.y + y0, x1 - x0, y1 - y0});
    }
    merge_overlapping(rects);
    return rects;
}

// Through the window's own surface. SDL hands out a new one after a resize; the old one is gone
// then.
bool present_on_surface(SDL_Window* window) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return false;
    compose(*surface);
    sent = {{0, 0, surface->w, surface->h}};
    presented = {surface, surface->w, surface->h};
    return SDL_UpdateWindowSurface(window) == 0;
}

// Only the window's rectangles that show `changed`, on a surface that shows the whole picture.
// Where it does not (a new surface, another format), the whole picture.
bool present_part_on_surface(SDL_Window* window, const std::vector<SDL_Rect>& changed) {
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return false;
    if (!can_show_part({surface, surface->w, surface->h}, surface->format->format)) {
        return present_on_surface(window);
    }
    const SDL_Rect shown = picture_rect(surface->w, surface->h);
    sent = window_rects(changed, shown);
    for (const SDL_Rect& r : sent) gfx::copy_scaled(*shell().canvas, *surface, shown, r);
    return SDL_UpdateWindowSurfaceRects(window, sent.data(), static_cast<int>(sent.size())) == 0;
}

// Composes the window's rectangle `r` in the streaming texture: the whole window (margins and
// picture) when `shown` is none, else only the picture's pixels there, the picture at `shown`.
bool compose_in_texture(Shell& s, const SDL_Rect& r, const SDL_Rect* shown) {
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(s.window_texture.get(), &r, &pixels, &pitch) != 0) return false;
    const gfx::Surface target(
        SDL_CreateRGBSurfaceWithFormatFrom(pixels, r.w, r.h, 32, pitch, s.canvas->format->format));
    if (target && !shown) compose(*target);
    if (target && shown) {
        gfx::copy_scaled(*s.canvas, *target, {shown->x - r.x, shown->y - r.y, shown->w, shown->h});
    }
    SDL_UnlockTexture(s.window_texture.get());
    return static_cast<bool>(target);
}

// Through the renderer: the window's pixels are composed as on a surface, in a streaming
// texture of the window's size, which is copied onto the window unscaled; with `changed`, only
// the window's rectangles that show those picture rectangles, where the texture shows the whole
// picture.
bool present_by_renderer(Shell& s, const std::vector<SDL_Rect>* changed) {
    SDL_Renderer* renderer = s.renderer.get();
    int width = 0, height = 0, texture_width = 0, texture_height = 0;
    if (SDL_GetRendererOutputSize(renderer, &width, &height) != 0 || width <= 0 || height <= 0)
        return false;
    if (s.window_texture) {
        SDL_QueryTexture(s.window_texture.get(), nullptr, nullptr, &texture_width, &texture_height);
    }
    if (texture_width != width || texture_height != height) {
        const Uint32 format = s.canvas->format->format;
        s.window_texture.reset();  // before the new one: two at full screen would cost twice
        presented = {};            // the new one may take the old one's address
        s.window_texture.reset(
            SDL_CreateTexture(renderer, format, SDL_TEXTUREACCESS_STREAMING, width, height));
        if (!s.window_texture) return false;
    }
    if (!changed ||
        !can_show_part({s.window_texture.get(), width, height}, s.canvas->format->format)) {
        if (!compose_in_texture(s, {0, 0, width, height}, nullptr)) return false;
        sent = {{0, 0, width, height}};
        presented = {s.window_texture.get(), width, height};
    } else {
        const SDL_Rect shown = picture_rect(width, height);
        sent = window_rects(*changed, shown);
        for (const SDL_Rect& r : sent) {
            if (!compose_in_texture(s, r, &shown)) return false;
        }
    }
    // The window's whole back buffer is drawn anew each time, from the texture, which the
    // renderer keeps whole; only the rectangles above were composed and uploaded.
    if (SDL_RenderCopy(renderer, s.window_texture.get(), nullptr, nullptr) != 0) return false;
    SDL_RenderPresent(renderer);
    return true;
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

void choose_presenting() {
    if (SDL_GetWindowSurface(shell().window.get())) return;
    present_through_renderer();
}

void present_through_renderer() {
    Shell& s = shell();
    s.window_texture.reset();
    s.renderer.reset(SDL_CreateRenderer(s.window.get(), -1, 0));
    if (!s.renderer) {
        const std::string reason = SDL_GetError();
        throw gfx::Error(
            "cannot draw on the window: " +
            (reason.empty() ? std::string("no window surface and no renderer") : reason));
    }
    window_changed();
}

void present_window() {
    Shell& s = shell();
    s.window_stale =
        !(s.renderer ? present_by_renderer(s, nullptr) : present_on_surface(s.window.get()));
}

void present_changes(const std::vector<SDL_Rect>& changed) {
    Shell& s = shell();
    if (s.window_stale) return present_window();
    if (changed.empty()) {
        sent.clear();
        return;
    }
    s.window_stale = !(s.renderer ? present_by_renderer(s, &changed)
                                  : present_part_on_surface(s.window.get(), changed));
}

const std::vector<SDL_Rect>& last_sent() { return sent; }

void refresh_window() {
    if (shell().window_stale) present_window();
}

void toggle_fullscreen() {
    Shell& s = shell();
    SDL_Window* window = s.window.get();
    const Uint32 flags = SDL_GetWindowFlags(window);
    if ((flags & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
        SDL_SetWindowFullscreen(window, 0);
        if (s.maximised_before_full_screen) SDL_MaximizeWindow(window);
    } else if (can_go_fullscreen(window)) {
        s.maximised_before_full_screen = (flags & SDL_WINDOW_MAXIMIZED) != 0;
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }  // else the window stays as it is
    window_changed();
}

}  // namespace brackwell
