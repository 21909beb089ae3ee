#include "main/platform/ways_out.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <thread>

#include "main/platform/shell.h"

namespace brackwell {

namespace {

// At namespace scope because the signal handler sets it; the loop takes it (take_quit_signal).
volatile std::sig_atomic_t quit_signalled = 0;
// Whether the frame loop takes the quit signals; before that a signal ends the program at once.
volatile std::sig_atomic_t loop_takes_signals = 0;
// The exit status, once the game has been left; what archives the game as it is left. At
// namespace scope because Xlib's error handlers, which take no argument of ours, reach them.
std::optional<int> exit_status;
bool (*archive_game)() = nullptr;
// The game's X window; 0 when the window is not an X11 one.
Window watched = 0;
// A handler may only write to a pipe; the thread at its other end wakes the loop for it.
int signal_pipe[2] = {-1, -1};
// The thread of the frame loop, and whether it is asleep in SDL's wait (AsleepInWait).
pthread_t loop_thread{};
std::atomic<bool> loop_asleep{false};
// The loop's end was a quit signal: what follows the save is given a time limit (EndLimit).
bool ended_by_signal = false;

// How often the signal thread knocks on a loop that has not yet taken its quit signal.
constexpr std::chrono::milliseconds KNOCK_INTERVAL{10};
// How long the program's end may take after the game of a quit signal was left: far beyond the
// few milliseconds a working display takes to close the window.
constexpr std::chrono::seconds END_LIMIT{2};

// The signal that interrupts the loop's wait; its handler does nothing.
int knock_signal() { return SIGRTMIN; }
void on_knock(int) {}

// SDL's wait on X11 sleeps in poll() on the display's connection, and the wake that
// SDL_PushEvent sends from another thread is an X event: it goes through the X server, and one
// that does not run (stopped, frozen) never delivers it. So, besides the wake, the thread of a
// quit signal knocks on the loop's thread while it sleeps in that wait: poll() ends with EINTR,
// and SDL looks at its queue, where the wake already is. A knock may come just before the wait
// begins and be lost; the knocks go on until the loop has taken the signal.
void knock_until_taken() {
    while (quit_signalled && loop_takes_signals) {
        if (loop_asleep.load()) ::pthread_kill(loop_thread, knock_signal());
        std::this_thread::sleep_for(KNOCK_INTERVAL);
    }
}

void on_quit_signal(int) {
    if (!loop_takes_signals) ::_exit(0);
    const int saved = errno;
    quit_signalled = 1;
    const char byte = 0;
    if (::write(signal_pipe[1], &byte, 1) < 0) {
        // A full pipe already holds a wake-up.
    }
    errno = saved;
}

// Once a process: the pipe and the thread that turns each byte into a wake-up of the loop. The
// thread sleeps in read() for as long as no signal comes, and lives as long as the process.
void start_signal_thread() {
    static const bool started = [] {
        if (::pipe2(signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
        ::fcntl(signal_pipe[0], F_SETFL, 0);  // the reading end blocks
        std::thread([] {
            char byte;
            for (;;) {
                const ssize_t n = ::read(signal_pipe[0], &byte, 1);
                if (n > 0) {
                    wake_loop();
                    knock_until_taken();
                } else if (n == 0 || errno != EINTR) {
                    return;
                }
            }
        }).detach();
        return true;
    }();
    (void)started;
}

// `signal` ends the game from now on. SIGINT and SIGTERM ignored by whoever started the game
// stay ignored, as SDL left them.
void catch_quit_signal(int signal) {
    struct sigaction current {};
    ::sigaction(signal, nullptr, &current);
    if (signal != SIGHUP && current.sa_handler == SIG_IGN) return;
    struct sigaction quit {};
    quit.sa_handler = on_quit_signal;
    sigemptyset(&quit.sa_mask);
    quit.sa_flags = SA_RESTART;
    ::sigaction(signal, &quit, nullptr);
}

// Ends the program at once, the game left first.
[[noreturn]] void leave_now(const std::string& reason) {
    if (!exit_status) std::cerr << "brackwell: " << reason << std::endl;
    const int status = leave_game();
    std::cout.flush();
    std::cerr.flush();
    std::_Exit(status);
}

// Xlib's default handler prints the error and ends the process; this one leaves the game first.
// Once the game is left, the window's own end may still raise errors (it is gone already): they
// are ignored.
int on_x_error(Display* display, XErrorEvent* error) {
    if (exit_status) return 0;
    char text[256] = "";
    XGetErrorText(display, error->error_code, text, sizeof text);
    leave_now(std::string("lost the window: ") + text);
}

// The connection to the X server is gone. Xlib ends the process if this returns.
int on_x_io_error(Display*) { leave_now("lost the connection to the display"); }

}  // namespace

void catch_quit_signals() {
    loop_takes_signals = 0;
    start_signal_thread();
    for (const int signal : {SIGHUP, SIGINT, SIGTERM}) catch_quit_signal(signal);
    std::signal(SIGPIPE, SIG_IGN);
}

void watch_ways_out(SDL_Window* window) {
    exit_status.reset();
    quit_signalled = 0;
    catch_quit_signals();  // for a caller that opens a window without Platform::start
    struct sigaction knock {};
    knock.sa_handler = on_knock;
    sigemptyset(&knock.sa_mask);
    knock.sa_flags = 0;  // no SA_RESTART: the wait it interrupts must end
    ::sigaction(knock_signal(), &knock, nullptr);
    loop_thread = ::pthread_self();
    ended_by_signal = false;
    loop_takes_signals = 1;

    watched = 0;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    watched = info.info.x11.window;
    XSetErrorHandler(on_x_error);
    XSetIOErrorHandler(on_x_io_error);
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);  // for the window's DestroyNotify
}

bool is_window_destroyed(const SDL_Event& event) {
    if (event.type != SDL_SYSWMEVENT || watched == 0 || !event.syswm.msg) return false;
    const SDL_SysWMmsg& message = *event.syswm.msg;
    return message.subsystem == SDL_SYSWM_X11 && message.msg.x11.event.type == DestroyNotify &&
           message.msg.x11.event.xdestroywindow.window == watched;
}

bool take_quit_signal() {
    if (!quit_signalled) return false;
    quit_signalled = 0;
    ended_by_signal = true;
    return true;
}

AsleepInWait::AsleepInWait() { loop_asleep.store(true); }
AsleepInWait::~AsleepInWait() { loop_asleep.store(false); }

void keep_game_on_leaving(bool (*archive)()) { archive_game = archive; }

int leave_game() {
    if (!exit_status) exit_status = !archive_game || archive_game() ? 0 : 1;
    return *exit_status;
}

EndLimit::EndLimit() {
    if (!ended_by_signal || !exit_status) return;
    const int status = *exit_status;
    watch_ = std::thread([this, status] {
        std::unique_lock<std::mutex> lock(lock_);
        if (ended_.wait_for(lock, END_LIMIT, [this] { return done_; })) return;
        std::cout.flush();
        std::cerr.flush();
        std::_Exit(status);
    });
}

EndLimit::~EndLimit() {
    if (!watch_.joinable()) return;
    {
        const std::lock_guard<std::mutex> lock(lock_);
        done_ = true;
    }
    ended_.notify_one();
    watch_.join();
}

}  // namespace brackwell
