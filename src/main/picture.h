// What a pass's picture is made of. A pass whose picture would be the same as the one last
// drawn draws and presents nothing: the window still shows it, and an idle game costs next to
// nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "chess/types.h"
#include "components/mouse.h"
#include "gfx/gfx.h"
#include "main/app_state.h"

namespace brackwell {

struct PictureInputs {
    ScreenMode screen = MENU_MODE;  // the screen the pass draws: the mode read at its top
    bool flip = false;
    Point pointer;               // hover_point(): the hover light, the square's name
    std::uint64_t position = 0;  // BOARD: placement, side to move, castling rights
    std::size_t plies = 0;       // ... and how far its game has come
    std::optional<chess::Square> selected;
    std::size_t targets = 0;  // markers of the selection
    bool thinking = false;
    bool game_over = false;
    std::string save_failure;
    std::array<gfx::Rgb, 4> button_colours{};  // each button's fill as it will be drawn

    friend bool operator==(const PictureInputs&, const PictureInputs&) = default;
};

// The inputs of the picture of `screen` that the state now would draw.
PictureInputs picture_inputs(ScreenMode screen);

// Whether this pass must draw: the picture would differ from the one last drawn, or a press
// waits for the buttons (whose actions may change the state in the middle of the drawing).
// Records the inputs as drawn when it answers yes.
bool must_draw(ScreenMode screen);

// Forgets the picture last drawn, so that the next pass draws afresh: for a new shell, whose
// canvas holds nothing yet.
void forget_drawn_picture();

}  // namespace brackwell
