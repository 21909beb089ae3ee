// The menu screen and its two start actions.
#pragma once

#include <any>
#include <cstdint>

namespace brackwell {

// The opponent's pause, in game frames, drawn afresh for every pending move.
inline constexpr int MIN_PAUSE = 60;
inline constexpr int MAX_PAUSE = 300;

// The due frame of an opponent move scheduled now: frame plus a random pause.
std::int64_t next_move_due();

// Starts a game as White: nothing pending, White at the bottom.
void game_as_white(const std::any& args);
// Starts a game as Black: Black at the bottom, the opponent's first move pending.
void game_as_black(const std::any& args);

// One menu pass after the events: the king, the title, the version and the two start buttons
// (each ticked, then drawn), then the window is presented.
void menu_pass();

}  // namespace brackwell
