// The game on the desktop's accessibility bus (AT-SPI), as a toolkit puts an application there:
// an application, its one frame (the window), and inside it the one object that has the keys'
// focus, which a screen reader reads and a braille display shows. It lives on a worker thread
// of its own; the game's thread only hands it values, and nothing it does can wait on the bus.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace brackwell::a11y {

namespace detail {
struct Worker;
}

// The roles the game's objects take, with AT-SPI's numbers (AtspiRole).
enum class Role : std::uint32_t {
    frame = 23,
    label = 29,
    push_button = 43,
    table_cell = 56,
    text = 61,
    application = 75,
    entry = 79,
};

// AT-SPI's name of a role ("push button"), as screen readers and the tree show it.
const char* role_name(Role role);

struct PresenceOptions {
    // The session bus on which org.a11y.Bus tells where the accessibility bus is; empty: the
    // user's (DBUS_SESSION_BUS_ADDRESS, else $XDG_RUNTIME_DIR/bus). Nothing is started.
    std::string session_bus{};
    // Each step's bound: connecting, authenticating, Hello, each call, a message sent.
    std::chrono::milliseconds step_limit{1000};
    std::string application = "brackwell";  // the application's and the frame's name
    std::string toolkit_version{};          // Application's Version
    std::string locale{};                   // the objects' Locale ("de_DE.UTF-8"), may be empty
};

// Where the presence is: on its way, on the bus (registered with the registry), or gone for
// good, with why.
struct PresenceStatus {
    enum State : std::uint8_t { starting, present, gone };
    State state = starting;
    std::string reason;       // why it is gone
    std::string unique_name;  // its name on the accessibility bus, once connected
};

// The frame's place and size on the screen, in pixels.
struct Extents {
    std::int32_t x = 0, y = 0, width = 0, height = 0;
};

// A key as the registry passes it on to a screen reader's keystroke listeners: X11's words, as
// toolkits send them.
struct Key {
    bool pressed = true;          // else released
    std::uint32_t keysym = 0;     // X11's keysym (XK_Insert 0xff63)
    std::uint32_t keycode = 0;    // X11's hardware keycode
    std::uint32_t modifiers = 0;  // X11's modifier mask (ShiftMask 1, LockMask 2, ...)
    std::int32_t time_ms = 0;     // the event's time
    std::string name{};           // the keysym's name ("Insert", "h") or the text typed
    bool is_text = false;         // whether `name` is text the key types
};

class Presence {
  public:
    explicit Presence(PresenceOptions options);
    // Ends the presence: the worker leaves the bus at once and is joined; nothing waits on it.
    ~Presence();
    Presence(const Presence&) = delete;
    Presence& operator=(const Presence&) = delete;

    // Every call below only hands its value to the worker and returns; the worker tells the
    // bus in the order the calls came. More than 4096 not yet taken end the presence.

    // Whether the window has the keyboard focus: the frame is active and its object focused
    // (window:activate, state-changed:focused), or neither.
    void window_focus(bool focused);
    // The window's place on the screen.
    void window_extents(Extents extents);
    // The keys' focus moves to a new object: a push button's label, the board's cursor
    // ("e2, white pawn"), the move line (role entry, with its text).
    void focus(Role role, std::string name, std::string text = {});
    // The focused object keeps its place and takes a new name (property-change:accessible-name).
    void rename(std::string name);
    // The focused object's text changes (the move line as it is typed).
    void text(std::string text);
    // News for the screen reader to present (a move, the result, an answer to a key): the
    // focused object's description takes it (property-change:accessible-description).
    void announce(std::string news);
    // Offers a key to the screen reader through the registry (DeviceEventController's
    // NotifyListenersSync), as toolkits do before they act on it: `answer` is called once,
    // with whether a listener took the key (the game then leaves it alone), from the worker's
    // thread; with false at once, on the caller's thread, when the presence is not on the bus,
    // and from the worker when no answer comes within a step's bound or the presence ends.
    void offer_key(Key key, std::function<void(bool taken)> answer);

    PresenceStatus status() const;

  private:
    std::unique_ptr<detail::Worker> worker_;
};

}  // namespace brackwell::a11y
