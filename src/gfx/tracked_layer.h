// A layer that remembers where it was drawn on since it was last cleared, so that clearing it
// and composing it touch only those places. Everything else of the layer is fully transparent,
// and blending a transparent pixel changes nothing, so the picture is the same as when the
// whole layer is cleared and composed; a picture made of mostly empty layers saves most of its
// memory traffic so.
#pragma once

#include <SDL.h>

#include <vector>

namespace gfx {

class TrackedLayer {
  public:
    TrackedLayer() = default;
    // `layer` must be fully transparent now.
    explicit TrackedLayer(SDL_Surface& layer) : layer_(&layer) {}

    SDL_Surface& surface() const { return *layer_; }
    // Makes every place drawn on since the last clear fully transparent again.
    void clear();
    // Records that `rect` (in layer pixels; clipped here) is about to be drawn on.
    void mark(const SDL_Rect& rect);
    // Blends the drawn places onto `target`, the layer's top-left corner at (x, y).
    void blend_onto(SDL_Surface& target, int x, int y) const;

  private:
    SDL_Surface* layer_ = nullptr;
    // Disjoint rectangles: overlapping marks are merged, so no pixel is blended twice.
    std::vector<SDL_Rect> drawn_;
};

}  // namespace gfx
