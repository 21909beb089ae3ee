/*
 * Routes a waiting press to the two game buttons and passes their actions on through
 * apply_and_tell; an ended game answers takeback without ticking its button.
 */
#include "main/screens/controls.h"

#include <SDL.h>

#include <exception>

#include "main/input/press.h"
#include "main/middle.h"
#include "main/platform/layout.h"
#include "main/platform/shell.h"

namespace brackwell {

namespace {

// "back to menu" ticked: the one place where its press reaches its action, go_menu.
void tick_menu_button(Point hover) { tick_button(*shell().MENU_BUTTON, hover); }

}  // namespace

void take_ended_game_press(Point hover) {
    // Read before the tick, because a button that fires ends the press and clears its point.
    const bool waited = press_waiting();
    const auto at = waiting_press_point();
    tick_menu_button(hover);
    const bool unused = press_waiting();
    end_unused_press();
    if (!waited || !unused || !at) return;
    const SDL_Point point{at->x, at->y};
    if (SDL_PointInRect(&point, &TAKEBACK_BUTTON_RECT)) apply_and_tell(TakebackPressed{});
}

void tick_game_buttons(Point hover) {
    tick_button(*shell().TAKEBACK_BUTTON, hover);
    // If takeback has just fired, its press is over and this tick sees only `hover`.
    tick_menu_button(hover);
}

void takeback(const std::any&) { apply_and_tell(TakebackPressed{}); }

void go_menu(const std::any&) {
    const Outcome out = apply_and_tell(BackToMenuPressed{});
    // Unlike takeback, which drops the outcome, this passes a failure to the caller.
    if (out.failure) std::rethrow_exception(out.failure);
}

}  // namespace brackwell
