#include "main/press.h"

#include "main/app_state.h"

namespace brackwell {

void pointer_pressed(Point picture_point) {
    app.keys_lead = false;  // the lights follow the hand that pressed
    if (!app.clicking) {
        app.clicked = true;
        app.press_point = picture_point;
    }
    app.clicking = true;
}

void pointer_released() { app.clicking = false; }

void key_pressed(Point picture_point) {
    app.clicked = true;
    app.press_point = picture_point;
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
