// Where everything lies in the picture, which is always WINDOW_WIDTH x WINDOW_HEIGHT pixels
// (the window shows it scaled, see view.h): the places of the menu, of the game screen and of
// the four buttons. The board's own geometry, its origin and its squares, is in
// components/mouse.h.
#pragma once

#include <SDL.h>

#include "components/mouse.h"

namespace brackwell {

inline constexpr int WINDOW_WIDTH = 800;
inline constexpr int WINDOW_HEIGHT = 600;

// The centre of a rectangle, halves rounded down.
constexpr Point centre_of(const SDL_Rect& r) { return {r.x + r.w / 2, r.y + r.h / 2}; }

// The menu, down its middle: the king, the title and the version line, each centred on its
// point (halves rounded down), then the two start buttons.
inline constexpr int MENU_ICON_SIZE = 64;  // the king, scaled to a square of this side
inline constexpr int TITLE_SCALE = 4;      // each pixel of the title image a block of 4 x 4
inline constexpr Point MENU_ICON_AT{WINDOW_WIDTH / 2, 100};
inline constexpr Point MENU_TITLE_AT{WINDOW_WIDTH / 2, 200};
inline constexpr Point MENU_VERSION_AT{WINDOW_WIDTH / 2, 300};
inline constexpr SDL_Rect WHITE_BUTTON_RECT{WINDOW_WIDTH / 2 - 200, WINDOW_HEIGHT / 2 + 50, 400,
                                            50};
inline constexpr SDL_Rect BLACK_BUTTON_RECT{WINDOW_WIDTH / 2 - 200, WINDOW_HEIGHT / 2 + 150, 400,
                                            50};

// The game buttons, at the bottom right; "back to menu" ends flush with the picture's corner.
inline constexpr SDL_Rect TAKEBACK_BUTTON_RECT{WINDOW_WIDTH - 225, WINDOW_HEIGHT - 110, 200, 50};
inline constexpr SDL_Rect MENU_BUTTON_RECT{WINDOW_WIDTH - 300, WINDOW_HEIGHT - 50, 300, 50};

// The game screen: the black frame round the board (BOARD_ORIGIN), 20 pixels wide with rounded
// corners.
inline constexpr int BOARD_FRAME_WIDTH = 20;
inline constexpr int BOARD_FRAME_RADIUS = 10;
inline constexpr SDL_Rect BOARD_FRAME{
    BOARD_ORIGIN.x - BOARD_FRAME_WIDTH, BOARD_ORIGIN.y - BOARD_FRAME_WIDTH,
    BOARD_SIZE + 2 * BOARD_FRAME_WIDTH, BOARD_SIZE + 2 * BOARD_FRAME_WIDTH};
// The top-left corners of the strips of lost pieces above and below the board.
inline constexpr Point UPPER_STRIP_AT{BOARD_ORIGIN.x, 30};
inline constexpr Point LOWER_STRIP_AT{BOARD_ORIGIN.x, 520};
// The top-left corner of the name of the square under the pointer; the version label's
// top-right corner is the picture's.
inline constexpr Point SQUARE_NAME_AT{0, 0};
inline constexpr Point VERSION_LABEL_TOP_RIGHT{WINDOW_WIDTH, 0};

// Boxes: a text centred on its point over a black rectangle BOX_PADDING larger on every side,
// its corners rounded to BOX_RADIUS.
inline constexpr int BOX_PADDING = 10;
inline constexpr int BOX_RADIUS = 10;
// "thinking..." while an opponent move is pending, beside the board.
inline constexpr Point THINKING_BOX_AT{650, 200};
// The result of an ended game, above the board; under it, SAVE_FAILURE_GAP lower, the box of
// a failed save.
inline constexpr Point RESULT_BOX_AT{WINDOW_WIDTH / 2, 50};
inline constexpr int SAVE_FAILURE_GAP = 6;
// The widest line of the box of a failed save: the box keeps BOX_PADDING clear of the picture's
// sides.
inline constexpr int SAVE_FAILURE_MAX_WIDTH = WINDOW_WIDTH - 4 * BOX_PADDING;

}  // namespace brackwell
