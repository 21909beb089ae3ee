// The menu screen and its two start actions.
#pragma once

#include <any>

namespace brackwell {

// Starts a game as White: nothing pending, White at the bottom.
void game_as_white(const std::any& args);
// Starts a game as Black: Black at the bottom, the opponent's first move pending.
void game_as_black(const std::any& args);

// One menu pass after the events: the king, the title, the version and the two start buttons
// (each ticked, then drawn), then the window is presented.
void menu_pass();

}  // namespace brackwell
