// The move score written out term by term from the plain probes, with no shared work: the
// yardstick that the engine's own scoring must match on every move. Its numbers are written
// here, not read from the engine, so that a change to one of the engine's fails the check.
#pragma once

#include <vector>

#include "components/game/engine.h"

namespace brackwell::test {

// What each piece is worth, and the weight it adds when it attacks or guards a square; by
// piece type: pawn, knight, bishop, rook, queen, king.
constexpr int REFERENCE_VALUES[] = {1, 3, 3, 10, 15, 0};
constexpr int REFERENCE_WEIGHTS[] = {9, 4, 4, 2, 1, 0};

// The safety test step by step: attackers in the order listed, stopping at a cheaper one.
inline bool reference_defended(const chess::Position& board, chess::Square square,
                               chess::Colour colour) {
    auto piece = board.piece_at(square);
    if (!piece) return false;
    int value = REFERENCE_VALUES[piece->type];
    int attacker_score = 0, defender_score = 0;
    for (chess::Bitboard b = board.attackers(~colour, square); b;) {
        chess::PieceType t = board.piece_at(chess::pop_lsb(b))->type;
        attacker_score += REFERENCE_WEIGHTS[t];
        if (REFERENCE_VALUES[t] < value) return false;
    }
    for (chess::Bitboard b = board.attackers(colour, square); b;) {
        defender_score += REFERENCE_WEIGHTS[board.piece_at(chess::pop_lsb(b))->type];
    }
    return attacker_score <= defender_score;
}

// The hanging value through get_pieces in the mode "square", kings included.
inline int reference_hanging(const chess::Position& board, chess::Colour colour) {
    int value_hanging = 0;
    PieceListing listing = get_pieces(board, colour, "square");
    for (chess::Square s : std::get<std::vector<chess::Square>>(listing)) {
        if (!reference_defended(board, s, colour))
            value_hanging += REFERENCE_VALUES[board.piece_at(s)->type];
    }
    return value_hanging;
}

// The capture term of a move.
inline int reference_capture(const chess::Position& board, const chess::Move& move, bool d) {
    chess::PieceType captured =
        board.is_en_passant(move) ? chess::Pawn : board.piece_at(move.to_square)->type;
    int captured_value = 4 * REFERENCE_VALUES[captured];
    int capturing_value = REFERENCE_VALUES[board.piece_at(move.from_square)->type];
    if (captured_value > capturing_value) return captured_value - capturing_value;
    if (d) return captured_value - capturing_value;
    return -(captured_value - capturing_value);
}

// The score of `move` for `colour`, each term in its order, on fresh copies.
inline int reference_move_goodness(const chess::Position& board, const chess::Move& move,
                                   chess::Colour colour) {
    chess::Position imaginary_board = board;
    imaginary_board.push(move);
    int score = 0;
    if (position_is_repeat(board, move)) score -= 2;
    ReplyEnding ending = can_opponent_end_game(imaginary_board);
    int stalemate = do_i_want_stalemate(board, colour) ? 2500 : -2500;
    if (ending.checkmate)
        score -= 5000;
    else if (ending.check)
        score -= 5;
    else if (ending.stalemate)
        score += stalemate;
    bool d = reference_defended(imaginary_board, move.to_square, colour);
    if (imaginary_board.is_check()) score += d ? 10 : -10;
    if (imaginary_board.is_checkmate()) score += 5000;
    if (imaginary_board.is_stalemate()) score += stalemate;
    if (move.promotion) {
        score += d ? REFERENCE_VALUES[*move.promotion]
                   : -(REFERENCE_VALUES[*move.promotion] + REFERENCE_VALUES[chess::Pawn]);
    }
    if (board.is_capture(move)) score += reference_capture(board, move, d);
    score += d ? 1 : -REFERENCE_VALUES[imaginary_board.piece_at(move.to_square)->type];
    if (board.piece_at(move.from_square)->type == chess::King)
        score += board.is_castling(move) ? 2 : -10;
    score -= reference_hanging(imaginary_board, colour);
    score += reference_hanging(imaginary_board, ~colour) / 2;
    if (moves_into_centre(move)) score += 2;
    return score;
}

}  // namespace brackwell::test
