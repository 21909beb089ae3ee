/*
 * Picks one sound for a played move and starts it through seams.sounds. Happenings other than
 * MovePlayed are passed over. The board handed along is the one before the move, so its side to
 * move is the mover.
 */
#include "main/screens/sounds.h"

namespace brackwell {

// The tests after the move are asked of a copy.
MoveSound choose_move_sound(const chess::Position& board, const chess::Move& move, bool white) {
    chess::Position after = board;
    after.push(move);
    // Check comes first: a capture that gives check sounds as check.
    if (after.is_checkmate() || after.is_check()) return MoveSound::check;
    if (board.is_capture(move)) return MoveSound::capture;
    if (board.is_castling(move)) return MoveSound::castle;
    return white ? MoveSound::self : MoveSound::opponent;
}

void play_move_sound(const chess::Position& board, const chess::Move& move, bool white) {
    seams.sounds->play(choose_move_sound(board, move, white));
}

void play_sound_for(const Happening& what) {
    if (const auto* played = std::get_if<MovePlayed>(&what)) {
        const chess::Position& before = played->before;
        play_move_sound(before, played->move, before.side_to_move() == chess::White);
    }
}

}  // namespace brackwell
