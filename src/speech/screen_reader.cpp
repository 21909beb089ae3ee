#include "speech/screen_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace brackwell::speech {

namespace {

using namespace std::chrono_literals;

constexpr const char* BUS = "org.freedesktop.DBus";
constexpr const char* BUS_PATH = "/org/freedesktop/DBus";
constexpr const char* LAUNCHER = "org.a11y.Bus";
constexpr const char* LAUNCHER_PATH = "/org/a11y/bus";
constexpr const char* PROPERTIES = "org.freedesktop.DBus.Properties";
constexpr const char* STATUS = "org.a11y.Status";
constexpr const char* SWITCH = "ScreenReaderEnabled";

// Far above what a desktop sends the watch (a few signals when a key is pressed): more in any
// one second is a bus that would keep the watch's thread busy, so the watch ends instead.
constexpr std::size_t FLOOD_MESSAGES = 256;
constexpr std::size_t FLOOD_BYTES = 4 << 20;
// Calls awaiting their reply: two rules, the owner, a value or two.
constexpr std::size_t MAX_PENDING = 8;

// The value's question, not started to answer: a launcher that does not run says "off".
BusCall get_switch() {
    return {LAUNCHER, LAUNCHER_PATH, PROPERTIES, "Get", {STATUS, SWITCH}, false};
}

BusCall bus_call(const char* member, std::string argument) {
    return {BUS, BUS_PATH, BUS, member, {std::move(argument)}, true};
}

}  // namespace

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

struct ScreenReaderWatch::State {
    std::mutex mutex;
    std::condition_variable call_ended;
    std::optional<ScreenReaderState> report;  // the newest not yet taken
    std::function<void()> on_change;
    bool calling = false;  // on_change runs now
};

namespace {

// The watch's thread: one connection, the calls awaiting their reply, and what it last reported.
class Watcher {
  public:
    Watcher(std::shared_ptr<ScreenReaderWatch::State> state, std::chrono::milliseconds timeout,
            int wake_fd)
        : state_(std::move(state)), timeout_(timeout), wake_fd_(wake_fd) {}
    ~Watcher() { ::close(wake_fd_); }

    // Watches until the watch goes away or the bus fails it; reports the end of the latter.
    void run(const std::string& address) {
        std::string why = watch(address);
        if (why != "stopped") report(false, std::move(why), false);
    }

  private:
    enum class Asked { rule, owner, value };
    struct Pending {
        std::uint32_t serial;
        Asked asked;
        std::string owner;  // the launcher asked, for a value
        BusClock::time_point deadline;
    };

    std::string watch(const std::string& address);
    std::string handle(const BusMessage& message);
    std::string answered(const Pending& pending, const BusMessage& reply);
    std::string signalled(const BusMessage& signal);
    std::string owner_changed(std::string owner);
    std::string ask(Asked asked, const BusCall& call);
    std::string flood(const BusMessage& message);
    void report(bool enabled, std::string reason, bool watching);

