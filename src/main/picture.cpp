/*
 * Decides whether a pass needs drawing: the state its picture depends on is gathered into one
 * value and compared with the one kept from the last pass that had to draw.
 */
#include "main/picture.h"

#include "components/shared.h"
#include "main/app_state.h"
#include "main/keys.h"
#include "main/shell.h"
#include "main/view.h"

namespace brackwell {

PictureInputs picture_inputs(ScreenMode screen) {
    const Shell& s = shell();
    return {.screen = screen,
            .flip = app.FLIP_BOARD,
            .pointer = hover_point(),
            .position = BOARD.repetition_key(),
            .plies = BOARD.move_history().size(),
            .selected = app.sel_square,
            .targets = app.piece_moves.size(),
            .thinking = app.gen_next_move_flag,
            .game_over = app.game_over,
            .save_failure = app.save_failure,
            .button_colours = {s.TAKEBACK_BUTTON->buttoncolour, s.WHITE_BUTTON->buttoncolour,
                               s.BLACK_BUTTON->buttoncolour, s.MENU_BUTTON->buttoncolour}};
}

namespace {

// What the picture last drawn on the canvas was made of; none before the first.
std::optional<PictureInputs> drawn;

}  // namespace

bool must_draw(ScreenMode screen) {
    PictureInputs now = picture_inputs(screen);
    // An empty record equals no inputs, so the first pass, like the one after
    // forget_drawn_picture, draws.
    if (!app.press_point && drawn == now) return false;
    // Holds the state from before the drawing, so what a button's action changes during it differs
    // on the next pass.
    drawn = std::move(now);
    return true;
}

void forget_drawn_picture() { drawn.reset(); }

}  // namespace brackwell
