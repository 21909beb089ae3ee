// Perft: the number of leaf nodes of the legal move tree to a given depth, the standard check
// of a move generator.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "chess/position.h"

namespace chess {

// The number of move sequences of exactly `depth` plies from `pos` (1 for depth 0).
std::uint64_t perft(const Position& pos, int depth);

// The perft count below each legal move of `pos`, in the legal-move order.
std::vector<std::pair<Move, std::uint64_t>> perft_divide(const Position& pos, int depth);

// The same counts handed to `counted` one legal move at a time, as each is finished, for a
// perft that another thread may stop: once `stop` is true the count gives up within a few
// thousand nodes, and the move it was counting is not handed on. Returns whether every legal
// move was counted.
bool perft_divide(const Position& pos, int depth, const std::atomic<bool>& stop,
                  const std::function<void(const Move&, std::uint64_t)>& counted);

}  // namespace chess
