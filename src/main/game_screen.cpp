#include "main/game_screen.h"

#include "components/game/ends.h"
#include "components/render.h"
#include "components/shared.h"
#include "main/app_state.h"
#include "main/shell.h"
#include "main/turn_flow.h"

namespace brackwell {

namespace {

constexpr gfx::Rgba BLACK{0, 0, 0, 255};

// Steps 1 to 3: the checkerboard and the pieces, composed into BOARD_UNIT.
void compose_board(Shell& s, bool flip) {
    render_board_bg(*s.boardbg, flip);
    gfx::clear(*s.BOARD_UNIT);
    gfx::blend(*s.boardbg, *s.BOARD_UNIT, 0, 0);
    gfx::clear(*s.pieces);
    render_board(*s.pieces, BOARD, flip);
    gfx::blend(*s.pieces, *s.BOARD_UNIT, 0, 0);
}

// Steps 4 and 5: the background and the board's frame.
void draw_background(Shell& s) {
    gfx::fill(*s.screen, BACKGROUND);
    gfx::fill_rounded_rect(*s.screen, BOARD_FRAME, 10, BLACK);
}

// Step 6: the light on the square under the pointer.
void compose_hover_light(Shell& s, bool flip) {
    gfx::clear(*s.boardui);
    render_mouse_highlight(*s.boardui, *seams.MOUSE, flip, BOARD_ORIGIN);
    gfx::blend(*s.boardui, *s.BOARD_UNIT, 0, 0);
}

// Step 8: a marker on the target of every move of the selection.
void compose_markers(Shell& s, bool flip) {
    gfx::clear(*s.legal_moves);
    render_legal_moves(*s.legal_moves, app.piece_moves, flip);
    gfx::blend(*s.legal_moves, *s.BOARD_UNIT, 0, 0);
}

// Steps 9 to 11: the strips, the version label and the name of the square under the pointer.
void compose_screen_layer(Shell& s, const gfx::Surface& upper, const gfx::Surface& lower,
                          bool flip) {
    gfx::clear(*s.screenui);
    gfx::blend(*upper, *s.screenui, 100, 30);
    gfx::blend(*lower, *s.screenui, 100, 520);
    gfx::blend(*s.version_label, *s.screenui, WINDOW_WIDTH - s.version_label->w, 0);
    if (const auto square = get_mouse_square(*seams.MOUSE, BOARD_ORIGIN, flip)) {
        render_text(*s.screenui, *s.font, chess::square_name(*square), {0, 0});
    }
}

// Step 17: the result box, its text rendered again only when the result changes.
void draw_result_box(Shell& s) {
    const std::string text = "game over: " + get_game_result(BOARD).text;
    if (text != s.result_text || !s.result_surface) {
        s.result_surface = gfx::render_text(*s.font, text, WHITE_TEXT);
        s.result_text = text;
    }
    draw_box(*s.screen, *s.result_surface, 400, 50);
}

}  // namespace

// A box: the text centred at (x, y) over a black rounded rectangle grown by 10 on each side.
void draw_box(SDL_Surface& target, const SDL_Surface& text, int x, int y) {
    const int left = x - text.w / 2;
    const int top = y - text.h / 2;
    gfx::fill_rounded_rect(target, {left - 10, top - 10, text.w + 20, text.h + 20}, 10, BLACK);
    gfx::blend(text, target, left, top);
}

// The game screen, in its fixed order of steps.
void game_screen() {
    Shell& s = shell();
    const bool flip = app.FLIP_BOARD;
    compose_board(s, flip);
    draw_background(s);
    compose_hover_light(s, flip);
    const auto [upper, lower] = get_captured_surfaces(BOARD, flip);
    compose_markers(s, flip);
    compose_screen_layer(s, upper, lower, flip);
    gfx::blend(*s.BOARD_UNIT, *s.screen, BOARD_ORIGIN.x, BOARD_ORIGIN.y);
    gfx::blend(*s.screenui, *s.screen, 0, 0);
    s.TAKEBACK_BUTTON->render();
    s.TAKEBACK_BUTTON->tick(seams.MOUSE->position(), app.clicking);
    s.MENU_BUTTON->render();
    s.MENU_BUTTON->tick(seams.MOUSE->position(), app.clicking);
    // Nobody is thinking once the game has ended, even if the player's ending move left a
    // reply pending.
    if (app.gen_next_move_flag && !app.game_over) draw_box(*s.screen, *s.thinking_text, 650, 200);
    if (app.game_over) draw_result_box(s);
}

}  // namespace brackwell
