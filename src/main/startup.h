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

// Runs start-up to the point where the frame loop can begin, and returns the shell, which is
// then shell() until it goes away (shutting the platform down). Seams left empty get the real
// ones. Throws gfx::Error, whose message names the file and the reason, when an asset cannot
// be loaded or the window cannot be opened; every asset file, the font's included, is known to
// be readable before the window opens.
std::unique_ptr<Shell> start_up();

}  // namespace brackwell
