#include "main/screens/redraw.h"

#include <string>

#include "components/shared.h"
#include "i18n/tr.h"
#include "main/app_state.h"
#include "main/input/keys.h"
#include "main/input/press.h"
#include "main/platform/layout.h"
#include "main/platform/shell.h"
#include "speech/words.h"

namespace brackwell {

namespace {

// The move line as the game screen shows it: its text, or the refusal in its place; nothing
// while it is closed.
std::string move_line_label(ScreenMode screen) {
    const MoveLine& line = app.move_line;
    if (screen != GAME_MODE || !line.open) return {};
    return line.refusal.empty() ? speech::move_line_label(line.text) : line.refusal;
}

}  // namespace

PictureInputs picture_inputs(ScreenMode screen) {
    const Shell& s = shell();
    return {.screen = screen,
            .flip = app.FLIP_BOARD,
            .hovered = screen == GAME_MODE ? hovered_square() : std::nullopt,
            .line = move_line_label(screen),
            .board = &BOARD,
            .position = BOARD.repetition_key(),
            .plies = BOARD.move_history().size(),
            .markers = app.piece_moves,
            // Nobody is thinking once the game has ended, even if the player's ending move left
            // a reply pending.
            .thinking = app.gen_next_move_flag && !app.game_over,
            .result = app.game_over
                          ? i18n::fill(i18n::tr("game over: {result}"),
                                       {{"result", i18n::tr(board_result().text.c_str())}})
                          : "",
            .save_failure = app.game_over ? app.save_failure : "",
            .button_colours = {s.TAKEBACK_BUTTON->buttoncolour, s.WHITE_BUTTON->buttoncolour,
                               s.BLACK_BUTTON->buttoncolour, s.MENU_BUTTON->buttoncolour}};
}

bool must_draw(const PictureInputs& now) {
    if (!press_waiting() && app.drawn == now) return false;
    app.drawn = now;
    return true;
}

bool is_drawn(const PictureInputs& now) { return app.drawn == now; }

}  // namespace brackwell
