/*
 * Builds chess positions for tests by parsing moves against a running position and pushing them
 * onto it. The hand-written games follow a given list, while the random ones choose from the legal
 * moves at each ply and keep a copy of each position reached.
 */
#include "support/chess.h"

#include <random>

namespace chess {

void PrintTo(PieceType t, std::ostream* os) { *os << piece_type_name(t); }
void PrintTo(const Move& m, std::ostream* os) { *os << to_uci(m); }

}  // namespace chess

namespace brackwell::test {

const std::vector<std::string> MIDDLEGAME{"e4",  "e5",    "Nf3",   "Nc6",  "Bc4",  "Bc5",
                                          "c3",  "Nf6",   "d4",    "exd4", "cxd4", "Bb4+",
                                          "Bd2", "Bxd2+", "Nbxd2", "d5",   "exd5", "Nxd5"};

chess::Position play(std::initializer_list<std::string_view> sans, chess::Position start) {
    for (std::string_view san : sans) start.push(chess::parse_san(start, san));
    return start;
}

chess::Position play(const std::vector<std::string>& sans, chess::Position start) {
    // SAN is read against the position reached so far, so a move has meaning only after those
    // before it.
    for (std::string_view san : sans) start.push(chess::parse_san(start, san));
    return start;
}

chess::Position fen(std::string_view text) { return chess::Position::from_fen(text); }

chess::Move uci(const chess::Position& pos, std::string_view text) {
    return chess::parse_uci(pos, text);
}

std::vector<chess::Position> random_game(std::uint32_t seed, int max_plies, chess::Position start) {
    std::mt19937 random(seed);
    std::vector<chess::Position> positions{start};
    chess::Position pos = start;
    // The game-over test comes before the choice of move: with an empty list, `moves.size() - 1`
    // would wrap round to a huge index.
    for (int ply = 0; ply < max_plies && !pos.is_game_over(); ++ply) {
        chess::MoveList moves = pos.legal_moves();
        chess::Move move =
            moves[std::uniform_int_distribution<std::size_t>(0, moves.size() - 1)(random)];
        const auto& history = pos.move_history();
        if (history.size() >= 2 && random() % 4 == 0) {
            // Sides alternate, so the entry two from the end is the mover's own last move: after
            // g1f3 g8f6 it is g1f3, and `back` is f3g1.
            chess::Move back{history[history.size() - 2].to_square,
                             history[history.size() - 2].from_square, std::nullopt};
            if (pos.is_legal(back)) move = back;
        }
        pos.push(move);
        positions.push_back(pos);
    }
    return positions;
}

}  // namespace brackwell::test
