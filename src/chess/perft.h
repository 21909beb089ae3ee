// Perft: the number of leaf nodes of the legal move tree to a given depth, the standard check
// of a move generator.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "chess/position.h"

namespace chess {

// The number of move sequences of exactly `depth` plies from `pos` (1 for depth 0).
std::uint64_t perft(const Position& pos, int depth);

// The perft count below each legal move of `pos`, in the legal-move order.
std::vector<std::pair<Move, std::uint64_t>> perft_divide(const Position& pos, int depth);

}  // namespace chess
