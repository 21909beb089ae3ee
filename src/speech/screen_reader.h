// Whether the desktop's screen reader is on: the property ScreenReaderEnabled of the interface
// org.a11y.Status of the accessibility bus's launcher (org.a11y.Bus at /org/a11y/bus) on the
// session bus, which the desktop's screen-reader switch sets.
//
// The question is asked without auto-start: the launcher is not started to answer it, and a
// desktop where it does not run has no screen reader on.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace brackwell::speech {

// The session bus's address: DBUS_SESSION_BUS_ADDRESS, else the user's bus socket
// $XDG_RUNTIME_DIR/bus where there is one; empty without either. No bus is started to find it.
std::string session_bus_address();

struct ScreenReaderAnswer {
    bool enabled = false;
    std::string reason;  // why there is no answer from the desktop ("no session bus", ...)
};

// Asks the bus at `address`; blocks up to about twice `timeout` (connecting, then asking).
ScreenReaderAnswer ask_screen_reader(const std::string& address, std::chrono::milliseconds timeout);

// The same question asked on a thread of its own, so that start-up goes on meanwhile.
class ScreenReaderQuery {
  public:
    explicit ScreenReaderQuery(std::chrono::milliseconds timeout = std::chrono::milliseconds(500));
    // The answer once it has come; never waits.
    std::optional<ScreenReaderAnswer> answer() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace brackwell::speech
