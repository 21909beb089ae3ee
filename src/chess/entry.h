// A move as a player types it: standard algebraic notation as a game record writes it and as
// players type it, or the squares from and to; read against a position, it is the move played,
// or a refusal that says why.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "chess/position.h"

namespace chess {

// Why an entry plays no move.
enum class EntryRefusal : std::uint8_t {
    not_a_move,        // the text reads as no move: "hello", "Nz9", "e4=Q"
    no_piece_reaches,  // no piece of the type named reaches the target: "Nf5"
    cannot_reach,      // the squares name a piece that does not move so: "g1g3"
    no_own_piece,      // the squares name a from-square without a piece of the side to move
    nothing_to_take,   // a capture written where nothing stands to be taken: "Nxf3"
    ambiguous,         // more than one piece fits: the candidates
    other_piece,       // the piece named by its file or rank cannot, but the candidates can
    into_check,        // the king would stand in check on the target
    in_check,          // the king is in check and the move does not answer it
    pinned,            // the piece shields its king: moving it would leave the king in check
    cannot_castle,     // no castling right to that side, or a piece between king and rook
    castle_in_check,   // no castling out of check
    castle_through,    // the king would pass through an attacked square
};

// What an entry reads as: the move, or the refusal with what it is about.
struct Entry {
    std::optional<Move> move;  // set when the entry plays a move; the rest is then unset
    EntryRefusal refusal = EntryRefusal::not_a_move;
    PieceType piece = Pawn;        // the piece named, or found on the from-square
    std::optional<Square> from;    // the piece's square (cannot_reach, no_own_piece, pinned)
    std::optional<Square> to;      // the target named
    bool kingside = true;          // the castling side, for the castling refusals
    std::vector<Move> candidates;  // one move per piece that fits, by from-square
};

// What `text` plays in `pos`, for the side to move. Understood:
// - SAN with or without "x", "+", "#" and "=" ("Nf3", "exd5", "e8=N", "e8N", "Qh4#"), with
//   spaces anywhere and annotation marks ("!", "?") after it; piece letters in either case
//   where that leaves one reading: "nf3", "qh5"; a lower-case "b" is the b-file as SAN has
//   it, and the bishop only where no b-pawn makes the move: "bxc3" is the b-pawn's when it can
//   take on c3, else the bishop's, and "Bxc3" always the bishop's; a leading "P" is a pawn;
// - castling as "O-O", "0-0", "o-o", "OO" and the long forms;
// - the squares from and to: "g1f3", "g1-f3", "g1xf3", "e7e8q", "e7-e8=Q"; castling as the
//   king's two steps, "e1g1";
// - a promotion plays the piece typed; a pawn that reaches the last rank without one becomes a
//   queen, as a move made on the board does.
Entry read_entry(const Position& pos, std::string_view text);

}  // namespace chess
