// Moves and games as text: UCI move text, standard algebraic notation (SAN) and PGN.
#pragma once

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

}  // namespace chess
