// Random keys for hashing positions, generated at compile time. Internal to the rules layer.
#pragma once

#include <array>
#include <cstdint>

#include "chess/board.h"

namespace chess::detail {

struct ZobristKeys {
    std::array<std::array<std::uint64_t, 64>, 12> piece{};  // by piece code and square
    std::array<std::uint64_t, 16> castling{};
    std::array<std::uint64_t, 8> en_passant_file{};
    std::uint64_t black_to_move = 0;
};

inline constexpr ZobristKeys ZOBRIST = [] {
    ZobristKeys z;
    std::uint64_t state = 0x6272616b77656c6cULL;
    auto next = [&state] {  // splitmix64
        std::uint64_t x = (state += 0x9E3779B97F4A7C15ULL);
        x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
        x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
        return x ^ (x >> 31);
    };
    for (auto& row : z.piece)
        for (auto& k : row) k = next();
    for (auto& k : z.castling) k = next();
    for (auto& k : z.en_passant_file) k = next();
    z.black_to_move = next();
    return z;
}();

// The key of the placement, side to move and castling rights (the en-passant square apart).
inline std::uint64_t board_key(const Board& b) {
    std::uint64_t key = ZOBRIST.castling[b.castling];
    if (b.side == Black) key ^= ZOBRIST.black_to_move;
    for (Bitboard occ = b.occupied(); occ;) {
        Square s = pop_lsb(occ);
        key ^= ZOBRIST.piece[b.mailbox[s]][s];
    }
    return key;
}

}  // namespace chess::detail
