// The logic half of every game frame: the result, the opponent's due move, the newest press.
#pragma once

namespace brackwell {

// One game frame's turn flow: the result of BOARD, which in an ended game lets the press fire
// "back to menu" and nothing else (take_press_in_ended_game, press.h); the opponent's move,
// when it is pending and due in exactly this frame; and the press on the board (press.h), which
// selects a piece of the side to move, plays the selected piece's move to the square shown
// where the press began, or clears the selection; then the move line's entry, when Enter waits
// (move_line.h), played as the presses would play it or refused.
void turn_flow();

}  // namespace brackwell
