// The opponent: it looks one move deep, scores every legal move with fixed heuristics and plays
// one of the best at random; on the first full move of a game that began at the standard start
// it plays from a small opening book.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "chess/position.h"
#include "components/shared.h"

namespace brackwell {

using ScoredMove = std::pair<chess::Move, int>;

struct EngineChoice {
    chess::Move move;
    std::vector<ScoredMove> scored_moves;  // every legal move, highest score first (stable)
};

// The opening book, in standard algebraic notation: White's first moves and Black's answers.
inline constexpr std::array<std::string_view, 6> white_openings{"e4", "d4", "Nf3",
                                                                "c4", "f4", "b3"};
inline constexpr std::array<std::string_view, 7> black_openings{"e5", "c5", "e6", "c6",
                                                                "d5", "g6", "Nf6"};

// What get_pieces lists for its modes "piece", "type" and "square", one entry per piece.
using PieceListing = std::variant<std::vector<chess::Piece>, std::vector<chess::PieceType>,
                                  std::vector<chess::Square>>;

// The first reply that ends or checks: a mate sets check and checkmate, a check only check, a
// stalemate only stalemate; all are false when no reply does any of it.
struct ReplyEnding {
    bool check = false;
    bool checkmate = false;
    bool stalemate = false;
    friend bool operator==(const ReplyEnding&, const ReplyEnding&) = default;
};

// The legal moves of the side to move, in the rules layer's order; empty when there are none.
chess::MoveList get_legal_moves(const chess::Position& board);

// The pieces of `colour` as types, pieces or squares (mode "type", "piece" or "square"); any
// other mode throws std::invalid_argument("invalid mode for get_pieces").
PieceListing get_pieces(const chess::Position& board, chess::Colour colour,
                        std::string_view mode = "piece");

// The placement texts (FEN placement fields) after each move of the game that led to `board`.
std::unordered_set<std::string> get_position_set(const chess::Position& board);

// Whether the placement after `move` occurred after some earlier move of the game.
bool position_is_repeat(const chess::Position& board, const chess::Move& move);

// Whether the piece of `colour` on `square` is safe: no attacker is worth less than it and the
// attackers' weights sum to no more than the defenders' weights. False for an empty square.
bool is_piece_adequately_defended(const chess::Position& board, chess::Square square,
                                  chess::Colour colour);

// The summed value of the pieces of `colour` that are not adequately defended.
int value_of_pieces_hanging(const chess::Position& board, chess::Colour colour);
// The same sum for the pieces of the colour opposed to `colour`.
int value_of_opponent_pieces_hanging(const chess::Position& board, chess::Colour colour);

// Whether the move starts or ends on d4, e4, d5 or e5.
bool moves_into_centre(const chess::Move& move);

// Whether `colour` has no queen, no rook and no pawn, so that a stalemate would save it.
bool do_i_want_stalemate(const chess::Position& board, chess::Colour colour);

// The first legal reply of the side to move in `imaginary_board`, in the rules layer's order,
// that mates, checks or stalemates the other side, and which of these it does.
ReplyEnding can_opponent_end_game(const chess::Position& imaginary_board);

// The score of the legal `move` of `board` for `colour`, the side to move; higher is better.
int get_move_goodness(const chess::Position& board, const chess::Move& move, chess::Colour colour);

// Every legal move of `board` with its score, highest first; equal scores keep the order of the
// legal moves. Empty when the side to move has no legal move. No book: this is the scoring work.
std::vector<ScoredMove> rank_moves(const chess::Position& board);

// The move to play for the side to move of `board`, with the ranked list; none when the side
// to move has no legal move. A book move (with itself as the only scored move) in the first
// full move of a game from the standard start, else one of the best-scored moves; exactly one
// number is drawn from `random` either way. `board` is never changed.
std::optional<EngineChoice> do_move(const chess::Position& board, Random& random);

}  // namespace brackwell
