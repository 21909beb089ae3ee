#include "main/screens/redraw.h"

#include "components/game/ends.h"
#include "components/shared.h"
#include "i18n/tr.h"
#include "main/app_state.h"
#include "main/input/keys.h"
#include "main/input/press.h"
#include "main/platform/shell.h"
#include "main/screens/layout.h"
#include "speech/words.h"

namespace brackwell {

PictureInputs picture_inputs(ScreenMode screen) {
    const Shell& s = shell();
    return {.screen = screen,
            .flip = app.FLIP_BOARD,
            .hovered = screen == GAME_MODE ? square_at(hover_point(), BOARD_ORIGIN, app.FLIP_BOARD)
                                           : std::nullopt,
            .line = screen != GAME_MODE || !app.move_line.open ? ""
                    : !app.move_line.refusal.empty()           ? app.move_line.refusal
                                                     : speech::move_line_label(app.move_line.text),
            .board = &BOARD,
            .position = BOARD.repetition_key(),
            .plies = BOARD.move_history().size(),
            .markers = app.piece_moves,
            // Nobody is thinking once the game has ended, even if the player's ending move left
            // a reply pending.
            .thinking = app.gen_next_move_flag && !app.game_over,
            .result = app.game_over
                          ? i18n::fill(i18n::tr("game over: {result}"),
                                       {{"result", i18n::tr(get_game_result(BOARD).text.c_str())}})
                          : "",
            .save_failure = app.game_over ? app.save_failure : "",
            .button_colours = {s.TAKEBACK_BUTTON->buttoncolour, s.WHITE_BUTTON->buttoncolour,
                               s.BLACK_BUTTON->buttoncolour, s.MENU_BUTTON->buttoncolour}};
}

namespace {

// What the picture last drawn on the canvas was made of; none before the first.
std::optional<PictureInputs> drawn;

}  // namespace

bool must_draw(const PictureInputs& now) {
    if (!press_waiting() && drawn == now) return false;
    drawn = now;
    return true;
}

bool is_drawn(const PictureInputs& now) { return drawn == now; }

void forget_drawn_picture() { drawn.reset(); }

}  // namespace brackwell
