// What the game says, as a chess player would say it: short, the most important first. Each
// function gives the words of one event of the game from the position it happened in; none
// speaks, so every one is tested without a server.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "chess/position.h"

namespace brackwell::speech {

// "white knight".
std::string piece_words(chess::Piece piece);

// The board cursor on `square`: "e2, white pawn", "e4, empty". While a piece is selected on
// `selected` (with its legal `moves`): its own square adds "selected", a square it can move
// to "a move".
std::string cursor_words(const chess::Position& position, chess::Square square,
                         std::optional<chess::Square> selected, std::span<const chess::Move> moves);

// A selected piece and where it can go, the nearest square first: "white knight g1, to f3 or
// h3", "black pawn e7, to e6 or e5"; "white rook a1, no moves".
std::string selection_words(const chess::Position& position, chess::Square square,
                            std::span<const chess::Move> moves);

// A press that leaves nothing selected.
inline constexpr std::string_view NOTHING_SELECTED = "nothing selected";

// `move` played in `before`: "white knight g1 to f3", "black bishop c5 takes knight f2,
// check", "white castles kingside", "white pawn e5 takes pawn d6 en passant",
// "black pawn b2 takes rook a1, promotes to queen, checkmate".
std::string move_words(const chess::Position& before, const chess::Move& move);

// The last two moves of `before` taken back: "taken back: white pawn e2 to e4, black pawn e7
// to e5".
std::string takeback_words(const chess::Position& before);

// Why a takeback by `player` in `position` is refused, as the console gives it in figures:
// "takeback not allowed, black to move" or "takeback not allowed, no move pair to take back".
std::string takeback_refused_words(chess::Colour player, const chess::Position& position);

// The whole position: each side's pieces by square (file by file), kings first and pawns last, then
// the side to move (and check): "white: king e1, queen d1, rooks a1 and h1, ... pawns a2, ... and
// h2. black: ... . white to move".
std::string position_words(const chess::Position& position);

// The side drawn at the bottom: "black at the bottom".
std::string orientation_words(bool black_at_bottom);

// A game begins: "new game, you play white".
std::string game_start_words(chess::Colour player);

// The pause before the opponent's move.
inline constexpr std::string_view THINKING = "thinking";

// The archive: "game saved as games/2024-05-01_14-03-07.pgn".
std::string saved_words(std::string_view path);

// Screens: the menu at start-up and when a game is left.
inline constexpr std::string_view MENU_AT_START = "brackwell, menu";
inline constexpr std::string_view MENU = "menu";

}  // namespace brackwell::speech
