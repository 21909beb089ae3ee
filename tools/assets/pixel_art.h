// Pixel art from text grids: the piece images and the title.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "gfx/gfx.h"

namespace assets {

// A picture as rows of characters, one character a pixel; '.' is transparent.
using Grid = std::vector<std::string>;

// Named grids read from a text file: a line "name <word>" starts a grid, its rows follow up
// to a blank line; other lines between grids are comments.
std::map<std::string, Grid> read_grids(const std::string& path);

// The piece of `grid` in one side's colours: 'w' for White, 'b' for Black.
gfx::Surface draw_piece(const Grid& grid, char side);

// `text` set in the pixel font `glyphs` (one grid per character, equal heights), boldened
// to two-pixel strokes, with a drop shadow.
gfx::Surface draw_title(const std::map<std::string, Grid>& glyphs, const std::string& text);

}  // namespace assets
