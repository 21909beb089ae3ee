// Small helpers for the game-logic suites: games written as SAN, moves as UCI, and positions
// taken from seeded random games.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <random>
#include <string_view>
#include <vector>

#include "chess/notation.h"
#include "chess/position.h"

namespace chess {

// Readable failure messages: piece types by name, moves in UCI.
inline void PrintTo(PieceType t, std::ostream* os) { *os << piece_type_name(t); }
inline void PrintTo(const Move& m, std::ostream* os) { *os << to_uci(m); }

}  // namespace chess

namespace brackwell::testing_util {

// `start` (the standard start unless given) with the SAN moves played in order.
inline chess::Position play(std::initializer_list<std::string_view> sans,
                            chess::Position start = chess::Position()) {
    for (std::string_view san : sans) start.push(chess::parse_san(start, san));
    return start;
}

// The position of a FEN.
inline chess::Position fen(std::string_view text) { return chess::Position::from_fen(text); }

// The legal move of `pos` written in UCI.
inline chess::Move uci(const chess::Position& pos, std::string_view text) {
    return chess::parse_uci(pos, text);
}

// Every position of a random game from `start` (itself included) until the game ends or
// `max_plies` moves are played. A quarter of the moves take the mover's last move back where
// that is legal, so placements repeat as they do in real games.
inline std::vector<chess::Position> random_game(std::uint32_t seed, int max_plies,
                                                chess::Position start = chess::Position()) {
    std::mt19937 random(seed);
    std::vector<chess::Position> positions{start};
    chess::Position pos = start;
    for (int ply = 0; ply < max_plies && !pos.is_game_over(); ++ply) {
        chess::MoveList moves = pos.legal_moves();
        chess::Move move =
            moves[std::uniform_int_distribution<std::size_t>(0, moves.size() - 1)(random)];
        const auto& history = pos.move_history();
        if (history.size() >= 2 && random() % 4 == 0) {
            chess::Move back{history[history.size() - 2].to_square,
                             history[history.size() - 2].from_square, std::nullopt};
            if (pos.is_legal(back)) move = back;
        }
        pos.push(move);
        positions.push_back(pos);
    }
    return positions;
}

}  // namespace brackwell::testing_util
