#include "components/game/captures.h"

#include <array>

namespace brackwell {

namespace {

// The pieces of each type that one side has fewer of than at the start, in PieceType order.
LostPieces lost_pieces(const std::array<int, chess::PIECE_TYPE_COUNT>& on_board) {
    LostPieces lost;
    for (int t = 0; t < chess::PIECE_TYPE_COUNT; ++t) {
        int missing = chess::STARTING_SET[t] - on_board[t];
        if (missing > 0) lost.emplace_back(chess::PieceType(t), missing);
    }
    return lost;
}

}  // namespace

// Which pieces each side has lost, counted from the placement alone: a promoted pawn counts as
// lost, and a surplus of one type never makes up for a loss of another.
CapturedPieces get_captured_pieces(const chess::Position& board) {
    std::array<std::array<int, chess::PIECE_TYPE_COUNT>, 2> counts{};
    for (int s = 0; s < chess::SQUARE_COUNT; ++s) {
        if (auto piece = board.piece_at(chess::Square(s))) ++counts[piece->colour][piece->type];
    }
    return {lost_pieces(counts[chess::White]), lost_pieces(counts[chess::Black])};
}

}  // namespace brackwell
