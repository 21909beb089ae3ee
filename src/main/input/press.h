// The press: the road of a left press, from the window's event to the square or the button it
// acts on, whether the pointer made it or the keys (Space or Enter on the focus of keys.h).
// Every rule by which a press acts is here:
//
// - A press is resolved once, where it began: the buttons take it at its point in the picture,
//   the board on the square shown there then (press_square), whatever the pointer did between
//   the press and the pass, even when B turns the board before the pass. A press of the keys is
//   made where their focus is: a button's point, or the cursor's square itself.
// - A press fires the button it began on, once, even when its release came before the pass (a
//   tap); a press that began elsewhere (the board, the background) fires no button, wherever
//   it is dragged. A button only lights up under the pointer.
// - A button that fires ends the press: the next action needs a new press, so one press starts
//   one game, and a held button fires once.
// - In an ended game only "back to menu" takes a press; any other press ends unused (the game
//   buttons' road, controls.h).
// - A pointer press that arrives while the button is still held (no release seen) is not a new
//   press. A release that never comes (the window lost its focus or was minimised with the
//   button held) is taken as given, and a press that SDL then drops is made good.
// - The board takes the press in the next game frame (take_board_press), unless a button has
//   ended the press first.
//
// Where in a pass each of these happens, the frame loop says (loop.h).
#pragma once

#include <SDL.h>

#include <optional>

#include "chess/types.h"
#include "components/button.h"
#include "components/mouse.h"

namespace brackwell {

// Takes `event` when it belongs to the press (the left button down or up, a key that presses,
// the window going away or coming back); false for any other.
bool take_press_event(const SDL_Event& event);

// Ticks `button` as this pass's input stands: with the point where a press began, which fires
// the button it began on and ends the press, or else with `hover`, where the lights are (the
// pointer, or the keys' focus: hover_point() of keys.h), which only lights a button up.
void tick_button(Button& button, Point hover);

// The point of the press that waits for the buttons of this pass; none when no press waits, or
// when it is a press of the keys on the board's cursor.
std::optional<Point> waiting_press_point();

// The waiting press ends here, unused: the button up, nothing waiting.
void end_unused_press();

// A press for the board: where it fell, on a square or off the board.
struct BoardPress {
    std::optional<chess::Square> square;  // none: off the board
};

// The press the board has not taken yet, taken now: the square it was resolved to where it
// began. None when there is no such press.
std::optional<BoardPress> take_board_press();

// The pass is over: its buttons have seen the press, which fires nothing more.
void end_pass_press();

// A press waits for the buttons of this pass: the pass draws, whatever else stands still.
bool press_waiting();

// The left button is held, as far as the press knows: no release seen, the window not away.
bool press_held();

// A press waits for the board: the next game frame takes it (take_board_press).
bool board_press_waiting();

}  // namespace brackwell
