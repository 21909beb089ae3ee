// The legal move generator of the lean board: legal moves from check and pin masks, sent piece
// by piece to a sink, so that listing, counting and testing one move share one walk. Internal
// to the rules layer.
#pragma once

#include <concepts>

#include "chess/attacks.h"
#include "chess/board.h"
#include "chess/types.h"

namespace chess::detail {

// The promotions of one pawn move, in the order that move lists give them.
inline constexpr PieceType PROMOTION_ORDER[4] = {Queen, Rook, Bishop, Knight};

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
    const Square cap = en_passant_victim(us, to);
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

// What castling towards one side needs, on White's first rank: the squares between king and
// rook empty, and the square the king passes and the one it lands on not attacked.
struct CastlingPath {
    Bitboard between;
    Square passes, lands;
};
inline constexpr CastlingPath KINGSIDE_PATH{
    .between = square_bb(F1) | square_bb(G1), .passes = F1, .lands = G1};
inline constexpr CastlingPath QUEENSIDE_PATH{
    .between = square_bb(B1) | square_bb(C1) | square_bb(D1), .passes = D1, .lands = C1};

// The castling destinations of the king of the side to move (not in check).
inline Bitboard castling_targets(const Board& b) {
    const Colour us = b.side;
    const Bitboard occ = b.occupied();
    const int base = us == White ? 0 : A8;  // Black's paths are White's on the eighth rank
    const auto open = [&](const CastlingPath& path) {
        return !(occ & (path.between << base)) &&
               !b.attacked(~us, Square(path.passes + base), occ) &&
               !b.attacked(~us, Square(path.lands + base), occ);
    };
    const CastlingRights ours = castling_rights_of(us);
    Bitboard t = 0;
    if ((b.castling & ours & (WHITE_KINGSIDE | BLACK_KINGSIDE)) && open(KINGSIDE_PATH))
        t |= square_bb(Square(KINGSIDE_PATH.lands + base));
    if ((b.castling & ours & (WHITE_QUEENSIDE | BLACK_QUEENSIDE)) && open(QUEENSIDE_PATH))
        t |= square_bb(Square(QUEENSIDE_PATH.lands + base));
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
            if (!checkers && (b.castling & castling_rights_of(us))) targets |= castling_targets(b);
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
