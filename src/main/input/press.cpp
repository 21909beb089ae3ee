#include "main/input/press.h"

#include "main/app_state.h"
#include "main/happenings.h"
#include "main/input/keys.h"
#include "main/platform/layout.h"
#include "main/platform/seams.h"
#include "main/platform/shell.h"
#include "main/platform/view.h"

namespace brackwell {

namespace {

PressState& press = app.press;

// The press begins: at `picture_point` (none: a press of the keys on the board's cursor) for the
// buttons, and on `square` for the board.
void begin_press(std::optional<Point> picture_point, std::optional<chess::Square> square) {
    press.clicked = true;
    press.press_point = picture_point;
    press.press_waiting = true;
    press.press_square = square;
}

// A pointer's press at `picture_point`, on the board as it is shown now.
void begin_pointer_press(Point picture_point) {
    begin_press(picture_point, square_at(picture_point, BOARD_ORIGIN, app.FLIP_BOARD));
}

// The press has done its work: the held flag, the unconsumed press and the press waiting for
// the buttons are all cleared, so the next action needs a new press.
void end_press() {
    press.clicking = false;
    press.clicked = false;
    press.press_waiting = false;
}

// The pointer's left button went down at `picture_point`. A press while the button is still
// held (no release seen) is no new press.
void pointer_pressed(Point picture_point) {
    app.keys_lead = false;  // the lights follow the hand that pressed
    if (!press.clicking) begin_pointer_press(picture_point);
    press.clicking = true;
}

// The pointer's left button went up. After a press that SDL dropped (pointer_came_back), the
// release stands for the whole press, where the window system has the pointer now: SDL's idea
// of the pointer's place is as old as its idea of the button.
void pointer_released() {
    if (press.press_dropped) {
        press.press_dropped = false;
        pointer_pressed(window_to_picture(seams.window_pointer->position()));
    }
    press.clicking = false;
}

// The window is back (focused, shown or restored). A release that came while it was away is
// lost to SDL too: it keeps the button down and drops the next press as no change, so that
// only the press's release arrives. When the button is down now, that press is the click that
// brought the window back, and it acts now, where the window system has the pointer (a click
// on the window's frame lies outside the picture and acts on nothing). When the button is up,
// the next release stands for a whole press (a tap).
void pointer_came_back() {
    const WindowPointer& pointer = *seams.window_pointer;
    press.press_dropped = false;
    if (!pointer.held_for_sdl()) return;
    if (pointer.held()) {
        pointer_pressed(window_to_picture(pointer.position()));
    } else {
        press.press_dropped = true;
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
                    if (event.key.repeat) return true;
                    if (const auto at = key_press()) {
                        begin_press(at->point, at->square);
                    } else {
                        happened(NothingFocused{app.SCREEN_MODE});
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
                    press.clicking = false;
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
    // A press of the keys on the board's cursor lies on no button: they show as unlit.
    constexpr Point ON_NO_BUTTON{-1, -1};
    if (!press.press_waiting) {
        button.tick(hover);
    } else if (button.tick(press.press_point.value_or(ON_NO_BUTTON), true)) {
        end_press();
    }
}

std::optional<Point> waiting_press_point() {
    if (!press.press_waiting) return std::nullopt;
    return press.press_point;
}

void end_unused_press() { end_press(); }

std::optional<BoardPress> take_board_press() {
    if (!press.clicked) return std::nullopt;
    press.clicked = false;
    if (!press.press_waiting) return std::nullopt;
    return BoardPress{press.press_square};
}

void end_pass_press() { press.press_waiting = false; }

bool press_waiting() { return press.press_waiting; }

bool press_held() { return press.clicking; }

bool board_press_waiting() { return press.clicked; }

}  // namespace brackwell
