#include "gfx/tracked_layer.h"

#include "gfx/gfx.h"

namespace gfx {

namespace {

// The smallest rectangle that holds both.
SDL_Rect bounding_box(const SDL_Rect& a, const SDL_Rect& b) {
    SDL_Rect box;
    SDL_UnionRect(&a, &b, &box);
    return box;
}

}  // namespace

void TrackedLayer::clear() {
    for (const SDL_Rect& r : drawn_) clear_rect(*layer_, r);
    drawn_.clear();
}

// Merges `rect` with every place it overlaps, until the places are disjoint again.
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

void TrackedLayer::blend_onto(SDL_Surface& target, int x, int y) const {
    for (const SDL_Rect& r : drawn_) blend(*layer_, r, target, x + r.x, y + r.y);
}

}  // namespace gfx
