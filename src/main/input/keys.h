// Play from the keyboard, shown by the picture's own lights: the keys move a focus over the
// buttons and a cursor over the board, and the hover light, the square's name and a button's
// lit fill show where it is, exactly as they show where the pointer is.
//
// Menu: Down and Tab focus the next start button, Up and Shift+Tab the previous one (from none:
// "play game as white", and "play game as black"). Game: the first arrow key of a game shows
// the cursor on the player's king's-pawn square (e2, or e7 as Black); each later one moves it a
// square in its direction as seen on the screen, wrapping at the edges. Tab goes from the board
// to "takeback", "back to menu", and back to the board; Shift+Tab the other way. Space, Enter
// and keypad Enter press the focused button or the cursor's square, as a left press there
// (press.h). The keypad's arrows (Num Lock off) are arrow keys; its digits (Num Lock on) do
// nothing.
// Moving the pointer gives the lights back to it; the next arrow key or Tab brings the keys'
// focus back where it was, without moving it.
#pragma once

#include <SDL.h>

#include <optional>
#include <vector>

#include "chess/types.h"
#include "components/mouse.h"
#include "main/happenings.h"
#include "main/middle.h"

namespace brackwell {

// The input of a key press that moves the focus or the cursor (FocusStep, CursorStep,
// middle.h); none for other keys. Key repeat moves them too.
std::optional<Input> play_key_input(const SDL_KeyboardEvent& key);

// Applies the input of a key press that moves the focus or the cursor (play_key_input), and
// tells what happened; other keys are left alone.
void handle_play_key(const SDL_KeyboardEvent& key);

// The middle's part (apply, middle.h): Tab, Shift+Tab, and on the menu Up and Down step the
// focus by `step` along the screen's order; an arrow key in a game shows the cursor where it
// was, or moves it a square as seen on the screen when it shows already. The first such key
// after the pointer took the lights only shows the focus where it was. What is shown or moved
// is added to `heard`.
void move_focus(int step, std::vector<Happening>& heard);
void move_cursor(int right, int down, std::vector<Happening>& heard);

// Where Space or Enter presses (press.h): a focused button's centre in the picture, or the
// board's cursor square itself (with no point: it lies on no button).
struct KeyPress {
    std::optional<Point> point;
    std::optional<chess::Square> square;
};

// The press of Space or Enter while the keys lead; none while the pointer has the lights or
// nothing is focused.
std::optional<KeyPress> key_press();

// The square under the lights: the cursor's while the keys lead on the board, else the one
// under the pointer (none off the board).
std::optional<chess::Square> hovered_square();

// The pointer moved to `window_point`: when it truly moved, the lights follow it again.
void pointer_moved(Point window_point);

// Where the lights are, in picture pixels: the centre of the focused element while the keys
// lead, else the pointer.
Point hover_point();

// Every new screen begins with nothing focused and no cursor; the lights follow the pointer.
void reset_keys();

}  // namespace brackwell
