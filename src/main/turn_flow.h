// The logic half of every game frame: the result, the opponent's due move, the newest press.
#pragma once

namespace brackwell {

// Runs the three steps of a game frame's turn flow, in order:
// 1. game_over from the result of BOARD; in an ended game the press may fire "back to menu"
//    and nothing else (take_press_in_ended_game, press.h);
// 2. the opponent's move, when it is pending, due in exactly this frame, and the game runs;
// 3. the press (clicked), when the game runs: select a piece of the side to move, or play the
//    selected piece's move to the square shown where the press began (press.h), or clear the
//    selection.
void turn_flow();

}  // namespace brackwell
