// Moves and games as text: UCI move text, standard algebraic notation (SAN) and PGN.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "chess/position.h"

namespace chess {

// The legal move of `pos` that UCI text such as "e2e4" or "e7e8q" denotes; throws
// NotationError for malformed text or a move that is not legal.
Move parse_uci(const Position& pos, std::string_view text);

// The legal move of `pos` that SAN text such as "Nf3", "exd5", "R1a3", "e8=Q", "O-O" or "Qh4#"
// denotes; throws NotationError for illegal, ambiguous or malformed text.
Move parse_san(const Position& pos, std::string_view text);

// A legal move of `pos` in SAN, disambiguated only where needed, with "+" or "#".
std::string to_san(const Position& pos, const Move& m);

// The PGN result token of a game: "1-0" or "0-1" for a checkmate, "1/2-1/2" for every other
// end, "*" while the game goes on.
std::string_view result_token(const Position& pos);

// The game record of `pos` in PGN export format: the Seven Tag Roster with unknown values,
// a blank line, and the movetext in lines of at most 80 characters ending with the result.
// A game that began from another position (read from FEN) gets the SetUp and FEN tags as well.
// The text ends without a line end.
std::string to_pgn(const Position& pos);

// Implementation below this line: the parts of the SAN reader that the move line's reader
// (entry.h) shares.
namespace detail {

// What a SAN text asks for, before it is matched against the moves of a position.
struct SanPattern {
    PieceType piece = Pawn;
    int from_file = -1, from_rank = -1;
    bool capture = false;
    Square to{};
    std::optional<PieceType> promotion;
};

// The parts of SAN text `body` (its check mark taken off, castling excepted), as they stand in
// `text`; throws NotationError, naming `text`, for malformed text.
SanPattern read_san_pattern(std::string_view body, std::string_view text);

// Whether a move of a piece of the side to move fits a SAN pattern, legal or not: castling
// fits none, as it is written O-O or O-O-O.
bool fits(const Position& pos, const Move& m, const SanPattern& p);

}  // namespace detail

}  // namespace chess
