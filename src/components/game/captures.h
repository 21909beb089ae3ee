// Which pieces each side has lost, counted against the standard starting set.
#pragma once

#include <utility>
#include <vector>

#include "chess/position.h"

namespace brackwell {

// (type, count) in PieceType order; only types with at least one lost piece appear.
using LostPieces = std::vector<std::pair<chess::PieceType, int>>;

struct CapturedPieces {
    LostPieces white;
    LostPieces black;
    const LostPieces& of(chess::Colour c) const { return c == chess::White ? white : black; }
};

CapturedPieces get_captured_pieces(const chess::Position& board);

}  // namespace brackwell
