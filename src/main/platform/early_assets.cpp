#include "main/platform/early_assets.h"

#include <SDL.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "components/render.h"
#include "components/shared.h"
#include "main/platform/layout.h"

namespace brackwell {

namespace {

// Throws when the font file cannot even be read. The font is opened only after the window, but
// such a file stops the program before any window is shown, like every other asset.
void check_font_readable() {
    const std::string path = resource_path(FONT_FILE);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    int reason = errno;
    if (fd >= 0) {
        char byte;
        const bool readable = ::read(fd, &byte, 1) >= 0;
        reason = errno;
        ::close(fd);
        if (readable) return;
    }
    throw gfx::Error("cannot load font " + path + ": " + std::strerror(reason));
}

}  // namespace

EarlyAssets::~EarlyAssets() {
    if (thread_.joinable()) thread_.join();
}

void EarlyAssets::finish() {
    if (thread_.joinable()) thread_.join();
    if (failure_) std::rethrow_exception(failure_);
}

void EarlyAssets::load() {
    try {
        for (int t = 0; t < chess::PIECE_TYPE_COUNT; ++t) {
            for (chess::Colour c : {chess::White, chess::Black}) {
                const auto type = static_cast<chess::PieceType>(t);
                pieces[t][c] = gfx::load_image(resource_path(piece_image_path(type, c)));
            }
        }
        king = gfx::load_image(resource_path(ICON_FILE));
        for (int i = 0; i < MOVE_SOUND_COUNT; ++i) {
            sounds[i] = gfx::read_asset("sound", resource_path(SOUND_FILES[i]));
        }
        title = gfx::load_image(resource_path(TITLE_FILE));
        check_font_readable();
        for (gfx::Surface* layer : {&boardbg, &pieces_layer, &boardui, &legal_moves, &board_unit}) {
            *layer = gfx::make_layer(BOARD_SIZE, BOARD_SIZE);
        }
        screenui = gfx::make_layer(WINDOW_WIDTH, WINDOW_HEIGHT);
        // The checkerboard is the same in every frame and either orientation, and nothing else
        // draws on its layer: it is drawn once.
        render_board_bg(*boardbg);
    } catch (...) {
        failure_ = std::current_exception();
    }
    // SDL keeps a failure's words in storage of this thread, which it does not free when a
    // thread it did not start ends; the failure has its own copy of them.
    SDL_TLSCleanup();
}

}  // namespace brackwell
