#include "speech/screen_reader.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <string_view>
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
// On the accessibility bus: the registry, whose root's children are the applications, each an
// accessible with a name.
constexpr const char* REGISTRY = "org.a11y.atspi.Registry";
constexpr const char* ROOT_PATH = "/org/a11y/atspi/accessible/root";
constexpr const char* ACCESSIBLE = "org.a11y.atspi.Accessible";
constexpr const char* OBJECT_EVENTS = "org.a11y.atspi.Event.Object";
// The screen readers, by the name their application gives on the accessibility bus: Orca
// registers there as any GTK application does, named "orca", whether the desktop's switch
// started it or the user did (Orca 43 then sets only IsEnabled, which any assistive tool may
// set and none resets).
constexpr std::string_view SCREEN_READERS[] = {"orca"};
// Far above the applications of a desktop; a bus with more is not one to follow.
constexpr std::size_t MAX_APPLICATIONS = 256;
// How long an application may take to say its name: it answers on its own main loop, which may
// be busy a moment (one just started, for one). One that does not answer in time is passed over.
constexpr auto APPLICATION_LIMIT = 5s;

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

// Milliseconds left before `deadline` for poll(), never negative; -1 (no limit) for max().
int remaining_ms(BusClock::time_point deadline) {
    if (deadline == BusClock::time_point::max()) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - BusClock::now());
    return int(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

// The watch's thread: a connection to the session bus and, while the launcher gives one, a
// connection to the accessibility bus; the calls awaiting their reply on each, and what it
// last reported.
class Watcher {
  public:
    Watcher(std::shared_ptr<ScreenReaderWatch::State> state, std::chrono::milliseconds timeout,
            int wake_fd)
        : state_(std::move(state)), timeout_(timeout), wake_fd_(wake_fd) {}
    ~Watcher() { ::close(wake_fd_); }

    // Watches until the watch goes away or the bus fails it; reports the end of the latter.
    void run(const std::string& address) {
        std::string why = watch(address);
        if (why != "stopped") report(std::move(why), false);
    }

  private:
    enum class Asked {
        rule,        // session bus: a match rule
        owner,       // session bus: the launcher's owner
        value,       // session bus: the switch
        address,     // session bus: the accessibility bus's address
        a11y_rule,   // accessibility bus: a match rule
        registry,    // accessibility bus: the registry's owner
        children,    // accessibility bus: the applications the registry knows
        application  // an application's name
    };
    struct Pending {
        std::uint32_t serial;
        Asked asked;
        std::string owner;  // the launcher asked, for a value or an address; else the application
        BusClock::time_point deadline;
    };

    std::string watch(const std::string& address);
    std::string drain();
    std::string handle(const BusMessage& message);
    std::string answered(const Pending& pending, const BusMessage& reply);
    std::string signalled(const BusMessage& signal);
    std::string owner_changed(std::string owner);
    std::string ask(Asked asked, const BusCall& call);
    std::string flood(const BusMessage& message);

    void open_accessibility(const std::string& address);
    void handle_accessibility(const BusMessage& message);
    void answered_accessibility(const Pending& pending, const BusMessage& reply);
    void signalled_accessibility(const BusMessage& signal);
    void ask_accessibility(Asked asked, const BusCall& call, std::string application = {});
    void ask_name(const std::string& application, const std::string& path);
    void expire_accessibility();
    void lose_accessibility(std::string why);

    void switch_is(bool enabled, std::string reason);
    void report(std::string reason, bool watching);

    std::shared_ptr<ScreenReaderWatch::State> state_;
    std::chrono::milliseconds timeout_;
    int wake_fd_;
    BusConnection bus_;
    std::vector<Pending> pending_;
    std::string owner_;  // the launcher's unique name; empty while none runs
    bool switch_ = false;
    std::string switch_reason_;  // why the switch's value is not known
    BusConnection a11y_;
    std::vector<Pending> a11y_pending_;
    std::string registry_;  // the registry's unique name on the accessibility bus
    std::map<std::string, std::string> readers_;  // screen readers running: unique name, name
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
        expire_accessibility();
        auto deadline = BusClock::time_point::max();
        for (const Pending& p : pending_) deadline = std::min(deadline, p.deadline);
        if (BusClock::now() > deadline) return "the session bus did not answer in time";
        for (const Pending& p : a11y_pending_) deadline = std::min(deadline, p.deadline);
        pollfd ready[3] = {{wake_fd_, POLLIN, 0}, {bus_.fd(), POLLIN, 0}, {a11y_.fd(), POLLIN, 0}};
        const int woken = ::poll(ready, 3, remaining_ms(deadline));
        if (woken < 0 && errno != EINTR) return std::string("cannot wait: ") + std::strerror(errno);
        if (woken > 0 && ready[0].revents != 0) return "stopped";
        if (std::string why = drain(); !why.empty()) return why;
    }
}

