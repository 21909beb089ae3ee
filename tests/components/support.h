// What the presentation tests share: the font, throwaway piece images of known colours, and
// pixel helpers for layers.
#pragma once

#include <ostream>
#include <string>

#include "chess/types.h"
#include "gfx/gfx.h"

namespace brackwell::test {

// The game's font at size 30, opened once from the source tree.
TTF_Font& font();

// The file of the source tree at `relative`, such as "assets/font/semibold.otf".
std::string source_path(const std::string& relative);

// Every test piece image is 16 x 16 and opaque in this one colour, except that the lower half
// of its left-most column is transparent (rows 8-15, which become rows 24-47 and columns 0-2
// once scaled to 48 x 48).
gfx::Rgba test_piece_colour(chess::PieceType type, chess::Colour colour);
// Fills PIECE_IMAGES with the test images.
void use_test_piece_images();

// A layer of the given size in one colour.
gfx::Surface layer_of(int width, int height, gfx::Rgba colour);
// Whether two surfaces have the same size and the same pixels.
bool same_pixels(const SDL_Surface& a, const SDL_Surface& b);
// A copy of a surface (the same format and pixels).
gfx::Surface copy_of(const SDL_Surface& s);

}  // namespace brackwell::test

namespace gfx {
// Colours in test failures as numbers.
void PrintTo(const Rgba& c, std::ostream* out);
void PrintTo(const Rgb& c, std::ostream* out);
}  // namespace gfx
