// The move line: a move typed from the keyboard, for players who know the move and for those
// who cannot see the board.
//
// M opens it in a running game, for the side to move (in an ended game and on the menu it does
// not open, and says why). While it is open, text arrives as text (SDL_TEXTINPUT, so every
// keyboard layout and an input method can type it) and goes to the line: B, P and the other
// letters are the move's letters there, not their keys. Backspace deletes the last character
// and, on an empty line, closes it; Escape closes it, and the game runs on; Enter plays the
// move in the next game frame, exactly as two presses would (turn_flow.h), or leaves the line
// open with its text and the refusal shown in its place. F11 and Ctrl keep their meaning; every
// other key does nothing there. Text input is on only while the line is open: an input method
// never takes the game's keys.
#pragma once

#include <SDL.h>

#include <cstddef>

namespace brackwell {

// The most characters the line takes: more than any move needs, and what fits its place.
inline constexpr std::size_t MOVE_LINE_MAX = 12;

// Takes `event` when it belongs to the line: M opening it, and while it is open its text and
// every key but F11 and Ctrl; false for any other (Escape with the line closed among them).
bool take_move_line_event(const SDL_Event& event);

// Closes the line once it has no running game to move in (the menu, an ended game), quietly.
void keep_move_line_to_its_game();

// Closes the line, its text dropped, text input off; `said`: "move line closed" is heard.
void close_move_line(bool said);

}  // namespace brackwell
