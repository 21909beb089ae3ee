#include "main/menu.h"

#include <string>

#include "components/shared.h"
#include "main/app_state.h"
#include "main/shell.h"

namespace brackwell {

namespace {

// Draws `image` centred at (x, y), halves rounded down.
void blend_centred(const SDL_Surface& image, SDL_Surface& target, int x, int y) {
    gfx::blend(image, target, x - image.w / 2, y - image.h / 2);
}

}  // namespace

// The due frame of an opponent move scheduled now.
std::int64_t next_move_due() {
    return app.frame + uniform_int(*seams.random, MIN_PAUSE, MAX_PAUSE);
}

// Starts a game as White.
void game_as_white(const std::any&) {
    app.PLAYER = chess::White;
    app.gen_next_move_flag = false;
    app.gen_next_move_timer = 0;
    app.FLIP_BOARD = false;
    app.SCREEN_MODE = GAME_MODE;
    app.clicking = false;
    app.clicked = false;
    clear_selection();
}

// Starts a game as Black; the opponent opens after its pause.
void game_as_black(const std::any&) {
    app.PLAYER = chess::Black;
    app.FLIP_BOARD = true;
    app.SCREEN_MODE = GAME_MODE;
    app.gen_next_move_flag = true;
    app.gen_next_move_timer = next_move_due();
    app.clicking = false;
    app.clicked = false;
    clear_selection();
}

// One menu pass after the events.
void menu_pass() {
    Shell& s = shell();
    SDL_Surface& screen = *s.screen;
    gfx::fill(screen, BACKGROUND);
    blend_centred(*s.icon_64, screen, 400, 100);
    blend_centred(*s.title_image, screen, 400, 200);
    blend_centred(*s.menu_version_text, screen, 400, 300);
    s.WHITE_BUTTON->tick(seams.MOUSE->position(), app.clicking);
    s.WHITE_BUTTON->render();
    s.BLACK_BUTTON->tick(seams.MOUSE->position(), app.clicking);
    s.BLACK_BUTTON->render();
    present_window();
}

}  // namespace brackwell
