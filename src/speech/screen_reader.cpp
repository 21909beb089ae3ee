#include "speech/screen_reader.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace brackwell::speech {

// Asked over the game's own socket rather than libdbus: libdbus waits without a time limit to
// connect and to authenticate, and closing its connection takes a lock of the whole library,
// which SDL holds while its own connection to a silent bus waits; the window's start would then
// wait on this question.
ScreenReaderAnswer ask_screen_reader(const std::string& address,
                                     std::chrono::milliseconds timeout) {
    if (address.empty()) return {false, "no session bus"};
    BusConnection bus;
    if (std::string failure = bus.open(address, BusClock::now() + timeout); !failure.empty()) {
        return {false, "no session bus: " + failure};
    }
    // Not started to answer: a launcher that does not run says the reader is off.
    const BusCall get{"org.a11y.Bus",
                      "/org/a11y/bus",
                      "org.freedesktop.DBus.Properties",
                      "Get",
                      {"org.a11y.Status", "ScreenReaderEnabled"},
                      false};
    std::string failure;
    const auto reply = bus.call(get, BusClock::now() + timeout, failure);
    if (!reply) {
        if (failure == "timeout") failure = "no reply in time";
        return {false, "no accessibility bus: " + failure};
    }
    if (reply->error) {
        return {false, "no accessibility bus: " + reply->error_name + ": " + error_text(*reply)};
    }
    const auto enabled = variant_boolean(*reply);
    if (!enabled) return {false, "ScreenReaderEnabled is not a boolean"};
    return {*enabled, {}};
}

struct ScreenReaderQuery::State {
    mutable std::mutex mutex;
    std::condition_variable call_ended;
    std::optional<ScreenReaderAnswer> answer;
    std::function<void()> on_answer;
    bool calling = false;  // on_answer runs now
};

// The thread is detached: every step of the question is bounded, and what the thread uses is
// shared with it, so the query may go away first.
ScreenReaderQuery::ScreenReaderQuery(std::chrono::milliseconds timeout,
                                     std::function<void()> on_answer)
    : state_(std::make_shared<State>()) {
    state_->on_answer = std::move(on_answer);
    std::thread([state = state_, timeout, address = session_bus_address()] {
        ScreenReaderAnswer answer = ask_screen_reader(address, timeout);
        std::unique_lock lock(state->mutex);
        state->answer = std::move(answer);
        if (!state->on_answer) return;
        state->calling = true;
        lock.unlock();
        state->on_answer();
        lock.lock();
        state->calling = false;
        state->call_ended.notify_all();
    }).detach();
}

// The owner of on_answer may go right after this: a call under way ends first, and none comes
// later.
ScreenReaderQuery::~ScreenReaderQuery() {
    std::unique_lock lock(state_->mutex);
    state_->call_ended.wait(lock, [this] { return !state_->calling; });
    state_->on_answer = nullptr;
}

std::optional<ScreenReaderAnswer> ScreenReaderQuery::answer() const {
    std::lock_guard lock(state_->mutex);
    return state_->answer;
}

}  // namespace brackwell::speech
