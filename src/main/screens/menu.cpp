#include "main/screens/menu.h"

#include <string>

#include "components/shared.h"
#include "main/app_state.h"
#include "main/input/keys.h"
#include "main/input/press.h"
#include "main/middle.h"
#include "main/platform/layout.h"
#include "main/platform/shell.h"
#include "main/platform/view.h"
#include "main/screens/redraw.h"

namespace brackwell {

namespace {

// Draws `image` centred at `at`, halves rounded down.
void blend_centred(const SDL_Surface& image, SDL_Surface& target, Point at) {
    gfx::blend(image, target, at.x - image.w / 2, at.y - image.h / 2);
}

}  // namespace

void game_as_white(const std::any&) { apply_and_tell(PlayPressed{chess::White}); }

void game_as_black(const std::any&) { apply_and_tell(PlayPressed{chess::Black}); }

// Both buttons are ticked before anything is drawn, so that the pass knows whether its picture
// differs from the last one; a button that fires ends the press (press.h) before the second is
// ticked, so one press starts one game.
void menu_pass() {
    Shell& s = shell();
    tick_button(*s.WHITE_BUTTON, hover_point());
    tick_button(*s.BLACK_BUTTON, hover_point());
    if (!must_draw(picture_inputs(MENU_MODE))) return refresh_window();
    SDL_Surface& canvas = *s.canvas;
    gfx::fill(canvas, BACKGROUND);
    blend_centred(*s.icon_64, canvas, MENU_ICON_AT);
    blend_centred(*s.title_image, canvas, MENU_TITLE_AT);
    blend_centred(*s.menu_version_text, canvas, MENU_VERSION_AT);
    s.WHITE_BUTTON->render();
    s.BLACK_BUTTON->render();
    present_changes(drawn_changes());
}

}  // namespace brackwell