// Takes every message that has come on either bus, without waiting; what the session bus
// fails ends the watch, what the accessibility bus fails only that connection.
std::string Watcher::drain() {
    std::string failure;
    while (const auto message = bus_.receive(BusClock::now(), failure)) {
        if (std::string why = handle(*message); !why.empty()) return why;
    }
    if (failure != "timeout") return "the session bus: " + failure;
    while (a11y_.fd() >= 0) {
        const auto message = a11y_.receive(BusClock::now(), failure);
        if (!message) {
            if (failure != "timeout") lose_accessibility("the accessibility bus: " + failure);
            break;
        }
        if (std::string why = flood(*message); !why.empty()) return why;
        handle_accessibility(*message);
    }
    return {};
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
        case Asked::address: {
            // A launcher without an accessibility bus still has its switch.
            if (pending.owner != owner_ || reply.error) return {};
            const auto arguments = string_arguments(reply);
            if (arguments && arguments->size() == 1) open_accessibility(arguments->front());
            return {};
        }
        default:
            break;
    }
    if (pending.owner != owner_) return {};  // asked of a launcher that has gone since
    if (reply.error) {
        switch_is(false, "no accessibility bus: " + reply.error_name + ": " + error_text(reply));
        return {};
    }
    const auto enabled = variant_boolean(reply);
    if (!enabled) return "ScreenReaderEnabled is not a boolean";
    switch_is(*enabled, {});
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
        switch_is(*value, {});
    }
    const auto& gone = change->invalidated;
    if (std::find(gone.begin(), gone.end(), SWITCH) != gone.end()) {
        return ask(Asked::value, get_switch());
    }
    return {};
}

