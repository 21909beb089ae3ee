#include "main/platform/startup.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <iostream>
#include <random>
#include <thread>
#include <utility>

#include "components/media.h"
#include "components/render.h"
#include "components/shared.h"
#include "i18n/tr.h"
#include "main/app_state.h"
#include "main/archive/archive.h"
#include "main/platform/sdl_frame_clock.h"
#include "main/platform/sdl_window_pointer.h"
#include "main/platform/sound_players.h"
#include "main/platform/view.h"
#include "main/platform/ways_out.h"
#include "main/screens/controls.h"
#include "main/screens/layout.h"
#include "main/screens/menu.h"
#include "speech/session_bus.h"

namespace brackwell {

namespace {

// Far beyond the few milliseconds a working bus takes for Hello, and short enough that the
// window still comes soon after a bus that does not answer.
constexpr std::chrono::milliseconds SESSION_BUS_PROBE_TIME{1000};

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

// What start-up can make without a device, made on a thread of its own while SDL opens the
// display and the sound device: the twelve piece images and the white king decoded, the five
// sounds read whole (decoding them needs the device), the title decoded, the font checked; then
// the layers and the checkerboard drawn on its own. The thread stops at the first failure, in
// that order, and finish() throws it, as loading the files one after the other would have. The
// thread ends before this goes away.
class EarlyAssets {
  public:
    EarlyAssets() : thread_([this] { load(); }) {}
    ~EarlyAssets() {
        if (thread_.joinable()) thread_.join();
    }
    EarlyAssets(const EarlyAssets&) = delete;
    EarlyAssets& operator=(const EarlyAssets&) = delete;

    // Waits for the thread; throws the failure it met.
    void finish() {
        if (thread_.joinable()) thread_.join();
        if (failure_) std::rethrow_exception(failure_);
    }

    PieceImages pieces;
    gfx::Surface king;
    gfx::Surface title;
    std::array<std::string, MOVE_SOUND_COUNT> sounds;
    gfx::Surface boardbg, pieces_layer, boardui, legal_moves, screenui, board_unit;

  private:
    void load() {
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
            for (gfx::Surface* layer :
                 {&boardbg, &pieces_layer, &boardui, &legal_moves, &board_unit}) {
                *layer = gfx::make_layer(BOARD_SIZE, BOARD_SIZE);
            }
            screenui = gfx::make_layer(WINDOW_WIDTH, WINDOW_HEIGHT);
            // The checkerboard is the same in every frame and either orientation, and nothing
            // else draws on its layer: it is drawn once.
            render_board_bg(*boardbg);
        } catch (...) {
            failure_ = std::current_exception();
        }
        // SDL keeps a failure's words in storage of this thread, which it does not free when a
        // thread it did not start ends; the failure has its own copy of them.
        SDL_TLSCleanup();
    }

    std::exception_ptr failure_;
    std::thread thread_;  // last: it starts once the members it fills are made
};

// A window manager puts a frame round the window, known only once the window is shown: where
// window and frame together would not fit the usable area (a netbook's screen), the window
// takes the start size of what the frame leaves, and moves into it.
void fit_frame(SDL_Window* window, const SDL_Rect& usable) {
    int top = 0, left = 0, bottom = 0, right = 0;
    SDL_PumpEvents();  // the frame's size arrives as an event of the window system
    if (SDL_GetWindowBordersSize(window, &top, &left, &bottom, &right) != 0) return;
    const SDL_Rect inner{usable.x + left, usable.y + top, usable.w - left - right,
                         usable.h - top - bottom};
    int width = 0, height = 0;
    SDL_GetWindowSize(window, &width, &height);
    if (inner.w <= 0 || inner.h <= 0 || (width <= inner.w && height <= inner.h)) return;
    const SDL_Point size = start_size(inner);
    SDL_SetWindowSize(window, size.x, size.y);
    SDL_SetWindowPosition(window, inner.x + (inner.w - size.x) / 2,
                          inner.y + (inner.h - size.y) / 2);
}

// The window with its icon at its start size on the display (start_size), resizable, and the
// way the picture reaches it (choose_presenting); and the canvas, on which every picture is
// drawn at 800 x 600 before it is shown scaled.
void open_window(Shell& s) {
    // Without a GPU, SDL's OpenGL window path renders in software at many times the cost of
    // the window system's shared memory; the picture is composed in software anyway. A user's
    // SDL_FRAMEBUFFER_ACCELERATION in the environment still wins. Where the platform has no
    // such memory (Wayland), the window has no surface, and the picture takes the renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    SDL_Rect usable{0, 0, WINDOW_WIDTH, WINDOW_HEIGHT};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) usable = {0, 0, WINDOW_WIDTH, WINDOW_HEIGHT};
    const SDL_Point size = start_size(usable);
    s.window.reset(SDL_CreateWindow("brackwell", usable.x + (usable.w - size.x) / 2,
                                    usable.y + (usable.h - size.y) / 2, size.x, size.y,
                                    SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE));
    if (!s.window) throw gfx::Error(std::string("cannot open a window: ") + SDL_GetError());
    // Before the window takes its frame: a renderer may have SDL make the window anew.
    choose_presenting();
    fit_frame(s.window.get(), usable);
    SDL_SetWindowIcon(s.window.get(), s.icon_32.get());
    SDL_SetWindowMinimumSize(s.window.get(), WINDOW_WIDTH / 4, WINDOW_HEIGHT / 4);
    s.canvas.reset(
        SDL_CreateRGBSurfaceWithFormat(0, WINDOW_WIDTH, WINDOW_HEIGHT, 32, SDL_PIXELFORMAT_RGB888));
    if (!s.canvas) throw gfx::Error(std::string("cannot draw on the window: ") + SDL_GetError());
    watch_ways_out(s.window.get());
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
        s.own_local_time = true;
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

// Starts SDL's sound and opens the device; the reason why not, or an empty text.
std::string open_audio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) == 0) return {};
    std::string reason = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return reason;
}

