// The frame loop: one pass takes the waiting events, then makes a menu pass or a game frame.
#pragma once

#include <functional>
#include <optional>

namespace brackwell {

// Takes every waiting event, in order of arrival: a quit request, Escape, the window destroyed
// from outside or a hang-up (ways_out.h) clears running and drops the rest of the take; B (any
// modifiers, not repeated) inverts FLIP_BOARD and prints "True"/"False"; F11 switches full
// screen; R and P go to the speech (announce.h); the keyboard's play keys go to keys.h; left
// presses and releases, pointer motion and the window going away or coming back go to press.h and
// keys.h; a window event has the picture shown anew. Everything else is ignored.
void handle_events();

// One game frame after the events: turn flow, game screen, frame + 1, present, pace.
void game_pass();

// One pass of the loop: the events, then a menu pass or a game frame by SCREEN_MODE as it is
// after the events. Menu passes are paced like game frames but are not counted in frame.
void run_pass();

// Runs passes while running is true.
void run_loop();

// The whole program: start-up, the loop, the end. A start-up failure is reported as one line
// on standard error and gives exit status 1. At the end a finished game still on the game
// screen is archived (archive_before_exit); a failed save there gives exit status 1 too.
// `prepare`, when given, runs between start-up and the loop: a test sets up its game there.
// `speech` turns speech on or off, or (none) follows the desktop's screen reader (announce.h).
int run_program(const std::function<void()>& prepare = {}, std::optional<bool> speech = false);

}  // namespace brackwell
