// The choice of SDL's video driver: one of a real display, never one that shows nothing.
#pragma once

namespace brackwell {

// Starts SDL's video on a real display. Left to itself, SDL would fall back to a driver that
// shows nothing (offscreen) and the game would run without a window; such a driver serves only
// when SDL_VIDEODRIVER names it, as the tests do. SDL's events must run. Throws gfx::Error
// ("cannot open a window: <reason>") when no driver starts.
void start_video();

}  // namespace brackwell
