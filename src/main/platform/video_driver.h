// The choice of SDL's video driver: one of a real display, never one that shows nothing.
#pragma once

namespace brackwell {

// Starts SDL's video on a real display. Left to itself, SDL would fall back to a driver that
// shows nothing (offscreen) and the game would run without a window; such a driver serves only
// when SDL_VIDEODRIVER names it, as the tests do. SDL's events must run. Throws gfx::Error
// ("cannot open a window: <reason>") when no driver starts. A display that takes the connection
// and never answers would keep SDL waiting for ever (Xlib and libwayland set no time limit):
// when a driver's start has not returned within DISPLAY_ANSWER_TIME, the program ends with
// status 1 and "brackwell: the display "<name>" does not answer" on standard error.
void start_video();

}  // namespace brackwell
