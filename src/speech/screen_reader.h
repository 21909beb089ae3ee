// Whether the desktop's screen reader is on: the property ScreenReaderEnabled of the interface
// org.a11y.Status of the accessibility bus's launcher (org.a11y.Bus at /org/a11y/bus) on the
// session bus, which the desktop's screen-reader switch sets.
//
// The question is asked without auto-start: the launcher is not started to answer it, and a
// desktop where it does not run has no screen reader on.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "speech/session_bus.h"

namespace brackwell::speech {

struct ScreenReaderAnswer {
    bool enabled = false;
    std::string reason;  // why there is no answer from the desktop ("no session bus", ...)
};

// Asks the bus at `address`; blocks up to about twice `timeout` (connecting, then asking), a
// bus that never speaks included.
ScreenReaderAnswer ask_screen_reader(const std::string& address, std::chrono::milliseconds timeout);

inline constexpr std::chrono::milliseconds SCREEN_READER_TIMEOUT{500};

// The same question asked on a thread of its own, so that start-up goes on meanwhile.
class ScreenReaderQuery {
  public:
    // `on_answer`, if any, is called once from the query's thread when the answer has come,
    // with no lock of the query's held (answer() may be called from it); never after the query
    // has gone away. It must not destroy the query.
    explicit ScreenReaderQuery(std::chrono::milliseconds timeout = SCREEN_READER_TIMEOUT,
                               std::function<void()> on_answer = {});
    // Waits only for an on_answer call under way.
    ~ScreenReaderQuery();
    ScreenReaderQuery(const ScreenReaderQuery&) = delete;
    ScreenReaderQuery& operator=(const ScreenReaderQuery&) = delete;

    // The answer once it has come; never waits.
    std::optional<ScreenReaderAnswer> answer() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

// What the watch knows of the desktop's screen reader.
struct ScreenReaderState {
    bool enabled = false;  // the switch is on, or a screen reader runs
    bool watching = true;  // false: the watch has ended, and this is its last report
    std::string reason;    // why the desktop's value is not known, or why the watch ended
    std::string reader;    // the screen reader found running ("orca"), if any
};

// The screen reader watched for as long as the watch lives, on a thread of its own: connected
// as ask_screen_reader connects, it asks the bus to send it the launcher's PropertiesChanged
// signals of org.a11y.Status and the launcher's coming and going, then asks for the switch's
// value. It also asks the launcher for the accessibility bus's address (GetAddress), connects
// there too, and follows the applications that the registry knows (its root's children, and
// its ChildrenChanged events as they come and go): a screen reader among them ("orca") is on
// as the switch is, since a screen reader started by hand does not set the switch. It reports
// "on" (switch or reader) when first known and whenever that changes. A launcher that does not
// run (or has gone) is "off"; nothing is started to answer. A session bus that does not answer
// a call in `timeout`, sends what cannot be read, a message over 1 MiB, or more than the watch
// takes (a flood), ends the watch quietly; its last report then keeps the last value known
// ("off" if none was). An accessibility bus that fails so ends only that connection (the
// switch is still followed), and an application that does not say its name within 5 s is
// passed over.
class ScreenReaderWatch {
  public:
    // Watches the session bus (session_bus_address()). `on_change`, if any, is called from the
    // watch's thread after each report, with no lock of the watch's held (take() may be called
    // from it); never after the watch has gone away. It must not destroy the watch.
    explicit ScreenReaderWatch(std::chrono::milliseconds timeout = SCREEN_READER_TIMEOUT,
                               std::function<void()> on_change = {});
    // Watches the bus at `address` instead.
    ScreenReaderWatch(std::string address, std::chrono::milliseconds timeout,
                      std::function<void()> on_change);
    // Waits only for an on_change call under way; the thread ends soon after on its own.
    ~ScreenReaderWatch();
    ScreenReaderWatch(const ScreenReaderWatch&) = delete;
    ScreenReaderWatch& operator=(const ScreenReaderWatch&) = delete;

    // The newest report not yet taken, if any; never waits.
    std::optional<ScreenReaderState> take();

    struct State;

  private:
    std::shared_ptr<State> state_;
    int wake_fd_ = -1;  // closed to tell the thread that the watch has gone
};

}  // namespace brackwell::speech