    std::shared_ptr<ScreenReaderWatch::State> state_;
    std::chrono::milliseconds timeout_;
    int wake_fd_;
    BusConnection bus_;
    std::vector<Pending> pending_;
    std::string owner_;  // the launcher's unique name; empty while none runs
    std::optional<bool> reported_;
    BusClock::time_point window_start_ = BusClock::now();
    std::size_t window_messages_ = 0, window_bytes_ = 0;
};

// Empty while the watch goes on; else why it ends ("stopped": the watch went away).
std::string Watcher::watch(const std::string& address) {
    if (address.empty()) return "no session bus";
    if (std::string failure = bus_.open(address, BusClock::now() + timeout_); !failure.empty()) {
        return "no session bus: " + failure;
    }
    // The rules come before the questions, so that no change falls between an answer and them.
    for (const std::string& rule :
         {std::string("type='signal',sender='") + BUS + "',path='" + BUS_PATH + "',interface='" +
              BUS + "',member='NameOwnerChanged',arg0='" + LAUNCHER + "'",
          std::string("type='signal',sender='") + LAUNCHER + "',path='" + LAUNCHER_PATH +
              "',interface='" + PROPERTIES + "',member='PropertiesChanged',arg0='" + STATUS +
              "'"}) {
        if (std::string why = ask(Asked::rule, bus_call("AddMatch", rule)); !why.empty()) {
            return why;
        }
    }
    if (std::string why = ask(Asked::owner, bus_call("GetNameOwner", LAUNCHER)); !why.empty()) {
        return why;
    }
    for (;;) {
        auto deadline = BusClock::time_point::max();
        for (const Pending& p : pending_) deadline = std::min(deadline, p.deadline);
        if (BusClock::now() > deadline) return "the session bus did not answer in time";
        std::string failure;
        const auto message = bus_.receive(deadline, failure, wake_fd_);
        if (!message && failure == "timeout") return "the session bus did not answer in time";
        if (!message) return failure == "stopped" ? failure : "the session bus: " + failure;
        if (std::string why = handle(*message); !why.empty()) return why;
    }
}

std::string Watcher::handle(const BusMessage& message) {
    if (std::string why = flood(message); !why.empty()) return why;
    if (message.type == BusMessage::SIGNAL) return signalled(message);
    if (message.type != BusMessage::METHOD_RETURN && message.type != BusMessage::ERROR) return {};
    const auto it = std::find_if(pending_.begin(), pending_.end(), [&](const Pending& p) {
        return message.reply_serial == p.serial;
    });
    if (it == pending_.end()) return {};
    const Pending pending = *it;
    pending_.erase(it);
    return answered(pending, message);
}

std::string Watcher::answered(const Pending& pending, const BusMessage& reply) {
    switch (pending.asked) {
        case Asked::rule:
            return reply.error ? "the session bus refused to pass on changes: " + reply.error_name
                               : std::string();
        case Asked::owner: {
            if (reply.error) return owner_changed({});  // org.freedesktop.DBus.Error.NameHasNoOwner
            auto arguments = string_arguments(reply);
            if (!arguments || arguments->size() != 1)
                return "the bus's GetNameOwner cannot be read";
            return owner_changed(std::move(arguments->front()));
        }
        case Asked::value:
            break;
    }
    if (pending.owner != owner_) return {};  // asked of a launcher that has gone since
    if (reply.error) {
        report(false, "no accessibility bus: " + reply.error_name + ": " + error_text(reply), true);
        return {};
    }
    const auto enabled = variant_boolean(reply);
    if (!enabled) return "ScreenReaderEnabled is not a boolean";
    report(*enabled, {}, true);
    return {};
}

std::string Watcher::signalled(const BusMessage& signal) {
    if (signal.sender == BUS && signal.path == BUS_PATH && signal.interface == BUS &&
        signal.member == "NameOwnerChanged") {
        auto arguments = string_arguments(signal);
        if (!arguments || arguments->size() != 3)
            return "the bus's NameOwnerChanged cannot be read";
        if ((*arguments)[0] != LAUNCHER) return {};
        return owner_changed(std::move((*arguments)[2]));
    }
    // The sender is checked here too: a signal sent to the watch by name passes every rule.
    if (owner_.empty() || signal.sender != owner_ || signal.path != LAUNCHER_PATH ||
        signal.interface != PROPERTIES || signal.member != "PropertiesChanged") {
        return {};
    }
    const auto change = properties_change(signal);
    if (!change) return "the launcher's PropertiesChanged cannot be read";
    if (change->interface != STATUS) return {};
    for (const auto& [name, value] : change->changed) {
        if (name != SWITCH) continue;
        if (!value) return "ScreenReaderEnabled is not a boolean";
        report(*value, {}, true);
    }
    const auto& gone = change->invalidated;
    if (std::find(gone.begin(), gone.end(), SWITCH) != gone.end()) {
        return ask(Asked::value, get_switch());
    }
    return {};
}

// The launcher now runs as `owner` (empty: none runs): its value is asked, or it is "off".
std::string Watcher::owner_changed(std::string owner) {
    owner_ = std::move(owner);
    if (!owner_.empty()) return ask(Asked::value, get_switch());
    report(false, "no accessibility bus: org.a11y.Bus does not run", true);
    return {};
}

std::string Watcher::ask(Asked asked, const BusCall& call) {
    if (pending_.size() >= MAX_PENDING) return "the session bus sends more than the watch takes";
    const auto deadline = BusClock::now() + timeout_;
    std::string failure;
    const auto serial = bus_.send(call, deadline, failure);
    if (!serial) return "the session bus: " + failure;
    pending_.push_back({*serial, asked, owner_, deadline});
    return {};
}

std::string Watcher::flood(const BusMessage& message) {
    const auto now = BusClock::now();
    if (now - window_start_ >= 1s) {
        window_start_ = now;
        window_messages_ = window_bytes_ = 0;
    }
    window_bytes_ += message.length;
    if (++window_messages_ > FLOOD_MESSAGES || window_bytes_ > FLOOD_BYTES) {
        return "the session bus sends more than the watch takes";
    }
    return {};
}

// Reports the first value, each change, and the end (with the last value known).
void Watcher::report(bool enabled, std::string reason, bool watching) {
    if (watching && reported_ == enabled) return;
    if (!watching && reported_) enabled = *reported_;
    reported_ = enabled;
    std::unique_lock lock(state_->mutex);
    state_->report = ScreenReaderState{enabled, watching, std::move(reason)};
    if (!state_->on_change) return;
    state_->calling = true;
    lock.unlock();
    state_->on_change();
    lock.lock();
    state_->calling = false;
    state_->call_ended.notify_all();
}

}  // namespace

ScreenReaderWatch::ScreenReaderWatch(std::chrono::milliseconds timeout,
                                     std::function<void()> on_change)
    : ScreenReaderWatch(session_bus_address(), timeout, std::move(on_change)) {}

// The thread is detached: it waits on the bus with no limit only while no call is pending, and
// then wakes when the watch closes its end of the pipe; what it uses is shared with it.
ScreenReaderWatch::ScreenReaderWatch(std::string address, std::chrono::milliseconds timeout,
                                     std::function<void()> on_change)
    : state_(std::make_shared<State>()) {
    state_->on_change = std::move(on_change);
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0) {
        state_->report = ScreenReaderState{false, false, "no pipe to the watch's thread"};
        return;
    }
    wake_fd_ = pipe_ends[1];
    std::thread([state = state_, timeout, address = std::move(address), fd = pipe_ends[0]] {
        Watcher(state, timeout, fd).run(address);
    }).detach();
}

ScreenReaderWatch::~ScreenReaderWatch() {
    if (wake_fd_ >= 0) ::close(wake_fd_);
    std::unique_lock lock(state_->mutex);
    state_->call_ended.wait(lock, [this] { return !state_->calling; });
    state_->on_change = nullptr;
}

std::optional<ScreenReaderState> ScreenReaderWatch::take() {
    std::lock_guard lock(state_->mutex);
    return std::exchange(state_->report, std::nullopt);
}

}  // namespace brackwell::speech
