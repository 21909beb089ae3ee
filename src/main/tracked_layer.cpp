#include "main/tracked_layer.h"

#include <cstring>

#include "gfx/gfx.h"

namespace brackwell {

namespace {

// The smallest rectangle that holds both.
SDL_Rect bounding_box(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect box;
    SDL_UnionRect(&a, &b, &box);
    return box;
}

}  // namespace

// Makes every place drawn on since the last clear fully transparent again. A layer's pixels
// are plain 32-bit words, and zero is transparent; row by row this is far quicker than a
// call into SDL for every small rectangle.
void TrackedLayer::clear() {
    for (const SDL_Rect& r : drawn_) {
        auto* row = static_cast<Uint8*>(layer_->pixels) + r.y * layer_->pitch + r.x * 4;
        for (int y = 0; y < r.h; ++y, row += layer_->pitch) {
            std::memset(row, 0, static_cast<std::size_t>(r.w) * 4);
        }
    }
    drawn_.clear();
}

// Records a place about to be drawn on, merging it with every place it overlaps.
void TrackedLayer::mark(const SDL_Rect& rect) {
    const SDL_Rect whole{0, 0, layer_->w, layer_->h};
    SDL_Rect r;
    if (!SDL_IntersectRect(&rect, &whole, &r)) return;
    for (bool merged = true; merged;) {
        merged = false;
        for (auto it = drawn_.begin(); it != drawn_.end(); ++it) {
            if (SDL_HasIntersection(&*it, &r)) {
                r = bounding_box(*it, r);
                drawn_.erase(it);
                merged = true;
                break;
            }
        }
    }
    drawn_.push_back(r);
}

// Blends each drawn place onto the target.
void TrackedLayer::blend_onto(SDL_Surface& target, int x, int y) const {
    for (const SDL_Rect& r : drawn_) gfx::blend(*layer_, r, target, x + r.x, y + r.y);
}

}  // namespace brackwell
