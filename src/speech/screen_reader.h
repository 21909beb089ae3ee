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

}  // namespace brackwell::speech
