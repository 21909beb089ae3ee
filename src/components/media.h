// The images and layers that the drawing modules share: the twelve piece images and the named
// layers of the game screen.
#pragma once

#include <array>
#include <map>
#include <string>

#include "chess/types.h"
#include "gfx/gfx.h"

namespace brackwell {

// PIECE_IMAGES[type][colour], each image as loaded.
using PieceImages = std::array<std::array<gfx::Surface, 2>, chess::PIECE_TYPE_COUNT>;
extern PieceImages PIECE_IMAGES;

// The named layers ("boardbg", "pieces", "boardui", "legal_moves", "screenui"); empty until
// start-up fills it.
extern std::map<std::string, gfx::Surface> LAYERS;

// The file of a piece image under the resource root, such as "assets/pieces/w_pawn.png".
std::string piece_image_path(chess::PieceType type, chess::Colour colour);

// Loads the twelve images through resource_path; throws gfx::Error naming a file that fails.
void load_piece_images();

// A piece image scaled to 48 x 48 without smoothing, made once and kept.
const SDL_Surface& piece_image_48(chess::PieceType type, chess::Colour colour);

}  // namespace brackwell
