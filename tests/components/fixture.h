// What the presentation tests share: the font and throwaway piece images of known colours.
#pragma once

#include <string>

#include "chess/types.h"
#include "gfx/gfx.h"
#include "support/pixels.h"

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

}  // namespace brackwell::test
