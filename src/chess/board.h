// The hot part of a position (placement, side to move, castling rights, en-passant square), how
// moves are made on it, and the legal move generator. Internal to the rules layer.
#pragma once

#include <array>
#include <concepts>
#include <cstdint>

#include "chess/attacks.h"
#include "chess/types.h"

namespace chess::detail {

// A piece packed in one byte: colour * 6 + type; NO_PIECE for an empty square.
inline constexpr std::uint8_t NO_PIECE = 12;
constexpr std::uint8_t piece_code(Colour c, PieceType t) { return std::uint8_t(c * 6 + t); }
constexpr PieceType type_of_code(std::uint8_t code) { return PieceType(code % 6); }
constexpr Colour colour_of_code(std::uint8_t code) { return Colour(code / 6); }

inline constexpr std::uint8_t NO_SQUARE = 64;

// Castling bits (as CastlingRights) kept after a move touches a square: moving a king or a
// rook from its start square, or capturing on a rook's start square, loses rights.
inline constexpr auto CASTLING_KEPT = [] {
    std::array<std::uint8_t, 64> t{};
    for (auto& v : t) v = 15;
    t[E1] = 15 & ~(1 | 2);
    t[H1] = 15 & ~1;
    t[A1] = 15 & ~2;
    t[E8] = 15 & ~(4 | 8);
    t[H8] = 15 & ~4;
    t[A8] = 15 & ~8;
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

    // Plays a legal move of the side to move. Returns the code of the captured piece (the pawn
    // for en passant) or NO_PIECE.
    std::uint8_t make_move(Square from, Square to, int promotion /* PieceType or -1 */) {
        const Colour us = side;
        const std::uint8_t moving = mailbox[from];
        const PieceType type = type_of_code(moving);
        std::uint8_t captured = mailbox[to];
        if (captured != NO_PIECE) remove(to);
        remove(from);
        const std::uint8_t old_ep = ep;
        ep = NO_SQUARE;
        if (type == Pawn) {
            if (to == old_ep) {  // en passant: the captured pawn stands behind `to`
                Square cap = Square(us == White ? to - 8 : to + 8);
                captured = mailbox[cap];
                remove(cap);
            } else if (to - from == 16 || from - to == 16) {
                ep = std::uint8_t((from + to) / 2);
            }
            put(promotion >= 0 ? piece_code(us, PieceType(promotion)) : moving, to);
        } else {
            put(moving, to);
            if (type == King && (to - from == 2 || from - to == 2)) {  // castling: the rook
                Square rook_from = Square(to > from ? to + 1 : to - 2);
                Square rook_to = Square(to > from ? to - 1 : to + 1);
                remove(rook_from);
                put(piece_code(us, Rook), rook_to);
            }
        }
        castling &= CASTLING_KEPT[from] & CASTLING_KEPT[to];
        side = ~us;
        return captured;
    }
};

// Where a move generator sends what it finds. `add` takes a piece's target set, in which every
// square is one move (four for a promoting pawn); `done` stops the generator early.
template <class S>
concept MoveSink = requires(S s, Square from, Bitboard targets) {
    s.add(from, targets, true);
    { s.done() } -> std::convertible_to<bool>;
};

// Whether an en-passant capture from `from` keeps the king of the side to move safe.
inline bool en_passant_safe(const Board& b, Square from) {
    const Colour us = b.side, them = ~us;
    const Square to = Square(b.ep);
    const Square cap = Square(us == White ? to - 8 : to + 8);
    const Bitboard occ = (b.occupied() ^ square_bb(from) ^ square_bb(cap)) | square_bb(to);
    const Square k = b.king_square(us);
    const Bitboard theirs = b.by_colour[them];
    return !((rook_attacks(k, occ) & theirs & (b.by_type[Rook] | b.by_type[Queen])) |
             (bishop_attacks(k, occ) & theirs & (b.by_type[Bishop] | b.by_type[Queen])) |
             (KNIGHT_ATTACKS[k] & theirs & b.by_type[Knight]) |
             (PAWN_ATTACKS[us][k] & theirs & b.by_type[Pawn] & ~square_bb(cap)));
}

// The squares the pawn on `from` may move to, before pin and check filtering (en passant out).
inline Bitboard pawn_targets(const Board& b, Square from) {
    const Colour us = b.side;
    const Bitboard empty = ~b.occupied();
    Bitboard t = PAWN_ATTACKS[us][from] & b.by_colour[~us];
    Bitboard one = us == White ? (square_bb(from) << 8) : (square_bb(from) >> 8);
    one &= empty;
    t |= one;
    if (one && rank_of(from) == (us == White ? 1 : 6))
        t |= (us == White ? one << 8 : one >> 8) & empty;
    return t;
}

// The castling destinations of the king of the side to move (not in check).
inline Bitboard castling_targets(const Board& b) {
    const Colour us = b.side;
    const Bitboard occ = b.occupied();
    const int base = us == White ? 0 : 56;
    const std::uint8_t king_side = us == White ? 1 : 4;  // the queen side is the next bit
    Bitboard t = 0;
    if ((b.castling & king_side) && !(occ & (Bitboard{0x60} << base)) &&
        !b.attacked(~us, Square(base + 5), occ) && !b.attacked(~us, Square(base + 6), occ))
        t |= square_bb(Square(base + 6));
    if ((b.castling & (king_side << 1)) && !(occ & (Bitboard{0x0E} << base)) &&
        !b.attacked(~us, Square(base + 3), occ) && !b.attacked(~us, Square(base + 2), occ))
        t |= square_bb(Square(base + 2));
    return t;
}

// Sends the legal moves of the side to move to `sink`, piece by piece in from-square order,
// each piece's targets as one set; only the pieces on `movers` are asked (one square when a
// single move is tested). Uses check and pin masks, so no move is tried and undone.
template <MoveSink Sink>
void generate_legal(const Board& b, Sink& sink, Bitboard movers = ~Bitboard{0}) {
    const Colour us = b.side, them = ~us;
    const Bitboard ours = b.by_colour[us], theirs = b.by_colour[them], occ = ours | theirs;
    const Square k = b.king_square(us);
    const Bitboard checkers = b.attackers(them, k, occ);

    // The squares that resolve a check: capture the checker or block its line.
    Bitboard check_mask = ~Bitboard{0};
    if (checkers)
        check_mask = (checkers & (checkers - 1)) ? 0 : BETWEEN[k][lsb(checkers)] | checkers;

    // Own pieces alone between the king and an enemy slider.
    Bitboard pinned = 0;
    Bitboard snipers =
        (rook_attacks(k, theirs) & theirs & (b.by_type[Rook] | b.by_type[Queen])) |
        (bishop_attacks(k, theirs) & theirs & (b.by_type[Bishop] | b.by_type[Queen]));
    while (snipers) {
        Bitboard between = BETWEEN[k][pop_lsb(snipers)] & occ;
        if (between && !(between & (between - 1)) && (between & ours)) pinned |= between;
    }

    const Bitboard occ_no_king = occ ^ square_bb(k);
    for (Bitboard left = ours & movers; left;) {
        const Square from = pop_lsb(left);
        const PieceType type = type_of_code(b.mailbox[from]);
        Bitboard targets;
        bool promotes = false;
        if (type == King) {
            targets = 0;
            for (Bitboard t = KING_ATTACKS[k] & ~ours; t;) {
                Square to = pop_lsb(t);
                if (!b.attacked(them, to, occ_no_king)) targets |= square_bb(to);
            }
            if (!checkers && (b.castling & (us == White ? 3 : 12))) targets |= castling_targets(b);
        } else {
            if (!check_mask) continue;
            if (type == Pawn) {
                targets = pawn_targets(b, from) & check_mask;
                if (b.ep != NO_SQUARE && (PAWN_ATTACKS[us][from] & square_bb(Square(b.ep))) &&
                    en_passant_safe(b, from))
                    targets |= square_bb(Square(b.ep));
                promotes = rank_of(from) == (us == White ? 6 : 1);
            } else {
                targets = piece_attacks(type, from, occ) & ~ours & check_mask;
            }
            if (pinned & square_bb(from)) targets &= LINE[k][from];
        }
        if (targets) {
            sink.add(from, targets, promotes);
            if (sink.done()) return;
        }
    }
}

// Whether the side to move has a legal move; the generator stops at the first one.
inline bool has_legal_move(const Board& b) {
    struct AnySink {
        bool found = false;
        void add(Square, Bitboard, bool) { found = true; }
        bool done() const { return found; }
    } sink;
    generate_legal(b, sink);
    return sink.found;
}

}  // namespace chess::detail
