// How the board lies on the screen: pointer positions to squares, squares to rectangles.
#pragma once

#include <SDL.h>

#include <optional>

#include "chess/types.h"

namespace brackwell {

struct Point {
    int x = 0;
    int y = 0;
    friend constexpr bool operator==(Point, Point) = default;
};

// a / b rounded toward minus infinity, so that points just left of or above an area (the board,
// the picture in its window) land on -1 rather than 0.
constexpr int floor_div(int a, int b) {
    const int q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The pointer. The game reads the real one; tests put theirs where they like. Each kind of mouse
// says in which pixels its position is: the platform's in window pixels, the shell's pointer
// (main/platform/view.h) in picture pixels.
class Mouse {
  public:
    virtual ~Mouse() = default;
    // The pointer's current position, in the pixels of this kind of mouse.
    virtual Point position() const = 0;
};

// The platform's pointer, in window pixels.
class SdlMouse final : public Mouse {
  public:
    Point position() const override;
};

inline constexpr int SQUARE_SIZE = 50;
inline constexpr int BOARD_SIZE = 8 * SQUARE_SIZE;
// Where the board's top-left corner lies in the picture.
inline constexpr Point BOARD_ORIGIN{100, 100};

// The square at `p` for a board whose top-left corner is at `board_pos`; none off the board.
std::optional<chess::Square> square_at(Point p, Point board_pos, bool flip = false);

// The square under the pointer for a board whose top-left corner is at `board_pos`; none when
// the pointer is off the board. `flip` true puts Black at the bottom.
std::optional<chess::Square> get_mouse_square(const Mouse& mouse, Point board_pos,
                                              bool flip = false);

// The centre of a square in the picture, for the board at BOARD_ORIGIN.
Point square_centre(chess::Square square, bool flip = false);

// The rectangle of a square inside a BOARD_SIZE x BOARD_SIZE board layer. `square` must be
// one of the 64 (A1 to H8): file_of and rank_of do not check.
SDL_Rect square_rect(chess::Square square, bool flip = false);

}  // namespace brackwell
