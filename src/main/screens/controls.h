// The two game buttons' actions: "takeback" and "back to menu".
#pragma once

#include <any>

#include "components/mouse.h"

namespace brackwell {

// "takeback": takes back the opponent's last reply and the player's move before it, when the
// player is to move after their first move pair; otherwise prints why not. Writes "takeback
// clicked" first. (TakebackPressed, middle.h.)
void takeback(const std::any& args);

// "back to menu": leaves the game for the menu, archiving an ended game (save_PGN) first, then
// sets the menu mode, resets BOARD, cancels a pending opponent move and drops the selection.
// When the save fails, nothing else changes (the ended game stays on the screen, in its mode
// and orientation): save_failure gets the short line the screen shows, and the failure passes
// on to the button's report. Every press clears save_failure before it tries. Like every
// button's action, it leaves ending the press to the press's road (press.h).
// (BackToMenuPressed, middle.h.)
void go_menu(const std::any& args);

// The one road of a press to the game buttons, whose actions are the two above. In an ended
// game, before its frame is drawn: "back to menu" may take the press (and a fired one leaves
// the frame to draw nothing of the reset board); any other press ends here unused, one on
// "takeback" answered. `hover` is where the lights are (hover_point(), keys.h).
void take_ended_game_press(Point hover);

// After the game screen is drawn (or in a frame that draws nothing): "takeback", then "back to
// menu", each takes the waiting press that began on it (press.h) or lights up under `hover`.
void tick_game_buttons(Point hover);

}  // namespace brackwell
