#include "main/input/move_line.h"

#include "main/app_state.h"
#include "main/middle.h"

namespace brackwell {

namespace {

// A key while the line is open: its own keys act, F11 and Ctrl are left to their handlers, and
// every other key is taken, as its text (if any) comes as text.
bool take_key_in_line(const SDL_KeyboardEvent& key) {
    switch (key.keysym.sym) {
        case SDLK_BACKSPACE:
            apply_and_tell(EraseInMoveLine{});
            return true;
        case SDLK_ESCAPE:
            if (!key.repeat) apply_and_tell(CloseMoveLine{});
            return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            if (!key.repeat) app.move_line.entered = true;
            return true;
        case SDLK_F11:
        case SDLK_LCTRL:
        case SDLK_RCTRL:
            return false;
        default:
            return true;
    }
}

bool take_event(const SDL_Event& event) {
    if (event.type == SDL_TEXTINPUT) {
        apply_and_tell(TypeInMoveLine{event.text.text});
        return true;  // text input is on only for the line
    }
    if (event.type != SDL_KEYDOWN) return false;
    if (app.move_line.open) return take_key_in_line(event.key);
    const bool plain = (event.key.keysym.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) == 0;
    if (event.key.keysym.sym != SDLK_m || !plain) return false;
    if (!event.key.repeat) apply_and_tell(OpenMoveLine{});
    return true;
}

}  // namespace

bool take_move_line_event(const SDL_Event& event) {
    const bool taken = take_event(event);
    // At once, so that the keys typed right after M in the same take come as text.
    if (taken) follow_move_line();
    return taken;
}

bool take_move_entered() {
    const bool entered = app.move_line.entered;
    app.move_line.entered = false;
    return entered;
}

void follow_move_line() {
    if (app.move_line.open == (SDL_IsTextInputActive() == SDL_TRUE)) return;
    if (app.move_line.open) {
        SDL_StartTextInput();
    } else {
        SDL_StopTextInput();
    }
}

}  // namespace brackwell
