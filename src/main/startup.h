// Start-up: sets up the shared state, loads every asset, opens the window and makes the
// layers and the four buttons.
#pragma once

#include <memory>
#include <string>

#include "main/shell.h"

namespace brackwell {

inline constexpr const char* FONT_FILE = "assets/font/semibold.otf";
inline constexpr const char* ICON_FILE = "assets/pieces/w_king.png";
inline constexpr const char* TITLE_FILE = "assets/title.png";
// The five sounds, in the order of MoveSound.
inline constexpr const char* SOUND_FILES[MOVE_SOUND_COUNT] = {
    "assets/sound/move-check.mp3", "assets/sound/move-opponent.mp3", "assets/sound/move-self.mp3",
    "assets/sound/capture.mp3", "assets/sound/castle.mp3"};

// Asks the session bus for Hello, bounded by a second, and where a listener there does not
// answer in time, turns the bus off for the whole process (DBUS_SESSION_BUS_ADDRESS set to an
// address libdbus refuses at once), saying so on standard error. SDL_Init connects to the session
// bus with no time limit, and nothing in SDL turns that off. It sets the environment, so it is
// called first in main, before any thread that could read the environment is started.
void keep_off_a_silent_session_bus();

// Runs start-up to the point where the frame loop can begin, and returns the shell, which is
// then shell() until it goes away (shutting the platform down). In this order:
// 1. the shared state: BOARD at the standard start, LAYERS empty;
// 2. SDL_image started, then a thread started that makes what needs no device, in this order: the
// twelve piece images
//    and the white king decoded, the five sound files read, the title decoded, a check that the
//    font file can be read (every asset file is known to be readable before the window opens,
//    though the font itself is opened after it), then the layers and the checkerboard drawn
//    once on its own; it stops at its first failure, and it has ended before start-up returns
//    or throws;
// 3. meanwhile, the platform: SDL, its sound and font libraries (Platform::start);
// 4. the thread joined: its failure, if any, ends start-up, even when the platform failed too;
//    the piece images put in place; the white king scaled for the window's icon and the menu;
// 5. the five sounds decoded for the sound device;
// 6. the title scaled;
// 7. the window, with its icon, fitted into what a window manager's frame leaves, and the way
//    the picture reaches it (its own surface, or else a renderer); the canvas; and the watch
//    on every way out of the program (ways_out.h);
// 8. the real seams, for those a test has left empty;
// 9. the font;
// 10. running set, and the window's title;
// 11. the layers the thread made, in LAYERS;
// 12. the application state and BOARD at their start values, and the picture last drawn
//     forgotten (reset_app_state);
// 13. the four buttons;
// 14. the texts that never change.
// Throws gfx::Error, whose message names the file and the reason, when an asset cannot be
// loaded, the window cannot be opened or nothing can draw on it.
std::unique_ptr<Shell> start_up();

}  // namespace brackwell
