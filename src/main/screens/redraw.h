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

// Whether `now` is the picture last drawn; records nothing.
bool is_drawn(const PictureInputs& now);

}  // namespace brackwell
