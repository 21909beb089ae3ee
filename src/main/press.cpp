#include "main/press.h"

#include "main/app_state.h"
#include "main/keys.h"
#include "main/seams.h"
#include "main/shell.h"
#include "main/view.h"

namespace brackwell {

namespace {

// The press begins at `picture_point`, on the board as it is shown now.
void begin_press(Point picture_point) {
    app.clicked = true;
    app.press_point = picture_point;
    app.press_flip = app.FLIP_BOARD;
}

// The press has done its work: the held flag, the unconsumed press and the press waiting for
// the buttons are all cleared, so the next action needs a new press.
void end_press() {
    app.clicking = false;
    app.clicked = false;
    app.press_point.reset();
}

// The pointer's left button went down at `picture_point`. A press while the button is still
// held (no release seen) is no new press.
void pointer_pressed(Point picture_point) {
    app.keys_lead = false;  // the lights follow the hand that pressed
    if (!app.clicking) begin_press(picture_point);
    app.clicking = true;
}

// The pointer's left button went up. After a press that SDL dropped (pointer_came_back), the
// release stands for the whole press, where the window system has the pointer now: SDL's idea
// of the pointer's place is as old as its idea of the button.
void pointer_released() {
    if (app.press_dropped) {
        app.press_dropped = false;
        pointer_pressed(window_to_picture(seams.window_pointer->position()));
    }
    app.clicking = false;
}

// The window is back (focused, shown or restored). A release that came while it was away is
// lost to SDL too: it keeps the button down and drops the next press as no change, so that
// only the press's release arrives. When the button is down now, that press is the click that
// brought the window back, and it acts now, where the window system has the pointer (a click
// on the window's frame lies outside the picture and acts on nothing). When the button is up,
// the next release stands for a whole press (a tap).
void pointer_came_back() {
    const WindowPointer& pointer = *seams.window_pointer;
    app.press_dropped = false;
    if (!pointer.held_for_sdl()) return;
    if (pointer.held()) {
        pointer_pressed(window_to_picture(pointer.position()));
    } else {
        app.press_dropped = true;
    }
}

}  // namespace

bool take_press_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.button != SDL_BUTTON_LEFT) return false;
            pointer_pressed(window_to_picture({event.button.x, event.button.y}));
            return true;
        case SDL_MOUSEBUTTONUP:
            if (event.button.button != SDL_BUTTON_LEFT) return false;
            pointer_released();
            return true;
        case SDL_KEYDOWN:
            switch (event.key.keysym.sym) {
                case SDLK_SPACE:
                case SDLK_RETURN:
                case SDLK_KP_ENTER:
                    // A press of the keys, where their focus is; a held key presses once, and
                    // nothing is held after it.
                    if (const auto at = key_press_point(); at && !event.key.repeat) {
                        begin_press(*at);
                    }
                    return true;
                default:
                    return false;
            }
        case SDL_WINDOWEVENT:
            // A button held while the window goes away is released where this window never
            // hears of it: the next press is a new one.
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_MINIMIZED:
                    app.clicking = false;
                    return true;
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_RESTORED:
                    pointer_came_back();
                    return true;
                default:
                    return false;
            }
        default:
            return false;
    }
}

void tick_button(Button& button, Point hover) {
    const bool pressed = app.press_point.has_value();
    if (button.tick(app.press_point.value_or(hover), pressed)) end_press();
}

void take_press_in_ended_game() {
    tick_button(*shell().MENU_BUTTON, hover_point());
    end_press();
}

std::optional<BoardPress> take_board_press() {
    if (!app.clicked) return std::nullopt;
    app.clicked = false;
    if (!app.press_point) return std::nullopt;
    return BoardPress{square_at(*app.press_point, BOARD_ORIGIN, app.press_flip)};
}

void end_pass_press() { app.press_point.reset(); }

}  // namespace brackwell
