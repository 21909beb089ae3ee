#include "main/startup.h"

#include <SDL_mixer.h>

#include <array>
#include <random>
#include <string>
#include <utility>

#include "components/media.h"
#include "components/shared.h"
#include "i18n/tr.h"
#include "main/app_state.h"
#include "main/archive/archive.h"
#include "main/middle.h"
#include "main/platform/early_assets.h"
#include "main/platform/layout.h"
#include "main/platform/sdl_frame_clock.h"
#include "main/platform/sdl_window_pointer.h"
#include "main/platform/sound_players.h"
#include "main/platform/ways_out.h"
#include "main/platform/window.h"
#include "main/screens/controls.h"
#include "main/screens/menu.h"

namespace brackwell {

namespace {

// The window's icon: the king scaled to a square of this side.
constexpr int WINDOW_ICON_SIZE = 32;

// The shared state, which needs no platform; the piece images come from EarlyAssets.
void set_up_shared() {
    BOARD.reset();
    LAYERS.clear();
}

// The white king, once more beside the pieces, scaled for the window's icon and for the menu.
void use_icons(Shell& s, gfx::Surface king) {
    s.icon_surf = std::move(king);
    s.icon_32 = gfx::scale_nearest(*s.icon_surf, WINDOW_ICON_SIZE, WINDOW_ICON_SIZE);
    s.icon_64 = gfx::scale_nearest(*s.icon_surf, MENU_ICON_SIZE, MENU_ICON_SIZE);
}

// The five sounds, in the order of MoveSound, decoded from the files' bytes for the open device.
void decode_sounds(Shell& s, const std::array<std::string, MOVE_SOUND_COUNT>& files) {
    gfx::Sound* targets[MOVE_SOUND_COUNT] = {&s.check_sound, &s.move_opponent_sound,
                                             &s.move_self_sound, &s.capture_sound, &s.castle_sound};
    for (int i = 0; i < MOVE_SOUND_COUNT; ++i) {
        *targets[i] = gfx::decode_sound(resource_path(SOUND_FILES[i]), files[i]);
    }
}

// The title, scaled TITLE_SCALE times without smoothing.
void use_title(Shell& s, const SDL_Surface& title) {
    s.title_image = gfx::scale_nearest(title, title.w * TITLE_SCALE, title.h * TITLE_SCALE);
}

// The real pointer, frame clock, random source, sound player (a silent one without a sound
// device), wall clock and window system's pointer, each where a test has not set its own.
void take_seams(Shell& s) {
    if (!seams.MOUSE) seams.MOUSE = (s.own_mouse = std::make_unique<SdlMouse>()).get();
    if (!seams.clock) seams.clock = (s.own_clock = std::make_unique<SdlFrameClock>()).get();
    if (!seams.random) {
        s.own_random = std::make_unique<Random>(std::random_device{}());
        seams.random = s.own_random.get();
    }
    SoundFormat format;
    Mix_QuerySpec(&format.frequency, &format.format, &format.channels);
    if (!seams.sounds && !s.platform.silent) {
        s.own_sounds = std::make_unique<MixerSoundPlayer>(
            std::array<Mix_Chunk*, MOVE_SOUND_COUNT>{
                s.check_sound.get(), s.move_opponent_sound.get(), s.move_self_sound.get(),
                s.capture_sound.get(), s.castle_sound.get()},
            format);
        seams.sounds = s.own_sounds.get();
    } else {
        // The device served only to decode the sounds: nothing will play on it.
        Mix_CloseAudio();
        if (!seams.sounds) {
            seams.sounds = (s.own_sounds = std::make_unique<SilentSoundPlayer>()).get();
        }
    }
    if (!seams.local_time) {
        seams.local_time = local_time_now;
        s.own_local_time = &local_time_now;
    }
    if (!seams.window_pointer) {
        s.own_window_pointer = std::make_unique<SdlWindowPointer>(s.window.get());
        seams.window_pointer = s.own_window_pointer.get();
    }
}

// The five named layers in LAYERS, then BOARD_UNIT, as EarlyAssets made them.
void make_layers(Shell& s, EarlyAssets& early) {
    const auto add = [](const char* name, gfx::Surface& layer) {
        return (LAYERS[name] = std::move(layer)).get();
    };
    s.boardbg = add("boardbg", early.boardbg);
    s.pieces = gfx::TrackedLayer(*add("pieces", early.pieces_layer));
    s.boardui = gfx::TrackedLayer(*add("boardui", early.boardui));
    s.legal_moves = gfx::TrackedLayer(*add("legal_moves", early.legal_moves));
    s.screenui = gfx::TrackedLayer(*add("screenui", early.screenui));
    s.BOARD_UNIT = std::move(early.board_unit);
}

// The four buttons at their places, each with its action.
void make_buttons(Shell& s) {
    const auto make = [&s](std::optional<Button>& b, const char* text, const SDL_Rect& r,
                           Button::Action action) {
        b.emplace(text, *s.canvas, *s.font, r.x, r.y, r.w, r.h, BLACK_TEXT, BUTTON_GREY,
                  std::move(action));
    };
    make(s.TAKEBACK_BUTTON, i18n::N_("takeback"), TAKEBACK_BUTTON_RECT, takeback);
    make(s.WHITE_BUTTON, i18n::N_("play game as white"), WHITE_BUTTON_RECT, game_as_white);
    make(s.BLACK_BUTTON, i18n::N_("play game as black"), BLACK_BUTTON_RECT, game_as_black);
    make(s.MENU_BUTTON, i18n::N_("back to menu"), MENU_BUTTON_RECT, go_menu);
}

// The texts that never change.
void render_fixed_texts(Shell& s) {
    s.menu_version_text = gfx::render_text(*s.font, "version " + std::string(VERSION), BLACK_TEXT);
    s.version_label = gfx::render_text(*s.font, "brackwell " + std::string(VERSION), BLACK_TEXT);
    s.thinking_text = gfx::render_text(*s.font, i18n::tr("thinking..."), WHITE_TEXT);
}

}  // namespace

std::unique_ptr<Shell> start_up() {
    auto s = std::make_unique<Shell>();
    set_up_shared();
    keep_game_on_leaving(archive_before_exit);
    // SDL_image is started before the thread that loads the images, and only that thread uses
    // it until finish().
    s->platform.start_images();
    EarlyAssets early;
    try {
        s->platform.start();
    } catch (...) {
        early.finish();  // a broken asset is named first, as when it was loaded first
        throw;
    }
    early.finish();
    PIECE_IMAGES = std::move(early.pieces);
    use_icons(*s, std::move(early.king));  // before the window, which takes the icon
    decode_sounds(*s, early.sounds);
    use_title(*s, *early.title);
    open_window(*s);
    take_seams(*s);  // the player and the window's pointer wrap the sounds and the window
    s->font = gfx::load_font(resource_path(FONT_FILE), FONT_SIZE);
    app.running = true;
    SDL_SetWindowTitle(s->window.get(), "brackwell");
    make_layers(*s, early);
    reset_app_state();
    make_buttons(*s);  // on the canvas, with the font
    render_fixed_texts(*s);
    return s;
}

}  // namespace brackwell
