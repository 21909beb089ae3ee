#include "main/platform/platform.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

#include "gfx/gfx.h"
#include "main/platform/video_driver.h"
#include "main/platform/ways_out.h"
#include "speech/session_bus.h"

namespace brackwell {

namespace {

// Far beyond the few milliseconds a working bus takes for Hello, and short enough that the
// window still comes soon after a bus that does not answer.
constexpr std::chrono::milliseconds SESSION_BUS_PROBE_TIME{1000};

// The desktop entry's id (packaging/org.brackwell.brackwell.desktop): the window's app_id on
// Wayland and its WM_CLASS on X11, by which the desktop finds the entry, its name and icon.
constexpr const char* DESKTOP_ID = "org.brackwell.brackwell";

// SDL's queue may be pushed to from any thread, but not while SDL starts or stops it. At
// namespace scope because other threads (the speech line, the screen-reader watch, the signal
// pipe's thread) wake the loop through it.
std::mutex wake_lock;
bool wakes_accepted = false;
Uint32 wake_event = 0;

// The bus at `address` asked for Hello within `timeout`: whether it answered, whether anything
// listened there at all, and why not.
struct BusProbe {
    bool answered = false;
    bool reached = false;
    std::string reason;
};
BusProbe probe_session_bus(const std::string& address, std::chrono::milliseconds timeout) {
    speech::BusConnection bus;
    const std::string failure = bus.open(address, speech::BusClock::now() + timeout);
    return {failure.empty(), bus.reached(), failure};
}

// Starts SDL's sound and opens the device; the reason why not, or an empty text.
std::string open_audio() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return SDL_GetError();
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 1024) == 0) return {};
    std::string reason = Mix_GetError();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return reason;
}

}  // namespace

void Platform::start_images() { image = gfx::start_images(); }

void Platform::start() {
    // The press that focuses the window acts, as in every desktop program; SDL would drop it.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // A board game left open lets the screen blank and lock as the desktop says; SDL would hold
    // the screen saver off for as long as it runs.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The game's own handlers end it on a signal even while SDL's start waits on the display;
    // SDL's would only queue a quit request that nothing reads yet.
    catch_quit_signals();
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // SDL would name the program "My SDL Application" where the desktop asks (the screen
    // saver's inhibition, the sound server's streams).
    SDL_SetHint(SDL_HINT_APP_NAME, "brackwell");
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

// The wakes stop first, while SDL's queue still runs, and SDL itself goes last, after the
// libraries that run on it.
Platform::~Platform() {
    if (sdl) accept_wakes(false);
    if (fonts) TTF_Quit();
    if (audio) Mix_CloseAudio();
    if (mixer) Mix_Quit();
    if (image) gfx::stop_images();
    if (sdl) SDL_Quit();
}

void wake_loop() {
    const std::lock_guard<std::mutex> lock(wake_lock);
    if (!wakes_accepted) return;
    SDL_Event wake{};
    wake.type = wake_event;
    SDL_PushEvent(&wake);
}

void accept_wakes(bool accept) {
    const std::lock_guard<std::mutex> lock(wake_lock);
    if (accept && wake_event == 0) {
        wake_event = SDL_RegisterEvents(1);
        if (wake_event == static_cast<Uint32>(-1)) wake_event = SDL_USEREVENT;
    }
    wakes_accepted = accept;
}

void name_the_window_for_the_desktop() {
    // SDL 2.26 reads these from the environment only, and would otherwise take the name of the
    // program's file. A value that the user has set stays.
    ::setenv("SDL_VIDEO_X11_WMCLASS", DESKTOP_ID, 0);
    ::setenv("SDL_VIDEO_WAYLAND_WMCLASS", DESKTOP_ID, 0);
}

void keep_off_a_silent_session_bus() {
    const std::string address = speech::session_bus_address();
    if (address.empty()) return;
    const BusProbe probe = probe_session_bus(address, SESSION_BUS_PROBE_TIME);
    // Where nothing listens, libdbus fails at once too, and is left to do so.
    if (probe.answered || !probe.reached) return;
    ::setenv("DBUS_SESSION_BUS_ADDRESS", speech::TURNED_OFF_BUS_ADDRESS, 1);
    std::cerr << "brackwell: the session bus does not answer (" << probe.reason
              << "); going on without it" << std::endl;
}

}  // namespace brackwell