// The launcher now runs as `owner` (empty: none runs): its value and its accessibility bus are
// asked, or the switch is "off" and no screen reader is known. The accessibility bus of a
// launcher that has gone goes with it.
std::string Watcher::owner_changed(std::string owner) {
    owner_ = std::move(owner);
    lose_accessibility({});
    if (owner_.empty()) {
        switch_is(false, "no accessibility bus: org.a11y.Bus does not run");
        return {};
    }
    if (std::string why = ask(Asked::value, get_switch()); !why.empty()) return why;
    return ask(Asked::address, {LAUNCHER, LAUNCHER_PATH, LAUNCHER, "GetAddress", {}, false});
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

// Connects to the accessibility bus at `address`, asks to be told of applications coming and
// going, and asks the registry which run now. A bus that cannot be reached leaves the watch on
// the switch alone.
void Watcher::open_accessibility(const std::string& address) {
    if (std::string failure = a11y_.open(address, BusClock::now() + timeout_); !failure.empty()) {
        return lose_accessibility("no accessibility bus: " + failure);
    }
    for (const std::string& rule :
         {std::string("type='signal',sender='") + BUS + "',path='" + BUS_PATH + "',interface='" +
              BUS + "',member='NameOwnerChanged'",
          std::string("type='signal',sender='") + REGISTRY + "',path='" + ROOT_PATH +
              "',interface='" + OBJECT_EVENTS + "',member='ChildrenChanged'"}) {
        ask_accessibility(Asked::a11y_rule, bus_call("AddMatch", rule));
    }
    ask_accessibility(Asked::registry, bus_call("GetNameOwner", REGISTRY));
    ask_accessibility(Asked::children, {REGISTRY, ROOT_PATH, ACCESSIBLE, "GetChildren", {}, false});
}

void Watcher::handle_accessibility(const BusMessage& message) {
    if (message.type == BusMessage::SIGNAL) return signalled_accessibility(message);
    if (message.type != BusMessage::METHOD_RETURN && message.type != BusMessage::ERROR) return;
    const auto it = std::find_if(a11y_pending_.begin(), a11y_pending_.end(), [&](const Pending& p) {
        return message.reply_serial == p.serial;
    });
    if (it == a11y_pending_.end()) return;
    const Pending pending = *it;
    a11y_pending_.erase(it);
    answered_accessibility(pending, message);
}

void Watcher::answered_accessibility(const Pending& pending, const BusMessage& reply) {
    switch (pending.asked) {
        case Asked::a11y_rule:
            if (reply.error)
                lose_accessibility("the accessibility bus refused: " + reply.error_name);
            return;
        case Asked::registry: {
            const auto arguments = string_arguments(reply);
            registry_ = !reply.error && arguments && arguments->size() == 1 ? arguments->front()
                                                                            : std::string();
            return;
        }
        case Asked::children: {
            // A registry that does not run yet (it is started for the first application) is
            // asked again when it comes.
            if (reply.error) return;
            const auto children = object_references(reply);
            if (!children) {
                return lose_accessibility("the accessibility registry's children cannot be read");
            }
            for (const auto& [name, path] : *children) ask_name(name, path);
            return;
        }
        case Asked::application: {
            // An application that does not say its name is not a screen reader.
            const auto name = variant_string(reply);
            if (!name) return;
            const bool reader = std::find(std::begin(SCREEN_READERS), std::end(SCREEN_READERS),
                                          *name) != std::end(SCREEN_READERS);
            if (!reader) return;
            readers_[pending.owner] = *name;
            return report({}, true);
        }
        default:
            return;
    }
}

void Watcher::signalled_accessibility(const BusMessage& signal) {
    if (signal.sender == BUS && signal.path == BUS_PATH && signal.interface == BUS &&
        signal.member == "NameOwnerChanged") {
        const auto arguments = string_arguments(signal);
        if (!arguments || arguments->size() != 3) return;
        const std::string& name = (*arguments)[0];
        if (name == REGISTRY) {
            // A registry started now (or anew) is asked which applications it knows.
            registry_ = (*arguments)[2];
            if (!registry_.empty()) {
                ask_accessibility(Asked::children,
                                  {REGISTRY, ROOT_PATH, ACCESSIBLE, "GetChildren", {}, false});
            }
            return;
        }
        if ((*arguments)[2].empty() && readers_.erase(name) > 0) report({}, true);
        return;
    }
    // Only the registry's own events, at its root: every application has a root of that path.
    if (registry_.empty() || signal.sender != registry_ || signal.path != ROOT_PATH ||
        signal.interface != OBJECT_EVENTS || signal.member != "ChildrenChanged") {
        return;
    }
    const auto change = children_change(signal);
    if (!change) return;
    if (change->change == "add") return ask_name(change->name, change->path);
    if (change->change == "remove" && readers_.erase(change->name) > 0) report({}, true);
}

void Watcher::ask_accessibility(Asked asked, const BusCall& call, std::string application) {
    if (a11y_.fd() < 0) return;
    if (a11y_pending_.size() >= MAX_APPLICATIONS) {
        return lose_accessibility(
            "the accessibility bus has more applications than the watch asks");
    }
    // An application may be busy a moment; the bus and the registry answer at once.
    const auto limit = asked == Asked::application ? APPLICATION_LIMIT : timeout_;
    const auto deadline = BusClock::now() + std::max<std::chrono::milliseconds>(limit, timeout_);
    std::string failure;
    const auto serial = a11y_.send(call, deadline, failure);
    if (!serial) return lose_accessibility("the accessibility bus: " + failure);
    a11y_pending_.push_back({*serial, asked, std::move(application), deadline});
}

// Asks the application at `name` what it is called, without starting anything.
void Watcher::ask_name(const std::string& name, const std::string& path) {
    if (name.empty() || !name.starts_with(':')) return;
    ask_accessibility(Asked::application,
                      {name, path, PROPERTIES, "Get", {ACCESSIBLE, "Name"}, false}, name);
}

// The calls on the accessibility bus past their time: an application that has not said its
// name is passed over; the bus or the registry not answering ends that connection.
void Watcher::expire_accessibility() {
    const auto now = BusClock::now();
    bool lost = false;
    std::erase_if(a11y_pending_, [&](const Pending& p) {
        if (now <= p.deadline) return false;
        lost = lost || p.asked != Asked::application;
        return true;
    });
    if (lost) lose_accessibility("the accessibility bus did not answer in time");
}

// The connection to the accessibility bus ends (`why`: a fault; empty: its launcher changed),
// and with it what it told of the screen readers running.
void Watcher::lose_accessibility(std::string why) {
    a11y_ = BusConnection();
    a11y_pending_.clear();
    registry_.clear();
    const bool had_readers = !readers_.empty();
    readers_.clear();
    if (had_readers) report(std::move(why), true);
}

void Watcher::switch_is(bool enabled, std::string reason) {
    switch_ = enabled;
    switch_reason_ = reason;
    report(std::move(reason), true);
}

// Reports the first value, each change, and the end (with the last value known): on while the
// switch is on or a screen reader runs.
void Watcher::report(std::string reason, bool watching) {
    bool enabled = switch_ || !readers_.empty();
    if (watching && reported_ == enabled) return;
    if (!enabled && reason.empty()) reason = switch_reason_;
    if (!watching && reported_) enabled = *reported_;
    reported_ = enabled;
    ScreenReaderState state{enabled, watching, std::move(reason), {}};
    if (!readers_.empty()) state.reader = readers_.begin()->second;
    std::unique_lock lock(state_->mutex);
    state_->report = std::move(state);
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
        state_->report = ScreenReaderState{false, false, "no pipe to the watch's thread", {}};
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
