// The drawing half of every game frame: the board composed from its layers, the strips, the
// labels, the two game buttons (drawn, then ticked), and the "thinking..." and result boxes.
#pragma once

#include <SDL.h>

#include <string>

#include "components/mouse.h"
#include "main/happenings.h"
#include "main/screens/redraw.h"

namespace brackwell {

// Draws the game screen of `picture` onto the canvas, from nothing else that can change, at the
// places of layout.h: the board with its pieces, the light on the square under the pointer and
// a marker on the target of every move of the selection, round it the background and the
// board's black frame, the strips of lost pieces, the version label, the name of the hovered
// square, the two game buttons, the "thinking..." box while an opponent move is pending in a
// running game, and in an ended game the result box, with the box of a failed save under it if
// there is one. It changes nothing: the buttons are ticked after it (tick_game_buttons).
void game_screen(const PictureInputs& picture);

// The text of a failed save for its box under the result: "game not saved: <reason>", broken
// into lines as wrapped_to_box does where a long reason needs them, then "in <folder>", the
// folder shortened in its middle (its first and last characters kept, "…" between them) where
// that line would be wider than SAVE_FAILURE_MAX_WIDTH in the game's font.
std::string save_failure_line(const std::string& folder, const std::string& reason);

// `text` with each of its lines broken at its spaces into lines no wider than
// SAVE_FAILURE_MAX_WIDTH in the game's font, as many words on each as fit; a word wider than
// that alone is cut between its characters.
std::string wrapped_to_box(const std::string& text);

// The text of a failed save as the screen shows it and the voice says it: save_failure_line
// when the failure named the folder it tried, else "game not saved: <message>".
std::string save_failure_text(const GameNotSaved& not_saved);

// Draws a box: `text` centred at `centre` on a black rectangle BOX_PADDING larger on every
// side, its corners rounded to BOX_RADIUS (see layout.h).
void draw_box(SDL_Surface& target, const SDL_Surface& text, Point centre);

}  // namespace brackwell
