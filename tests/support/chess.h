// Positions and moves for tests and benchmarks: games written as SAN, moves as UCI, positions
// taken from seeded random games, and readable failure messages for moves and piece types.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "chess/notation.h"
#include "chess/position.h"

namespace chess {

// Readable failure messages: piece types by name, moves in UCI.
void PrintTo(PieceType t, std::ostream* os);
void PrintTo(const Move& m, std::ostream* os);

}  // namespace chess

namespace brackwell::test {

// A case of a parameterised table prints as its name, in test listings and failure messages:
// any struct with a `name`, in a test file that says `using test::PrintTo;`.
template <typename Case>
requires requires(const Case& c) { std::string_view(c.name); }
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

// The SAN moves of a middlegame in which each side has lost two pawns and a bishop; White to
// move after them.
extern const std::vector<std::string> MIDDLEGAME;

// `start` (the standard start unless given) with the SAN moves played in order.
chess::Position play(std::initializer_list<std::string_view> sans,
                     chess::Position start = chess::Position());
chess::Position play(const std::vector<std::string>& sans,
                     chess::Position start = chess::Position());

// The position of a FEN.
chess::Position fen(std::string_view text);

// The legal move of `pos` written in UCI.
chess::Move uci(const chess::Position& pos, std::string_view text);

// Every position of a random game from `start` (itself included) until the game ends or
// `max_plies` moves are played. A quarter of the moves take the mover's last move back where
// that is legal, so placements repeat as they do in real games.
std::vector<chess::Position> random_game(std::uint32_t seed, int max_plies,
                                         chess::Position start = chess::Position());

}  // namespace brackwell::test
