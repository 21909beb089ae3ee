// The logic half of every game frame: the result, the opponent's due move, the newest press;
// and the pause after which a scheduled opponent move falls due.
#pragma once

#include <cstdint>

namespace brackwell {

// The opponent's pause, in game frames, drawn afresh for every pending move.
inline constexpr int MIN_PAUSE = 60;
inline constexpr int MAX_PAUSE = 300;

// The due frame of an opponent move scheduled now: frame plus a random pause.
std::int64_t next_move_due();

// Runs the three steps of a game frame's turn flow, in order:
// 1. game_over from the result of BOARD; in an ended game "back to menu" is ticked and the
//    frame's press is swallowed;
// 2. the opponent's move, when it is pending, due in exactly this frame, and the game runs;
// 3. the press (clicked), when the game runs: select a piece of the side to move, or play the
//    selected piece's move to the square shown where the press began (press.h), or clear the
//    selection.
void turn_flow();

}  // namespace brackwell
