// The drawing half of every game frame: the board composed from its layers, the strips, the
// labels, the two game buttons (drawn, then ticked), and the "thinking..." and result boxes.
#pragma once

#include <SDL.h>

namespace brackwell {

inline constexpr SDL_Rect BOARD_FRAME{80, 80, 440, 440};

// Draws the game screen onto the window in its fixed order of steps. Its only change to the
// state is through the two buttons' actions, which fire in their ticks.
void game_screen();

// Ticks the two game buttons as game_screen does, for a frame that draws nothing.
void tick_game_buttons();

// Draws a box: `text` centred at (x, y) on a black rounded rectangle 10 pixels larger on
// every side.
void draw_box(SDL_Surface& target, const SDL_Surface& text, int x, int y);

}  // namespace brackwell
