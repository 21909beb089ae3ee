// The pictures that the shell's tests compare the game's with, each made one way for all of
// them: the picture of the state composed the plain way (every layer cleared and composed
// whole, from the state itself), the picture whose pixels name their own coordinates, and the
// places of the boxes over the game screen.
#pragma once

#include <SDL.h>

#include <array>
#include <optional>

#include "chess/types.h"
#include "components/button.h"
#include "components/mouse.h"
#include "gfx/gfx.h"
#include "main/app_state.h"
#include "main/platform/shell.h"

namespace brackwell::test {

// The four buttons, in the order of PictureInputs::button_colours.
enum ButtonIndex { TAKEBACK, WHITE, BLACK_BUTTON, MENU, BUTTON_COUNT };
inline constexpr const char* BUTTON_NAMES[BUTTON_COUNT] = {"takeback", "play game as white",
                                                           "play game as black", "back to menu"};
extern const SDL_Rect BUTTON_RECTS[BUTTON_COUNT];

// The shell's buttons, in that order.
std::array<Button*, BUTTON_COUNT> buttons();

// Whether button `i` is on the screen `mode`.
bool on_screen(int i, ScreenMode mode);

// Whether `p` lies in `r`.
bool inside(Point p, const SDL_Rect& r);

// The square that a picture pixel shows, by the board's layout; none off the board.
std::optional<chess::Square> square_shown(Point p, bool flip);

// The rectangle of the box drawn round `text` centred at `centre`, as the game screen draws a
// box: BOX_PADDING more on every side.
SDL_Rect box_rect(const SDL_Surface& text, Point centre);

// Where the text of a failed save is centred: in its own box, SAVE_FAILURE_GAP under the
// result box of `result` (the result's rendered text).
Point save_failure_centre(const SDL_Surface& result, const SDL_Surface& failure);

// A picture of the window's size in which every pixel holds its own coordinates as its colour
// (red and green the low bytes of x and y, blue their high bits); never blue 255.
const SDL_Surface& coordinate_picture();

// The picture pixel that a colour of coordinate_picture() names.
Point coordinates_in(gfx::Rgba colour);

// The picture of the state composed the plain way: every layer cleared and composed whole,
// from the state itself (BOARD, the application state and the point where the lights are), not
// from the picture's inputs. It draws with the shell's fonts and images: it must go before the
// shell.
class ReferencePicture {
  public:
    explicit ReferencePicture(const Shell& s);

    // The picture of the screen `mode`; each button of it lit when `lights` holds a point on
    // it, and the hover light and the square's name where `lights` is on the board.
    const SDL_Surface& draw(ScreenMode mode, std::optional<Point> lights);

  private:
    void draw_button(int i, std::optional<Point> lights);

    gfx::Surface canvas_, unit_, board_layer_, screen_layer_, checkerboard_;
    std::array<std::optional<Button>, BUTTON_COUNT> buttons_;
};

}  // namespace brackwell::test
