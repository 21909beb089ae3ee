#include "main/input/keys.h"

#include <utility>

#include "chess/types.h"
#include "components/shared.h"
#include "main/app_state.h"
#include "main/happenings.h"
#include "main/middle.h"
#include "main/platform/layout.h"
#include "main/platform/seams.h"
#include "main/platform/view.h"

namespace brackwell {

namespace {

// The order that Tab follows on each screen; the board stands for the cursor.
constexpr KeyFocus GAME_ORDER[] = {KeyFocus::board, KeyFocus::takeback, KeyFocus::back_to_menu};
constexpr KeyFocus MENU_ORDER[] = {KeyFocus::play_white, KeyFocus::play_black};

// The square the cursor starts on: the player's king's pawn.
chess::Square first_cursor_square() { return app.PLAYER == chess::Black ? chess::E7 : chess::E2; }

// Where a focused element lies in the picture: its centre.
Point focus_point(KeyFocus focus) {
    switch (focus) {
        case KeyFocus::board:
            return square_centre(app.cursor.value_or(first_cursor_square()), app.FLIP_BOARD);
        case KeyFocus::takeback:
            return centre_of(TAKEBACK_BUTTON_RECT);
        case KeyFocus::back_to_menu:
            return centre_of(MENU_BUTTON_RECT);
        case KeyFocus::play_white:
            return centre_of(WHITE_BUTTON_RECT);
        case KeyFocus::play_black:
            return centre_of(BLACK_BUTTON_RECT);
    }
    return {};
}

// The cursor on `square` as the state now stands: BOARD and the selection.
CursorView cursor_view(chess::Square square) {
    return {BOARD, square, app.sel_square, app.piece_moves};
}

// The focus is where it is now, shown or moved there.
void tell_focus(std::vector<Happening>& heard) {
    if (!app.key_focus) return;
    std::optional<CursorView> cursor;
    if (app.cursor) cursor = cursor_view(*app.cursor);
    heard.emplace_back(FocusMoved{*app.key_focus, std::move(cursor)});
}

// The keys take the lights from the pointer, which stays where it is now.
void lead() {
    app.keys_lead = true;
    app.pointer_at_lead = seams.MOUSE->position();
}

// The first focus key after the pointer took the lights shows the focus where it was, and moves
// it nowhere; true when it did.
bool bring_focus_back(std::vector<Happening>& heard) {
    if (app.keys_lead || !app.key_focus) return false;
    lead();
    tell_focus(heard);  // heard where it is, as it is seen
    return true;
}

// The focus `step` places on in `order` (wrapping), from the one focused now; from none, the
// first place forward or the last backward.
template <std::size_t N>
KeyFocus step_focus(const KeyFocus (&order)[N], int step) {
    int at = -1;
    for (std::size_t i = 0; i < N; ++i) {
        if (app.key_focus == order[i]) at = static_cast<int>(i);
    }
    if (at < 0) return order[step > 0 ? 0 : N - 1];
    return order[(at + step + static_cast<int>(N)) % static_cast<int>(N)];
}

}  // namespace

void move_focus(int step, std::vector<Happening>& heard) {
    if (bring_focus_back(heard)) return;
    const bool menu = app.SCREEN_MODE == MENU_MODE;
    if (!menu && !app.key_focus) app.key_focus = KeyFocus::board;
    app.key_focus = menu ? step_focus(MENU_ORDER, step) : step_focus(GAME_ORDER, step);
    if (app.key_focus == KeyFocus::board && !app.cursor) app.cursor = first_cursor_square();
    lead();
    tell_focus(heard);
}

void move_cursor(int right, int down, std::vector<Happening>& heard) {
    if (bring_focus_back(heard)) return;
    const bool shown = app.key_focus == KeyFocus::board && app.cursor;
    app.key_focus = KeyFocus::board;
    if (!app.cursor) {
        app.cursor = first_cursor_square();
    } else if (shown) {
        // Along the screen's columns and rows, whichever way the board is turned: on a turned
        // board right is towards the a-file and down towards the eighth rank.
        const int files = app.FLIP_BOARD ? -right : right;
        const int ranks = app.FLIP_BOARD ? down : -down;
        const int file = (chess::file_of(*app.cursor) + files + 8) % 8;
        const int rank = (chess::rank_of(*app.cursor) + ranks + 8) % 8;
        app.cursor = chess::make_square(file, rank);
    }
    lead();
    heard.emplace_back(CursorMoved{cursor_view(*app.cursor)});
}

namespace {

// The key as the keyboard play takes it: with Num Lock off the keypad's 8, 2, 4 and 6 are its
// arrows, and act as the arrow keys; with Num Lock on they are digits, which do nothing.
SDL_Keycode play_key(const SDL_Keysym& key) {
    if ((key.mod & KMOD_NUM) != 0) return key.sym;
    switch (key.sym) {
        case SDLK_KP_8:
            return SDLK_UP;
        case SDLK_KP_2:
            return SDLK_DOWN;
        case SDLK_KP_4:
            return SDLK_LEFT;
        case SDLK_KP_6:
            return SDLK_RIGHT;
        default:
            return key.sym;
    }
}

}  // namespace

std::optional<Input> play_key_input(const SDL_KeyboardEvent& key) {
    const bool menu = app.SCREEN_MODE == MENU_MODE;
    const bool back = (key.keysym.mod & KMOD_SHIFT) != 0;
    switch (play_key(key.keysym)) {
        case SDLK_TAB:
            return FocusStep{back ? -1 : 1};
        case SDLK_UP:
            if (menu) return FocusStep{-1};
            return CursorStep{0, -1};
        case SDLK_DOWN:
            if (menu) return FocusStep{1};
            return CursorStep{0, 1};
        case SDLK_LEFT:
            if (menu) return std::nullopt;
            return CursorStep{-1, 0};
        case SDLK_RIGHT:
            if (menu) return std::nullopt;
            return CursorStep{1, 0};
        default:
            return std::nullopt;
    }
}

void handle_play_key(const SDL_KeyboardEvent& key) {
    if (const auto input = play_key_input(key)) apply_and_tell(*input);
}

void pointer_moved(Point window_point) {
    if (app.keys_lead && window_point != app.pointer_at_lead) app.keys_lead = false;
}

std::optional<KeyPress> key_press() {
    if (!app.keys_lead || !app.key_focus) return std::nullopt;
    if (app.key_focus == KeyFocus::board) {
        return KeyPress{std::nullopt, app.cursor.value_or(first_cursor_square())};
    }
    return KeyPress{focus_point(*app.key_focus), std::nullopt};
}

std::optional<chess::Square> hovered_square() {
    if (app.keys_lead && app.key_focus == KeyFocus::board) {
        return app.cursor.value_or(first_cursor_square());
    }
    if (app.keys_lead && app.key_focus) return std::nullopt;  // on a button
    return square_at(POINTER.position(), BOARD_ORIGIN, app.FLIP_BOARD);
}

Point hover_point() {
    if (app.keys_lead && app.key_focus) return focus_point(*app.key_focus);
    return POINTER.position();
}

void reset_keys() {
    app.key_focus.reset();
    app.cursor.reset();
    app.keys_lead = false;
}

}  // namespace brackwell
