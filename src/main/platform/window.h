// The game's window: opened at its start size on the display, fitted into what a window
// manager's frame leaves, with its icon and the canvas every picture is drawn on.
#pragma once

#include "main/platform/shell.h"

namespace brackwell {

// Opens `s.window` with the icon `s.icon_32`, centred at its start size (start_size) in the
// display's usable area, resizable, with the way the picture reaches it (choose_presenting),
// and makes `s.canvas`, on which every picture is drawn at 800 x 600 before it is shown
// scaled; then watches every way out of the program (ways_out.h). SDL's video must run.
// Throws gfx::Error when the window cannot be opened or nothing can draw on it.
void open_window(Shell& s);

}  // namespace brackwell
