// What the game asks of the desktop that SDL does not tell.
#pragma once

#include <SDL.h>

namespace brackwell {

// Whether the desktop can make `window` full screen. On X11 only a window manager does: with
// none, SDL would take the window for as large as the screen while it stays as it was, showing
// a corner of the picture. Elsewhere it is taken as granted.
bool can_go_fullscreen(SDL_Window* window);

}  // namespace brackwell
