// The logic half of every game frame: the result, the opponent's due move, the newest press,
// the move line's entry.
#pragma once

namespace brackwell {

// One game frame's turn flow: the result of BOARD (an ended game's press is left to the game
// buttons, controls.h); the opponent's move, when it is pending and due in exactly this frame;
// and in a running game the press on the board (press.h), which selects a piece of the side to
// move, plays the selected piece's move to the square the press was resolved to, or clears the
// selection; then the move line's entry, when Enter waits (move_line.h), played as the presses
// would play it or refused. An ended game's move line closes.
void turn_flow();

}  // namespace brackwell
