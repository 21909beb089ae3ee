// The hot part of a position (placement, side to move, castling rights, en-passant square), the
// geometry of its special moves, and how moves are made on it; the legal moves of a Board come
// from movegen.h. Internal to the rules layer.
#pragma once

#include <array>
#include <cstdint>

#include "chess/attacks.h"
#include "chess/types.h"

namespace chess::detail {

// A piece packed in one byte: colour * 6 + type, which is also the index of its letter in
// PIECE_LETTERS; NO_PIECE for an empty square.
inline constexpr std::uint8_t NO_PIECE = 12;
constexpr std::uint8_t piece_code(Colour c, PieceType t) {
    return std::uint8_t(c * PIECE_TYPE_COUNT + t);
}
constexpr PieceType type_of_code(std::uint8_t code) { return PieceType(code % PIECE_TYPE_COUNT); }
constexpr Colour colour_of_code(std::uint8_t code) { return Colour(code / PIECE_TYPE_COUNT); }

inline constexpr std::uint8_t NO_SQUARE = 64;

// The promotion argument of Board::make_move: a PieceType, or NO_PROMOTION.
inline constexpr int NO_PROMOTION = -1;
inline int promotion_code(const Move& m) { return m.promotion ? int(*m.promotion) : NO_PROMOTION; }

// The pawn that an en-passant capture by `us` landing on `to` takes: the one it passes behind.
constexpr Square en_passant_victim(Colour us, Square to) {
    return Square(us == White ? to - 8 : to + 8);
}

// Whether a king's move from `from` to `to` is castling: two files along its rank.
constexpr bool is_castling_step(Square from, Square to) { return to - from == 2 || from - to == 2; }

// Whether the king's castling move from `from` to `to` goes towards the h-file rook.
constexpr bool castles_kingside(Square from, Square to) { return to > from; }

// The rook's move that goes with the king's castling move from `from` to `to`.
struct RookMove {
    Square from, to;
};
constexpr RookMove castling_rook(Square from, Square to) {
    return castles_kingside(from, to) ? RookMove{Square(to + 1), Square(to - 1)}
                                      : RookMove{Square(to - 2), Square(to + 1)};
}

// Each castling right with its FEN letter and the start squares of its king and rook, in the
// order of the flags (and of the letters in a FEN).
struct CastlingRight {
    CastlingRights flag;
    char letter;
    Square king, rook;
};
inline constexpr CastlingRight CASTLING_RIGHTS[4] = {
    {WHITE_KINGSIDE, 'K', E1, H1},
    {WHITE_QUEENSIDE, 'Q', E1, A1},
    {BLACK_KINGSIDE, 'k', E8, H8},
    {BLACK_QUEENSIDE, 'q', E8, A8},
};

// Castling rights kept after a move touches a square: moving a king or a rook from its start
// square, or capturing on a rook's start square, loses the rights that need it.
inline constexpr auto CASTLING_KEPT = [] {
    std::array<std::uint8_t, 64> t{};
    t.fill(ALL_CASTLING);
    for (const CastlingRight& r : CASTLING_RIGHTS) {
        t[r.king] &= ~r.flag;
        t[r.rook] &= ~r.flag;
    }
    return t;
}();

// The placement as bitboards and a mailbox, with the state that legal moves depend on.
struct Board {
    std::array<Bitboard, 6> by_type{};
    std::array<Bitboard, 2> by_colour{};
    std::array<std::uint8_t, 64> mailbox{};
    Colour side = White;
    std::uint8_t castling = 0;
    std::uint8_t ep = NO_SQUARE;  // the square a pawn skipped with its double step

    Bitboard occupied() const { return by_colour[White] | by_colour[Black]; }
    Bitboard pieces(Colour c, PieceType t) const { return by_colour[c] & by_type[t]; }
    Square king_square(Colour c) const { return lsb(pieces(c, King)); }

    void clear() {
        by_type.fill(0);
        by_colour.fill(0);
        mailbox.fill(NO_PIECE);
        side = White;
        castling = 0;
        ep = NO_SQUARE;
    }
    void put(std::uint8_t code, Square s) {
        mailbox[s] = code;
        by_type[type_of_code(code)] |= square_bb(s);
        by_colour[colour_of_code(code)] |= square_bb(s);
    }
    void remove(Square s) {
        std::uint8_t code = mailbox[s];
        mailbox[s] = NO_PIECE;
        by_type[type_of_code(code)] ^= square_bb(s);
        by_colour[colour_of_code(code)] ^= square_bb(s);
    }

    // The pieces of colour `by` whose pattern reaches `s` with the occupancy `occ`.
    Bitboard attackers(Colour by, Square s, Bitboard occ) const {
        Bitboard diag = by_type[Bishop] | by_type[Queen], ortho = by_type[Rook] | by_type[Queen];
        return by_colour[by] &
               ((PAWN_ATTACKS[~by][s] & by_type[Pawn]) | (KNIGHT_ATTACKS[s] & by_type[Knight]) |
                (KING_ATTACKS[s] & by_type[King]) | (bishop_attacks(s, occ) & diag) |
                (rook_attacks(s, occ) & ortho));
    }
    // Whether any piece of colour `by` attacks `s` with the occupancy `occ`.
    bool attacked(Colour by, Square s, Bitboard occ) const { return attackers(by, s, occ) != 0; }
    // The enemy pieces that give check to the side to move.
    Bitboard checkers() const { return attackers(~side, king_square(side), occupied()); }

    // Plays a legal move of the side to move; `promotion` is a PieceType or NO_PROMOTION.
    // Returns the code of the captured piece (the pawn for en passant) or NO_PIECE.
    std::uint8_t make_move(Square from, Square to, int promotion) {
        const Colour us = side;
        const std::uint8_t moving = mailbox[from];
        const PieceType type = type_of_code(moving);
        std::uint8_t captured = mailbox[to];
        if (captured != NO_PIECE) remove(to);
        remove(from);
        const std::uint8_t old_ep = ep;
        ep = NO_SQUARE;
        if (type == Pawn) {
            if (to == old_ep) {
                const Square cap = en_passant_victim(us, to);
                captured = mailbox[cap];
                remove(cap);
            } else if (to - from == 16 || from - to == 16) {
                ep = std::uint8_t((from + to) / 2);
            }
            put(promotion != NO_PROMOTION ? piece_code(us, PieceType(promotion)) : moving, to);
        } else {
            put(moving, to);
            if (type == King && is_castling_step(from, to)) {
                const RookMove rook = castling_rook(from, to);
                remove(rook.from);
                put(piece_code(us, Rook), rook.to);
            }
        }
        castling &= CASTLING_KEPT[from] & CASTLING_KEPT[to];
        side = ~us;
        return captured;
    }
};

}  // namespace chess::detail
