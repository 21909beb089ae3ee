// The two game buttons' actions: "takeback" and "back to menu".
#pragma once

#include <any>

namespace brackwell {

// Takes back the opponent's last reply and the player's move before it, when the player is to
// move after their first move pair; otherwise prints why not. Writes "takeback clicked" first.
void takeback(const std::any& args);

// Leaves the game for the menu: archives an ended game (save_PGN), resets BOARD, cancels a
// pending opponent move and drops the selection. A failed archive leaves BOARD as it was.
void go_menu(const std::any& args);

}  // namespace brackwell
