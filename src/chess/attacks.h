// Attack patterns of the pieces: leaper tables built at compile time, sliding attacks by magic
// bitboards, and the lines and segments between squares. The patterns in namespace chess are
// the board's geometry for every layer (the engine reads them too); chess::detail holds how
// they are built and what only the move generator needs.
#pragma once

#include <array>
#include <cstdint>

#include "chess/types.h"

namespace chess::detail {

inline constexpr Bitboard FILE_A_BB = 0x0101010101010101ULL;
inline constexpr Bitboard FILE_H_BB = FILE_A_BB << 7;
inline constexpr Bitboard RANK_1_BB = 0xFFULL;
inline constexpr Bitboard RANK_8_BB = RANK_1_BB << 56;
inline constexpr Bitboard DARK_SQUARES_BB = 0xAA55AA55AA55AA55ULL;

// The number of squares in a set. Spelled out because the portable x86-64 baseline has no
// popcount instruction and std::popcount then becomes a library call.
constexpr int count_squares(Bitboard b) {
    b = b - ((b >> 1) & 0x5555555555555555ULL);
    b = (b & 0x3333333333333333ULL) + ((b >> 2) & 0x3333333333333333ULL);
    b = (b + (b >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((b * 0x0101010101010101ULL) >> 56);
}

// The square one step (df, dr) away from `s`, or -1 when it leaves the board.
constexpr int step(int s, int df, int dr) {
    int f = (s & 7) + df, r = (s >> 3) + dr;
    return (f < 0 || f > 7 || r < 0 || r > 7) ? -1 : r * 8 + f;
}

// The squares reached from `s` by single steps in the given directions.
template <std::size_t N>
constexpr Bitboard leaper_targets(int s, const int (&steps)[N][2]) {
    Bitboard b = 0;
    for (const auto& d : steps) {
        int t = step(s, d[0], d[1]);
        if (t >= 0) b |= Bitboard{1} << t;
    }
    return b;
}

inline constexpr int KNIGHT_STEPS[8][2] = {{1, 2},   {2, 1},   {2, -1}, {1, -2},
                                           {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
inline constexpr int ROOK_DIRS[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
inline constexpr int BISHOP_DIRS[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};

// The squares reached from each square by one of the given steps.
template <std::size_t N>
constexpr std::array<Bitboard, 64> leaper_table(const int (&steps)[N][2]) {
    std::array<Bitboard, 64> t{};
    for (int s = 0; s < 64; ++s) t[s] = leaper_targets(s, steps);
    return t;
}

}  // namespace chess::detail

namespace chess {

// KNIGHT_ATTACKS[s]: the knight's jumps from s.
inline constexpr auto KNIGHT_ATTACKS = detail::leaper_table(detail::KNIGHT_STEPS);
// The neighbours of each square along the diagonals, and along its rank and file.
inline constexpr auto DIAGONAL_NEIGHBOURS = detail::leaper_table(detail::BISHOP_DIRS);
inline constexpr auto STRAIGHT_NEIGHBOURS = detail::leaper_table(detail::ROOK_DIRS);

// KING_ATTACKS[s]: all eight neighbours of s.
inline constexpr auto KING_ATTACKS = [] {
    std::array<Bitboard, 64> t{};
    for (int s = 0; s < 64; ++s) t[s] = DIAGONAL_NEIGHBOURS[s] | STRAIGHT_NEIGHBOURS[s];
    return t;
}();

// PAWN_ATTACKS[c][s]: the squares a pawn of colour c on s attacks.
inline constexpr auto PAWN_ATTACKS = [] {
    std::array<std::array<Bitboard, 64>, 2> t{};
    const int white[2][2] = {{-1, 1}, {1, 1}}, black[2][2] = {{-1, -1}, {1, -1}};
    for (int s = 0; s < 64; ++s) {
        t[White][s] = detail::leaper_targets(s, white);
        t[Black][s] = detail::leaper_targets(s, black);
    }
    return t;
}();

}  // namespace chess

namespace chess::detail {

// The squares a slider on `s` reaches along `dirs` with the pieces of `occ` blocking.
constexpr Bitboard slide(int s, Bitboard occ, const int (&dirs)[4][2]) {
    Bitboard b = 0;
    for (const auto& d : dirs) {
        for (int t = step(s, d[0], d[1]); t >= 0; t = step(t, d[0], d[1])) {
            b |= Bitboard{1} << t;
            if (occ & (Bitboard{1} << t)) break;
        }
    }
    return b;
}

// The squares strictly between two squares on a common line; empty when not aligned.
inline constexpr auto BETWEEN = [] {
    std::array<std::array<Bitboard, 64>, 64> t{};
    const int dirs[8][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}, {1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
    for (int a = 0; a < 64; ++a)
        for (const auto& d : dirs) {
            Bitboard path = 0;
            for (int s = step(a, d[0], d[1]); s >= 0; s = step(s, d[0], d[1])) {
                t[a][s] = path;
                path |= Bitboard{1} << s;
            }
        }
    return t;
}();

// The whole line through two aligned squares, edge to edge; empty when not aligned.
inline constexpr auto LINE = [] {
    std::array<std::array<Bitboard, 64>, 64> t{};
    const int dirs[4][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}};
    for (int a = 0; a < 64; ++a)
        for (const auto& d : dirs) {
            Bitboard line = Bitboard{1} << a;
            for (int s = step(a, d[0], d[1]); s >= 0; s = step(s, d[0], d[1]))
                line |= Bitboard{1} << s;
            for (int s = step(a, -d[0], -d[1]); s >= 0; s = step(s, -d[0], -d[1]))
                line |= Bitboard{1} << s;
            for (Bitboard b = line & ~(Bitboard{1} << a); b; b &= b - 1)
                t[a][std::countr_zero(b)] = line;
        }
    return t;
}();

// One square's entry of a magic lookup: relevant blockers, multiplier, shift and table slice.
struct Magic {
    Bitboard mask;
    Bitboard multiplier;
    const Bitboard* attacks;
    unsigned shift;

    std::size_t index(Bitboard occ) const {
        return static_cast<std::size_t>(((occ & mask) * multiplier) >> shift);
    }
};

// Filled before main() by attacks.cpp; nothing may ask for sliding attacks during static
// initialisation of another translation unit.
extern Magic ROOK_MAGICS[64];
extern Magic BISHOP_MAGICS[64];

}  // namespace chess::detail

namespace chess {

// The squares a slider on `s` reaches with the pieces of `occ` blocking, each blocker
// included: the walk along the rays, looked up. Not usable during static initialisation.
inline Bitboard rook_attacks(Square s, Bitboard occ) {
    const detail::Magic& m = detail::ROOK_MAGICS[s];
    return m.attacks[m.index(occ)];
}
inline Bitboard bishop_attacks(Square s, Bitboard occ) {
    const detail::Magic& m = detail::BISHOP_MAGICS[s];
    return m.attacks[m.index(occ)];
}
inline Bitboard queen_attacks(Square s, Bitboard occ) {
    return rook_attacks(s, occ) | bishop_attacks(s, occ);
}

// The squares attacked by a piece of type `t` (not a pawn) on `s` given the occupancy.
inline Bitboard piece_attacks(PieceType t, Square s, Bitboard occ) {
    switch (t) {
        case Knight:
            return KNIGHT_ATTACKS[s];
        case Bishop:
            return bishop_attacks(s, occ);
        case Rook:
            return rook_attacks(s, occ);
        case Queen:
            return queen_attacks(s, occ);
        case King:
            return KING_ATTACKS[s];
        default:
            return 0;
    }
}

}  // namespace chess
