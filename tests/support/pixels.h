// Colours and layers for the tests of the drawing layer and everything above it: the colours
// the window is expected to show, layers of one colour, pixel comparison, and colours printed
// as numbers in failure messages.
#pragma once

#include <ostream>

#include "chess/types.h"
#include "gfx/gfx.h"

namespace brackwell::test {

// The window's background, round the board and on the menu.
inline constexpr gfx::Rgba BACKGROUND_PIXEL{218, 177, 99, 255};
inline constexpr gfx::Rgba BLACK_PIXEL{0, 0, 0, 255};
inline constexpr gfx::Rgba TRANSPARENT_PIXEL{0, 0, 0, 0};

// The colour of a square of the checkerboard: a1 is dark, and the colours alternate.
gfx::Rgba square_colour(chess::Square s);

// A layer of the given size in one colour.
gfx::Surface layer_of(int width, int height, gfx::Rgba colour);
// Whether two surfaces have the same size and the same pixels.
bool same_pixels(const SDL_Surface& a, const SDL_Surface& b);
// A copy of a surface (the same format and pixels).
gfx::Surface copy_of(const SDL_Surface& s);

}  // namespace brackwell::test

namespace gfx {
// Colours print as (r, g, b, a) and (r, g, b) in failure messages.
std::ostream& operator<<(std::ostream& out, const Rgba& c);
std::ostream& operator<<(std::ostream& out, const Rgb& c);
}  // namespace gfx
