// Move sounds, a listener of what happened (happenings.h): every move played on BOARD is heard
// as exactly one of five short sounds.
#pragma once

#include "chess/position.h"
#include "main/happenings.h"
#include "main/platform/seams.h"

namespace brackwell {

// The sound that fits the move `played`, from what it did: check or mate first, then a capture
// (en passant included), then castling, then the plain move of White or of Black (the side that
// moved).
MoveSound choose_move_sound(const MovePlayed& played);

// Starts the sound that fits `move` in `board` (the Position before the move, where the move
// must be legal) once, through seams.sounds, and returns at once: the plain move of White
// (`white` true) or of Black. `board` is not changed.
void play_move_sound(const chess::Position& board, const chess::Move& move, bool white = true);

// The sounds' ear: a move played starts its sound (White's plain move "self", Black's
// "opponent", whoever plays which); nothing else that happens is heard.
void play_sound_for(const Happening& what);

}  // namespace brackwell
