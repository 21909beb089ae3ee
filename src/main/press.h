// The press: the one home of the rules by which a left press acts, whether the pointer made it
// or the keys (Space or Enter where they point, see keys.h).
//
// - A press is mapped once, where it began (`press_point`, in picture pixels): the buttons and
//   the board take it there, whatever the pointer did between the press and the pass; the
//   board on the square shown there then (`press_flip`), even when B turns the board before
//   the pass.
// - A press fires the button it began on, once, even when its release came before the pass (a
//   tap); a press that began elsewhere (the board, the background) fires no button, wherever
//   it is dragged. A button only lights up under the pointer.
// - A pointer press that arrives while the button is still held (no release seen) is not a new
//   press. A release that never comes (the window lost its focus or was minimised with the
//   button held) is taken as given, and a press that SDL then drops is made good.
// - The board takes the press in the next game frame (`clicked`), unless a button's action has
//   ended the press first.
#pragma once

#include "components/button.h"
#include "components/mouse.h"

namespace brackwell {

// A left press of the pointer at `picture_point`.
void pointer_pressed(Point picture_point);

// The pointer's left button went up.
void pointer_released();

// The pointer's left button can no longer be known to be down: the window lost its focus or
// went away.
void pointer_lost();

// The window is back (focused, shown or restored). A release that came while it was away is
// lost to SDL too: it keeps the button down and drops the next press as no change, so that
// only the press's release arrives. When SDL holds the button down while it is up, the next
// release stands for a whole press (a tap) where it happens.
void pointer_came_back();

// A press of the keys at `picture_point`: a press as the pointer's, but with nothing held.
void key_pressed(Point picture_point);

// Ticks `button` as this pass's input stands: with the point where a press began, which fires
// the button it began on, or else with `hover`, where the lights are (the pointer, or the
// keys' focus: hover_point() of keys.h), which only lights a button up.
void tick_button(Button& button, Point hover);

// The press has done its work: the held flag, the unconsumed press and the press waiting for
// the buttons are all cleared, so the next action needs a new press.
void end_press();

// The pass is over: its buttons have seen the press, which fires nothing more.
void end_pass_press();

}  // namespace brackwell
