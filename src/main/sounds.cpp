#include "main/sounds.h"

#include "main/middle.h"

namespace brackwell {

namespace {

// The sound of a move that did what `played` says, the plain one White's (`white`) or Black's.
MoveSound sound_of(const MovePlayed& played, bool white) {
    if (played.mated || played.checked) return MoveSound::check;
    if (played.captured) return MoveSound::capture;
    if (played.castled) return MoveSound::castle;
    return white ? MoveSound::self : MoveSound::opponent;
}

}  // namespace

MoveSound choose_move_sound(const MovePlayed& played) {
    return sound_of(played, played.before.side_to_move() == chess::White);
}

void play_move_sound(const chess::Position& board, const chess::Move& move, bool white) {
    seams.sounds->play(sound_of(move_played(board, move, false, std::nullopt), white));
}

void play_sound_for(const Happening& what) {
    if (const auto* played = std::get_if<MovePlayed>(&what)) {
        seams.sounds->play(choose_move_sound(*played));
    }
}

}  // namespace brackwell
