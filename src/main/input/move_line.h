// The move line's front end: a move typed from the keyboard, for players who know the move and
// for those who cannot see the board.
//
// M opens the line in a running game, for the side to move (in an ended game and on the menu
// it does not open, and says why). While it is open, text arrives as text (SDL_TEXTINPUT, so
// every keyboard layout and an input method can type it) and goes to the line: B, P and the
// other letters are the move's letters there, not their keys. Backspace deletes the last
// character and, on an empty line, closes it; Escape closes it, and the game runs on; Enter
// has the next game frame read the entry (turn_flow.h), which plays it exactly as two presses
// would, or leaves the line open with its text and the refusal shown in its place. F11 and Ctrl
// keep their meaning; every other key does nothing there. Each of these is an input of the
// middle (middle.h), which keeps the line's state (app.move_line). Text input is on only while
// the line is open: an input method never takes the game's keys.
#pragma once

#include <SDL.h>

#include <cstddef>

namespace brackwell {

// The most characters the line takes: more than any move needs, and what fits its place.
inline constexpr std::size_t MOVE_LINE_MAX = 12;

// Takes `event` when it belongs to the line: M opening it, and while it is open its text and
// every key but F11 and Ctrl; false for any other (Escape with the line closed among them).
bool take_move_line_event(const SDL_Event& event);

// Enter waited for this game frame: taken now (the turn flow then applies MoveEntered).
bool take_move_entered();

// Text input on exactly while the line is open: after each input of the line, and once a pass,
// for a line that its game closed.
void follow_move_line();

}  // namespace brackwell
