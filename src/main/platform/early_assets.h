// The assets that need no device, loaded on a thread of their own while the platform starts.
#pragma once

#include <array>
#include <exception>
#include <string>
#include <thread>

#include "components/media.h"
#include "gfx/gfx.h"
#include "main/platform/seams.h"

namespace brackwell {

inline constexpr const char* FONT_FILE = "assets/font/semibold.otf";
inline constexpr const char* ICON_FILE = "assets/pieces/w_king.png";
inline constexpr const char* TITLE_FILE = "assets/title.png";
// The five sounds, in the order of MoveSound.
inline constexpr const char* SOUND_FILES[MOVE_SOUND_COUNT] = {
    "assets/sound/move-check.mp3", "assets/sound/move-opponent.mp3", "assets/sound/move-self.mp3",
    "assets/sound/capture.mp3", "assets/sound/castle.mp3"};

// What start-up can make without a device, made on a thread of its own while SDL opens the
// display and the sound device: the twelve piece images and the white king decoded, the five
// sounds read whole (decoding them needs the device), the title decoded, the font checked; then
// the layers and the checkerboard drawn on its own. The thread stops at the first failure, in
// that order, and finish() throws it, as loading the files one after the other would have. The
// thread ends before this goes away. SDL_image must be started (Platform::start_images) first.
class EarlyAssets {
  public:
    EarlyAssets() : thread_([this] { load(); }) {}
    ~EarlyAssets();
    EarlyAssets(const EarlyAssets&) = delete;
    EarlyAssets& operator=(const EarlyAssets&) = delete;

    // Waits for the thread; throws the failure it met.
    void finish();

    PieceImages pieces;
    gfx::Surface king;
    gfx::Surface title;
    std::array<std::string, MOVE_SOUND_COUNT> sounds;
    gfx::Surface boardbg, pieces_layer, boardui, legal_moves, screenui, board_unit;

  private:
    void load();

    std::exception_ptr failure_;
    std::thread thread_;  // last: it starts once the members it fills are made
};

}  // namespace brackwell
