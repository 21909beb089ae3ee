// Whether a pass draws: what its picture is made of, compared with the picture last drawn. A
// pass whose picture would be the same draws and presents nothing (the window still shows it),
// so an idle game costs next to nothing. The drawing itself is the menu's and the game
// screen's.
// What a picture is made of is one value, PictureInputs (app_state.h); the picture last drawn is
// the state's `drawn`.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "chess/position.h"
#include "chess/types.h"
#include "components/button.h"
#include "components/mouse.h"
#include "gfx/gfx.h"
#include "main/app_state.h"

namespace brackwell {

// The inputs of the picture of `screen` that the state now would draw.
PictureInputs picture_inputs(ScreenMode screen);

// Whether this pass must draw the picture of `now`: it differs from the one last drawn, or a
// press waits for the buttons (whose actions may change the state in the middle of the
// drawing; the next pass then draws their effect). Records `now` as drawn when it answers yes.
bool must_draw(const PictureInputs& now);

// The rectangles of the picture (in picture pixels, possibly overlapping) outside which the
// picture of `now` is the same as that of `before`: the squares whose hover light or markers
// changed, the top-left corner's label (the square's name or the move line) where it changed,
// the "thinking..." box, each button whose colours changed; the whole picture for another
// screen or side, a changed position or result, and when there is no `before`. None when the
// two are equal.
std::vector<SDL_Rect> changed_rects(const std::optional<PictureInputs>& before,
                                    const PictureInputs& now);

// Where a button is drawn: its rounded rectangle and its label, centred on it, which a long
// translation may widen past it.
SDL_Rect button_area(const Button& button);

// The changed rectangles (changed_rects) between the picture that must_draw last answered yes
// for and the one drawn before it: where the canvas now differs from the picture presented
// before (the state's `drawn_changes`).
const std::vector<SDL_Rect>& drawn_changes();

// Whether `now` is the picture last drawn; records nothing.
bool is_drawn(const PictureInputs& now);

}  // namespace brackwell
