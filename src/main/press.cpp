#include "main/press.h"

#include <SDL.h>

#include "main/app_state.h"
#include "main/view.h"

namespace brackwell {

void pointer_pressed(Point picture_point) {
    app.keys_lead = false;  // the lights follow the hand that pressed
    if (!app.clicking) {
        app.clicked = true;
        app.press_point = picture_point;
        app.press_flip = app.FLIP_BOARD;
    }
    app.clicking = true;
}

void pointer_lost() { app.clicking = false; }

void pointer_released() {
    if (app.press_dropped) {
        // SDL's idea of the pointer's place is as old as its idea of the button: the window
        // system's is taken instead.
        app.press_dropped = false;
        pointer_pressed(window_to_picture(pointer_in_window()));
    }
    app.clicking = false;
}

void pointer_came_back() {
    const bool held_for_sdl = SDL_GetMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK;
    const bool held = SDL_GetGlobalMouseState(nullptr, nullptr) & SDL_BUTTON_LMASK;
    app.press_dropped = held_for_sdl && !held;
}

void key_pressed(Point picture_point) {
    app.clicked = true;
    app.press_point = picture_point;
    app.press_flip = app.FLIP_BOARD;
}

void tick_button(Button& button, Point hover) {
    button.tick(app.press_point.value_or(hover), app.press_point.has_value());
}

void end_press() {
    app.clicking = false;
    app.clicked = false;
    app.press_point.reset();
}

void end_pass_press() { app.press_point.reset(); }

}  // namespace brackwell
