// Whether a pass draws: what its picture is made of, compared with the picture last drawn. A
// pass whose picture would be the same draws and presents nothing (the window still shows it),
// so an idle game costs next to nothing. The drawing itself is the menu's and the game
// screen's.
//
// The game screen draws from a PictureInputs value and from nothing else that can change (its
// fixed images and texts aside; the buttons keep their own colours, which are here too). So a
// new visible input cannot reach the picture without being added here, and once it is here the
// comparison that skips unchanged passes sees it.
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

struct PictureInputs {
    ScreenMode screen = MENU_MODE;  // the screen the pass draws: the mode read at its top
    bool flip = false;
    // The square under the lights (hover_point()) on the game screen: its hover light and its
    // name. The pointer's exact point shows nowhere else but in the buttons' colours below.
    std::optional<chess::Square> hovered;
    // The move line's label, shown where the square's name shows, in its place; empty while the
    // line is closed.
    std::string line;
    // BOARD, from which the pieces and the strips are drawn; it is compared by what it holds,
    // the two values below.
    const chess::Position* board = nullptr;
    std::uint64_t position = 0;                // placement, side to move, castling rights
    std::size_t plies = 0;                     // ... and how far its game has come
    std::vector<chess::Move> markers;          // the selection's moves: a marker on each target
    bool thinking = false;                     // the "thinking..." box
    std::string result;                        // the result box's text; empty while the game runs
    std::string save_failure;                  // the box under it
    std::array<gfx::Rgb, 4> button_colours{};  // each button's fill as it will be drawn

    friend bool operator==(const PictureInputs&, const PictureInputs&) = default;
};

// The inputs of the picture of `screen` that the state now would draw.
PictureInputs picture_inputs(ScreenMode screen);

// Whether this pass must draw the picture of `now`: it differs from the one last drawn, or a
// press waits for the buttons (whose actions may change the state in the middle of the
// drawing; the next pass then draws their effect). Records `now` as drawn when it answers yes.
bool must_draw(const PictureInputs& now);

// Whether `now` is the picture last drawn; records nothing.
bool is_drawn(const PictureInputs& now);

// Forgets the picture last drawn, so that the next pass draws afresh: for a new shell, whose
// canvas holds nothing yet (reset_loop_state, loop.h, does it).
void forget_drawn_picture();

}  // namespace brackwell
