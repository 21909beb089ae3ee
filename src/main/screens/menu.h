// The menu screen and its two start actions.
#pragma once

#include <any>

namespace brackwell {

// Starts a game as White: nothing pending, White at the bottom.
void game_as_white(const std::any& args);
// Starts a game as Black: Black at the bottom, the opponent's first move pending.
void game_as_black(const std::any& args);

// One menu pass after the events: the two start buttons ticked; then, when the picture differs
// from the one last drawn (redraw.h), the king, the title, the version and the two buttons
// drawn and the window presented; else the window is only shown again if it lost its picture.
void menu_pass();

}  // namespace brackwell
