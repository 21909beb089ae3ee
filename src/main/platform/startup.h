// Start-up: sets up the shared state, loads every asset, opens the window and makes the
// layers and the four buttons.
#pragma once

#include <memory>
#include <string>

#include "main/platform/shell.h"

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
// then shell() until it goes away (shutting the platform down). It sets the shared state and
// the application state to their start values, starts the platform (SDL, its sound and font
// libraries: Platform::start) while a thread of its own loads the assets that need no device
// (EarlyAssets), opens the window fitted into what a window manager's frame leaves, with the
// watch on every way out of the program (ways_out.h), puts the real seams in place of those a
// test has left empty, and makes the layers, the four buttons and the texts that never change.
// Every asset file is known to be readable before the window opens, and the thread has ended
// before start-up returns or throws.
// Throws gfx::Error, whose message names the file and the reason, when an asset cannot be
// loaded, the window cannot be opened or nothing can draw on it.
std::unique_ptr<Shell> start_up();

}  // namespace brackwell
