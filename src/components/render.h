// Drawing the board's content into layers: the checkerboard, the pieces, the hover light, the
// move markers, text, and the captured-piece strips. Each function draws into the layer it is
// given and returns it; none creates, clears or composes layers.
#pragma once

#include <span>
#include <string_view>
#include <utility>

#include "chess/position.h"
#include "components/mouse.h"
#include "gfx/gfx.h"

namespace brackwell {

inline constexpr gfx::Rgba LIGHT_SQUARE{222, 206, 237, 255};
inline constexpr gfx::Rgba DARK_SQUARE{94, 91, 140, 255};
inline constexpr gfx::Rgba HOVER_LIGHT{255, 255, 0, 50};
inline constexpr gfx::Rgba MOVE_MARKER{0, 255, 0, 50};

SDL_Surface& render_board_bg(SDL_Surface& surface, bool flip = false);
SDL_Surface& render_piece(SDL_Surface& surface, const chess::Position& board, chess::Square square,
                          bool flip = false);
SDL_Surface& render_board(SDL_Surface& surface, const chess::Position& board, bool flip = false);
SDL_Surface& render_light_at_square(SDL_Surface& surface, chess::Square square, bool flip = false);
SDL_Surface& render_mouse_highlight(SDL_Surface& surface, const Mouse& mouse, bool flip = false,
                                    Point board_pos = {0, 0});
SDL_Surface& render_legal_moves(SDL_Surface& surface, std::span<const chess::Move> moves,
                                bool flip = false);
SDL_Surface& render_text(SDL_Surface& surface, TTF_Font& font, std::string_view text, Point pos);

// The strip of lost pieces to draw above the board and the one to draw below it.
std::pair<gfx::Surface, gfx::Surface> get_captured_surfaces(const chess::Position& board,
                                                            bool flip = false);
// A 50n x 50 strip of n piece images of one colour, stepping by 40 pixels.
gfx::Surface render_piece_strip(std::span<const chess::PieceType> pieces, chess::Colour colour);

}  // namespace brackwell
