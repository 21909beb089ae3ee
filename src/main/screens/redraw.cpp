/*
 * Decides whether a pass draws and which parts of the window it then has to present.
 * picture_inputs gathers what the picture depends on into one value, and must_draw compares that
 * value with app.drawn. On a yes it stores the changed rectangles and the new value in the state,
 * and the screen passes drawn_changes on once it has drawn. A change to something drawn that
 * PictureInputs does not hold would therefore start no drawing by itself.
 */
#include "main/screens/redraw.h"

#include <SDL_ttf.h>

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
    // The hovered square stays empty outside the game screen, so moving the pointer over the
    // menu's board area changes nothing here. Button colours are read as they stand, so buttons
    // ticked before this call already show their new colours.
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

namespace {

// `r` moved from board pixels into the picture.
SDL_Rect on_board(SDL_Rect r) { return {r.x + BOARD_ORIGIN.x, r.y + BOARD_ORIGIN.y, r.w, r.h}; }

// The buttons in the order of PictureInputs::button_colours.
std::array<const Button*, 4> buttons() {
    const Shell& s = shell();
    return {&*s.TAKEBACK_BUTTON, &*s.WHITE_BUTTON, &*s.BLACK_BUTTON, &*s.MENU_BUTTON};
}

// What the top-left corner of the game screen shows: the move line while it is open, else the
// hovered square's name; nothing without either.
std::string corner_label(const PictureInputs& picture) {
    if (!picture.line.empty()) return picture.line;
    return picture.hovered ? chess::square_name(*picture.hovered) : std::string();
}

// The top-left corner's label `text`.
void add_corner_label(std::vector<SDL_Rect>& rects, const std::string& text) {
    if (text.empty()) return;
    int w = 0, h = 0;
    // The text is only measured, not rendered; the label's top-left corner lies at SQUARE_NAME_AT.
    TTF_SizeUTF8(shell().font.get(), text.c_str(), &w, &h);
    rects.push_back({SQUARE_NAME_AT.x, SQUARE_NAME_AT.y, w, h});
}

// The light on the square.
void add_hovered(std::vector<SDL_Rect>& rects, std::optional<chess::Square> square, bool flip) {
    if (square) rects.push_back(on_board(square_rect(*square, flip)));
}

// Moves that share a target, such as a pawn's four promotions, add the same rectangle several
// times.
void add_markers(std::vector<SDL_Rect>& rects, const std::vector<chess::Move>& moves, bool flip) {
    for (const chess::Move& m : moves) rects.push_back(on_board(square_rect(m.to_square, flip)));
}

}  // namespace

SDL_Rect button_area(const Button& b) {
    int w = 0, h = 0;
    TTF_SizeUTF8(b.buttonfont, i18n::tr(b.text.c_str()), &w, &h);
    // A label wider than its button sticks out on both sides: at x 50 and width 100, a label 120
    // wide starts at 50 + 50 - 60 = 40, so the union runs from 40 to 160.
    const SDL_Rect label{b.x + b.width / 2 - w / 2, b.y + b.height / 2 - h / 2, w, h};
    SDL_Rect area;
    SDL_UnionRect(&b.buttonrect, &label, &area);
    return area;
}

std::vector<SDL_Rect> changed_rects(const std::optional<PictureInputs>& before,
                                    const PictureInputs& now) {
    // The test for an empty `before` must stand first, since the others dereference it. Past this
    // point both pictures have the same flip, so now.flip also places the old squares.
    if (!before || before->screen != now.screen || before->flip != now.flip ||
        before->position != now.position || before->plies != now.plies ||
        before->result != now.result || before->save_failure != now.save_failure) {
        return {{0, 0, WINDOW_WIDTH, WINDOW_HEIGHT}};
    }
    std::vector<SDL_Rect> rects;
    // The old square must lose its light and the new one gain it, so both are added.
    if (before->hovered != now.hovered) {
        add_hovered(rects, before->hovered, now.flip);
        add_hovered(rects, now.hovered, now.flip);
    }
    // The labels are compared, not the squares: while the move line is open, a new hovered square
    // leaves the corner as it was.
    if (corner_label(*before) != corner_label(now)) {
        add_corner_label(rects, corner_label(*before));
        add_corner_label(rects, corner_label(now));
    }
    if (before->markers != now.markers) {
        add_markers(rects, before->markers, now.flip);
        add_markers(rects, now.markers, now.flip);
    }
    if (before->thinking != now.thinking) {
        const SDL_Surface& text = *shell().thinking_text;
        rects.push_back({THINKING_BOX_AT.x - text.w / 2 - BOX_PADDING,
                         THINKING_BOX_AT.y - text.h / 2 - BOX_PADDING, text.w + 2 * BOX_PADDING,
                         text.h + 2 * BOX_PADDING});
    }
    for (std::size_t i = 0; i < now.button_colours.size(); ++i) {
        if (before->button_colours[i] != now.button_colours[i]) {
            rects.push_back(button_area(*buttons()[i]));
        }
    }
    return rects;
}

const std::vector<SDL_Rect>& drawn_changes() { return app.drawn_changes; }

bool must_draw(const PictureInputs& now) {
    // A waiting press forces a yes even for an equal picture; the list of changes is then empty.
    if (!press_waiting() && app.drawn == now) return false;
    // This must come before `drawn` is overwritten, or the picture would be compared with itself
    // and no change found.
    app.drawn_changes = changed_rects(app.drawn, now);
    app.drawn = now;
    return true;
}

bool is_drawn(const PictureInputs& now) { return app.drawn == now; }

}  // namespace brackwell
