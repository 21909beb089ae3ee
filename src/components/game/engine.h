// The opponent: it looks one move deep, scores every legal move with fixed heuristics and plays
// one of the best at random; on the first full move it plays from a small opening book.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "chess/position.h"
#include "components/shared.h"

namespace brackwell {

using ScoredMove = std::pair<chess::Move, int>;

struct EngineChoice {
    chess::Move move;
    std::vector<ScoredMove> scored_moves;  // every legal move, highest score first (stable)
};

// The move to play for the side to move of `board`, with the ranked list; none when the side
// to move has no legal move. `board` is never changed.
std::optional<EngineChoice> do_move(const chess::Position& board, Random& random);

}  // namespace brackwell
