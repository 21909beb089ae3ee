// The magic lookups against a plain walk along the rays.
#include "chess/attacks.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using namespace chess;
using namespace chess::detail;

TEST(SlidingAttacks, MatchRayWalksForRandomBlockers) {
    std::mt19937_64 rng(5);
    for (int i = 0; i < 20000; ++i) {
        const Bitboard occ = rng() & rng();  // about a quarter of the squares
        const Square s = Square(i % 64);
        ASSERT_EQ(rook_attacks(s, occ), slide(s, occ, ROOK_DIRS)) << i;
        ASSERT_EQ(bishop_attacks(s, occ), slide(s, occ, BISHOP_DIRS)) << i;
    }
}

}  // namespace
