#include "main/platform/video_driver.h"

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "gfx/gfx.h"

namespace brackwell {

namespace {

// Far beyond the few round trips a working display takes for SDL's video start, even on a loaded
// machine; short enough that a display which never answers ends the start soon.
constexpr std::chrono::seconds DISPLAY_ANSWER_TIME{5};

// The value of the environment variable `name`, or `otherwise` when it is unset or empty.
std::string environment(const char* name, const char* otherwise) {
    const char* value = std::getenv(name);
    return value && *value ? value : otherwise;
}

// The display that SDL's video driver `driver` connects to, as the user names it.
std::string display_of(const std::string& driver) {
    if (driver == "x11") return environment("DISPLAY", "");
    if (driver == "wayland") return environment("WAYLAND_DISPLAY", "wayland-0");
    return driver;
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

// While it lives, a thread that ends the program with status 1 once DISPLAY_ANSWER_TIME has
// passed: the start of a video driver, which cannot be interrupted, waits on a display that does
// not answer. No game is on the screen yet, so there is nothing to leave.
class DisplayDeadline {
  public:
    explicit DisplayDeadline(const std::string& display)
        : message_("brackwell: the display \"" + display + "\" does not answer (no answer within " +
                   std::to_string(DISPLAY_ANSWER_TIME.count()) + " s)\n"),
          thread_([this] { wait(); }) {}
    DisplayDeadline(const DisplayDeadline&) = delete;
    DisplayDeadline& operator=(const DisplayDeadline&) = delete;
    ~DisplayDeadline() {
        {
            const std::lock_guard lock(mutex_);
            answered_ = true;
        }
        changed_.notify_one();
        thread_.join();
    }

  private:
    void wait() {
        std::unique_lock lock(mutex_);
        if (changed_.wait_for(lock, DISPLAY_ANSWER_TIME, [this] { return answered_; })) return;
        // The main thread is inside SDL: nothing but the message and the end is safe here.
        if (::write(STDERR_FILENO, message_.data(), message_.size()) < 0) {
            // Standard error is gone: the status still says it.
        }
        ::_exit(1);
    }

    const std::string message_;
    std::mutex mutex_;
    std::condition_variable changed_;
    bool answered_ = false;
    std::thread thread_;  // last: it starts once the rest is made
};

// Starts SDL's video with the driver that SDL_VIDEODRIVER names, bounded by DISPLAY_ANSWER_TIME.
bool start_driver(const std::string& driver) {
    const DisplayDeadline deadline(display_of(driver));
    return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

}  // namespace

void start_video() {
    if (const char* named = SDL_GetHint(SDL_HINT_VIDEODRIVER)) {
        if (start_driver(named)) return;
        throw gfx::Error(std::string("cannot open a window: ") + SDL_GetError());
    }
    for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
        const std::string driver = SDL_GetVideoDriver(i);
        if (driver == "offscreen" || driver == "dummy" || driver == "evdev") continue;
        SDL_SetHint(SDL_HINT_VIDEODRIVER, driver.c_str());
        if (start_driver(driver)) return;
    }
    throw gfx::Error("cannot open a window: " + no_display_reason());
}

}  // namespace brackwell