// Why no driver of a real display could start. SDL says only "x11 not available" and the like;
// the display that was asked for says more.
std::string no_display_reason() {
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if (display && *display) return std::string("cannot reach the display \"") + display + "\"";
    if (wayland && *wayland) return std::string("cannot reach the display \"") + wayland + "\"";
    return "no display (DISPLAY is not set)";
}

// Starts SDL's video on a real display. Left to itself, SDL would fall back to a driver that
// shows nothing (offscreen) and the game would run without a window; such a driver serves only
// when SDL_VIDEODRIVER names it, as the tests do.
void start_video() {
    if (SDL_GetHint(SDL_HINT_VIDEODRIVER)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
        throw gfx::Error(std::string("cannot open a window: ") + SDL_GetError());
    }
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string driver = SDL_GetVideoDriver(i);
        if (driver == "offscreen" || driver == "dummy" || driver == "evdev") continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return;
    }
    throw gfx::Error("cannot open a window: " + no_display_reason());
}

}  // namespace

void keep_off_a_silent_session_bus() {
    const std::string address = speech::session_bus_address();
    if (address.empty()) return;
    const speech::BusProbe probe = speech::probe_session_bus(address, SESSION_BUS_PROBE_TIME);
    // Where nothing listens, libdbus fails at once too, and is left to do so.
    if (probe.answered || !probe.reached) return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", speech::TURNED_OFF_BUS_ADDRESS, 1);
    std::cerr << "brackwell: the session bus does not answer (" << probe.reason
              << "); going on without it" << std::endl;
}

// Starts every service; each one started is shut down again by the destructor.
void Platform::start() {
    // The press that focuses the window acts, as in every desktop program; SDL would drop it.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A board game left open lets the screen blank and lock as the desktop says; SDL would hold
    // the screen saver off for as long as it runs.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // SDL's timer subsystem would start a thread of its own; the game sets no SDL timer.
    if (SDL_Init(SDL_INIT_EVENTS) != 0) {
        throw gfx::Error(std::string("cannot start SDL: ") + SDL_GetError());
    }
    sdl = true;
    accept_wakes(true);
    start_video();
    mixer = Mix_Init(MIX_INIT_MP3) != 0;  // a missing decoder shows when a sound is loaded
    if (const std::string reason = open_audio(); !reason.empty()) {
        // A machine without a sound device still gets its game, silent. The sounds are still
        // loaded and checked, through SDL's dummy device, so a broken file shows at once.
        std::cerr << "brackwell: no sound: " << reason << std::endl;
        SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
        if (const std::string dummy = open_audio(); !dummy.empty()) {
            throw gfx::Error("cannot load sounds without a sound device: " + dummy);
        }
        silent = true;
    }
    audio = true;
    if (TTF_Init() != 0) throw gfx::Error(std::string("cannot start SDL_ttf: ") + TTF_GetError());
    fonts = true;
}

std::unique_ptr<Shell> start_up() {
    auto s = std::make_unique<Shell>();
    set_up_shared();
    // SDL_image is started here, before the thread that loads the images, and the platform's
    // start leaves it alone: only one thread uses it at a time.
    s->platform.image = gfx::start_images();
    EarlyAssets early;
    try {
        s->platform.start();
    } catch (...) {
        early.finish();  // a broken asset is named first, as when it was loaded first
        throw;
    }
    early.finish();
    PIECE_IMAGES = std::move(early.pieces);
    use_icons(*s, std::move(early.king));
    decode_sounds(*s, early.sounds);
    use_title(*s, *early.title);
    open_window(*s);
    take_seams(*s);
    s->font = gfx::load_font(resource_path(FONT_FILE), FONT_SIZE);
    app.running = true;
    SDL_SetWindowTitle(s->window.get(), "brackwell");
    make_layers(*s, early);
    reset_app_state();
    make_buttons(*s);
    render_fixed_texts(*s);
    return s;
}

}  // namespace brackwell
