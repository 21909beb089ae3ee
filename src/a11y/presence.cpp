/*
 * Shows the game to screen readers as a small tree of accessible objects on the AT-SPI bus. Calls
 * on Presence become Commands in an inbox; one Worker thread, which owns the bus connections and
 * the tree, takes them in order, changes the tree and sends the events that follow. Before it
 * takes commands the worker finds the accessibility bus through the session bus, connects, serves
 * its objects and registers with the registry. The same thread answers calls from the bus, so the
 * vtable handlers read the tree without a lock. A failure, a flood or a backlog ends the presence
 * for good, with the reason kept in its status.
 */
#include "a11y/presence.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <list>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "a11y/tree.h"

namespace brackwell::a11y {

// The switch has no default, so a compiler can warn when an enumerator is left without its name.
// The strings are literals, so callers may keep the pointer.
const char* role_name(Role role) {
    switch (role) {
        case Role::frame:
            return "frame";
        case Role::label:
            return "label";
        case Role::push_button:
            return "push button";
        case Role::table_cell:
            return "table cell";
        case Role::text:
            return "text";
        case Role::application:
            return "application";
        case Role::entry:
            return "entry";
    }
    // Reached for a value that matches none of the cases, such as one cast from an integer; the
    // result is never null, which the "s" replies rely on.
    return "unknown";
}

namespace {

using Clock = std::chrono::steady_clock;

// Both the Embed call that joins and the keys offered later go to this name.
constexpr const char* REGISTRY = "org.a11y.atspi.Registry";
constexpr const char* NULL_PATH = "/org/a11y/atspi/null";
constexpr const char* ACCESSIBLE = "org.a11y.atspi.Accessible";
constexpr const char* APPLICATION = "org.a11y.atspi.Application";
constexpr const char* COMPONENT = "org.a11y.atspi.Component";
constexpr const char* TEXT = "org.a11y.atspi.Text";

// More messages than this in one second from the bus is a flood, not a screen reader asking.
constexpr int FLOOD_MESSAGES = 4096;
// Messages sent that the bus has not taken: more than this, or any for longer than a step's
// bound, and the bus is falling behind.
constexpr std::uint64_t QUEUE_LIMIT = 256;
// Changes handed over by the game and not yet taken by the worker: far more than a player
// makes while a step waits its bound.
constexpr std::size_t INBOX_LIMIT = 4096;

// The user's session bus: as the game's own session-bus client finds it, nothing started.
std::string user_session_bus() {
    // A variable that is set but empty counts as unset, so the search goes on to the runtime
    // directory.
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
        return address;
    }
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string path = std::string(runtime) + "/bus";
        // The socket must exist before its address is given: XDG_RUNTIME_DIR=/run/user/1000 gives
        // "unix:path=/run/user/1000/bus" only when that file is there.
        if (::access(path.c_str(), F_OK) == 0) return "unix:path=" + path;
    }
    // The empty result is what a11y_bus_address reports as "no session bus".
    return {};
}

// sd-bus returns errors as negative errno values, so the sign is turned before the lookup: -2
// becomes 2, ENOENT. Passing a positive errno here would give a wrong text.
std::string describe(int negative_errno) { return std::strerror(-negative_errno); }

// Closes without flushing: messages still queued are dropped, so letting go of a connection does
// not wait for a bus that has stopped reading.
struct BusDeleter {
    void operator()(sd_bus* bus) const { sd_bus_close_unref(bus); }
};
using Bus = std::unique_ptr<sd_bus, BusDeleter>;

// Gives up only this reference. sd-bus takes its own when a message is sent, so a Message may go
// out of scope right after sd_bus_send while the message is still queued.
struct MessageDeleter {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using Message = std::unique_ptr<sd_bus_message, MessageDeleter>;

// Dropping the slot undoes what it stands for: a vtable is no longer served, and a pending
// asynchronous call is cancelled, so its callback can no longer run.
struct SlotDeleter {
    void operator()(sd_bus_slot* slot) const { sd_bus_slot_unref(slot); }
};
using Slot = std::unique_ptr<sd_bus_slot, SlotDeleter>;

// What the game asked, in the order it asked.
struct Command {
    enum Kind : std::uint8_t {
        set_window_focus,
        set_extents,
        move_focus,
        set_name,
        set_text,
        add_news,
        offer_key
    };
    // apply reads only the fields that belong to the kind, and the rest keep these defaults.
    // Presence fills them with designated initializers, which C++ requires in the order of
    // declaration here, so moving a field breaks those calls.
    Kind kind = add_news;
    bool flag = false;
    Extents extents{};
    Role role = Role::label;
    std::string name{}, text{};
    Key key{};
    // Called without the mutex held, so it may call back into Presence. It runs on the worker's
    // thread when the registry has replied, or inside a Presence call when that call refuses the
    // key or overflows the inbox.
    std::function<void(bool)> answer{};
};

}  // namespace

namespace detail {

// Two kinds of state live here. The inbox, status and stopping are shared with the game's threads
// and are touched under the mutex; the tree, the connection, the slots, the offers and the flood
// and queue counters belong to the worker's thread and have no lock. The wake pipe joins the two
// sides: a byte written to it ends the worker's poll.
struct Worker {
    // The tree is built from the member, since the parameter of the same name has been moved from
    // by then. This needs options to be declared before tree.
    explicit Worker(PresenceOptions options) : options(std::move(options)), tree(this->options) {
        // Non-blocking at both ends: a writer must not stall the game when the pipe is full, and
        // the worker drains it until a read fails. On failure both ends are -1, which the
        // destructor skips.
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0) wake[0] = wake[1] = -1;
    }
    ~Worker() {
        for (const int fd : wake) {
            if (fd >= 0) ::close(fd);
        }
    }

    // Runs on the game's thread and never waits for the bus: it queues the command under the lock
    // and wakes the worker. A command refused here is dropped at once.
    void hand(Command command) {
        std::deque<Command> dropped;
        {
            const std::lock_guard lock(mutex);
            // After a stop or the end nobody will empty the inbox again, so nothing may be added
            // to it.
            if (stopping || status.state == PresenceStatus::gone) {
                dropped.push_back(std::move(command));
            } else if (inbox.size() >= INBOX_LIMIT) {
                // The worker is held up (a step waits for its bound): the game's changes are
                // not kept without end.
                status.state = PresenceStatus::gone;
                status.reason = "the game's changes pile up";
                // The command that finds 4096 others waiting ends the presence, and the whole
                // backlog goes with it. Setting stopping as well makes the worker leave its loop
                // at the next check.
                dropped.swap(inbox);
                dropped.push_back(std::move(command));
                stopping = true;
            } else {
                inbox.push_back(std::move(command));
            }
        }
        // Outside the lock on purpose: drop runs the game's answer functions, and one that calls
        // status() would otherwise block on the mutex its own thread holds.
        drop(dropped);
        poke();
    }
    // Commands that will never be carried out: a key offered among them is answered "not
    // taken".
    static void drop(std::deque<Command>& commands) {
        for (Command& command : commands) {
            if (command.kind == Command::offer_key && command.answer) command.answer(false);
        }
        commands.clear();
    }
    void poke() {
        const char byte = 1;
        // The result does not matter when the pipe is full: unread bytes are already there, and
        // the worker will wake for them. One byte may stand for many commands, since the worker
        // takes the whole inbox each time.
        [[maybe_unused]] const ssize_t ignored = ::write(wake[1], &byte, 1);
    }
    void stop() {
        {
            const std::lock_guard lock(mutex);
            // Set before the poke, so that the worker, once woken, finds the flag already true.
            stopping = true;
        }
        poke();
    }
    bool stop_asked() {
        const std::lock_guard lock(mutex);
        return stopping;
    }
    void set_state(PresenceStatus::State state, std::string reason = {}) {
        std::deque<Command> dropped;
        {
            const std::lock_guard lock(mutex);
            // Gone is final. This also keeps the reason set by hand when the inbox overflows: the
            // worker then stops and reports "ended", which is ignored here.
            if (status.state == PresenceStatus::gone) return;  // its first reason stands
            status.state = state;
            status.reason = std::move(reason);
            // Emptied in the same locked step that makes the state gone, so no command can slip in
            // between: hand sees either the old state or the new one.
            if (state == PresenceStatus::gone) dropped.swap(inbox);
        }
        drop(dropped);
    }

    // The worker's thread: the presence, then its connection closed.
    void run();
    // Joins the accessibility bus and serves it until the presence ends, for whatever reason.
    void be_present();
    // Connects to `address` and drives the connection until Hello is answered.
    Bus connect(const std::string& address, const char* what, std::string& failure);
    // Sends `call` and drives the bus until its reply comes, the deadline passes or the
    // presence ends.
    Message call(sd_bus* bus, sd_bus_message* call, const char* what, std::string& failure);
    // Handles everything the bus has for the presence now, without waiting.
    bool process(sd_bus* bus, std::string& failure);
    // Waits until the bus has something, the wake pipe is written to, or `until`.
    bool wait(sd_bus* bus, Clock::time_point until, std::string& failure);
    // True when stopping was set, which is an orderly end; false when the bus failed, with the
    // cause in `failure`.
    bool serve(std::string& failure);
    // Carries out one command on the tree and the bus. False means that the connection cannot be
    // used further and the presence must end.
    bool apply(const Command& command, std::string& failure);
    bool emit(const Event& event, std::string& failure);
    bool register_objects(std::string& failure);
    // Sends a key to the registry; its answer comes while the worker serves.
    bool offer(const Key& key, const std::function<void(bool)>& answer, std::string& failure);
    // Every key offered and not yet answered is answered "not taken".
    void answer_all_keys();

    // Declared before tree, which is constructed from it.
    PresenceOptions options;
    Tree tree;
    int wake[2] = {-1, -1};
    Bus a11y;
    // Registrations of the vtables and the enumerator. They hold only while their slots live, so
    // they are kept until the presence ends.
    std::vector<Slot> slots;
    Clock::time_point flood_start{};
    int flood_count = 0;
    // When the queue of unsent messages was first seen non-empty; unset again as soon as wait
    // finds it empty.
    std::optional<Clock::time_point> queued_since;
    // Keys offered and not yet answered, each with the call that waits for the answer.
    struct Offer {
        // The reply callback gets only a pointer to its Offer, and reaches the worker's lists
        // through this.
        Worker* worker;
        Slot call;
        std::function<void(bool)> answer;
    };
    // A list, since sd-bus holds the address of each Offer while its call is pending: adding,
    // removing or splicing others must not move it, as growing a vector would.
    std::list<Offer> offers;
    // Offers answered: their calls are let go outside sd-bus's callback.
    std::list<Offer> answered;

    mutable std::mutex mutex;
    std::deque<Command> inbox;
    PresenceStatus status;
    bool stopping = false;

    std::thread thread;  // last: it starts once everything it uses is there
};

}  // namespace detail

namespace {

// The worker behind a call from the bus: each vtable carries it as userdata.
detail::Worker* worker_of(void* userdata) { return static_cast<detail::Worker*>(userdata); }

}  // namespace

// Runs sd_bus_process until it has nothing left to do. That must come before each wait, because
// sd-bus may already have read messages into its own memory, and poll on the socket would not
// report those. Handlers and reply callbacks run inside this loop.
bool detail::Worker::process(sd_bus* bus, std::string& failure) {
    for (;;) {
        const int r = sd_bus_process(bus, nullptr);
        if (r < 0) {
            failure = "the bus connection failed: " + describe(r);
            return false;
        }
        if (r == 0) break;
        const auto now = Clock::now();
        // The count covers a window that opens with the first activity more than a second after
        // the last window opened. The default flood_start lies far in the past, so the first round
        // opens one.
        if (now - flood_start > std::chrono::seconds(1)) {
            flood_start = now;
            flood_count = 0;
        }
        // Each round in which sd-bus did something counts, steps of the handshake included. 4096
        // rounds in a window pass, and the next one ends the presence.
        if (++flood_count > FLOOD_MESSAGES) {
            failure = "the bus floods it";
            return false;
        }
    }
    return true;
}

// Sleeps in poll until something happens, and returns true also for a timeout or a signal. Callers
// therefore check their own condition again after each return and call process before waiting
// again.
bool detail::Worker::wait(sd_bus* bus, Clock::time_point until, std::string& failure) {
    std::uint64_t queued = 0;
    if (sd_bus_get_n_queued_write(bus, &queued) >= 0 && queued > 0) {
        if (queued > QUEUE_LIMIT) {
            failure = "the bus does not take what is sent";
            return false;
        }
        // Kept from the first sight of a backlog and not renewed while it lasts, so a bus that
        // takes a little now and then but never empties the queue still runs into the limit.
        if (!queued_since) queued_since = Clock::now();
        if (Clock::now() - *queued_since > options.step_limit) {
            failure = "the bus does not take what is sent";
            return false;
        }
        // serve waits without a deadline, so without this a stuck queue could leave poll asleep
        // and the check above would never run again. With a limit of 2 s and a backlog seen 1.5 s
        // ago, poll sleeps at most 500 ms.
        until = std::min(until, *queued_since + options.step_limit);
    } else {
        queued_since.reset();
    }
    // The bus's own next time (a reply's limit, its authentication's), else only `until`.
    std::uint64_t bus_until = 0;
    if (sd_bus_get_timeout(bus, &bus_until) >= 0 && bus_until != UINT64_MAX) {
        // sd-bus gives an absolute time in microseconds of the monotonic clock, the one
        // steady_clock reads on Linux, so both can be compared directly. Waking for it lets
        // process run sd-bus's own timeouts, such as that of a key nobody answered.
        const auto at = Clock::time_point(std::chrono::microseconds(bus_until));
        until = std::min(until, at);
    }
    int timeout = -1;
    if (until != Clock::time_point::max()) {
        // Rounded up, since 0.3 ms left would otherwise become a timeout of 0 and the caller's
        // loop would spin until the deadline.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now());
        // A deadline already past gives 0, which only looks at the descriptors. The upper bound of
        // a minute keeps the value within int; waking early is harmless, as callers loop.
        timeout = int(std::clamp<std::int64_t>(left.count(), 0, 60'000));
    }
    // sd_bus_get_events asks for writability too while messages are queued, so the backlog moves
    // on as soon as the socket has room.
    pollfd fds[2] = {{sd_bus_get_fd(bus), short(sd_bus_get_events(bus)), 0}, {wake[0], POLLIN, 0}};
    if (::poll(fds, 2, timeout) < 0 && errno != EINTR) {
        failure = std::string("poll: ") + std::strerror(errno);
        return false;
    }
    if (fds[1].revents) {
        char drain[64];
        // Reads until the non-blocking pipe is empty. The worker looks at the inbox only after
        // this, so a command added later leaves a new byte and is not slept through.
        while (::read(wake[0], drain, sizeof drain) > 0) {
        }
    }
    return true;
}

// sd_bus_start only begins the connection; authentication and the Hello call then go on inside
// process. Returns null with `failure` set when the bus refuses, is too slow or a stop is asked,
// and `what` names the bus in that text.
Bus detail::Worker::connect(const std::string& address, const char* what, std::string& failure) {
    sd_bus* raw = nullptr;
    int r = sd_bus_new(&raw);
    // Takes ownership before any check, so each early return below closes the connection.
    Bus bus(raw);
    if (r >= 0) r = sd_bus_set_address(raw, address.c_str());
    // Makes sd-bus send Hello, by which the bus gives this connection its unique name.
    if (r >= 0) r = sd_bus_set_bus_client(raw, 1);
    // Calls from the bus are a screen reader's questions: nothing here needs a privilege.
    if (r >= 0) r = sd_bus_set_trusted(raw, 1);
    if (r >= 0) r = sd_bus_start(raw);
    if (r < 0) {
        failure = std::string("no ") + what + ": " + describe(r);
        return nullptr;
    }
    const auto deadline = Clock::now() + options.step_limit;
    for (std::string why;;) {
        if (!process(raw, why)) {
            failure = std::string("the ") + what + ": " + why;
            return nullptr;
        }
        // Tested right after process, which is where Hello's reply is handled, and before the stop
        // and the deadline, so a connection that has just become ready is not thrown away.
        if (sd_bus_is_ready(raw) > 0) break;
        if (stop_asked()) {
            failure = "stopped";
            return nullptr;
        }
        if (Clock::now() >= deadline) {
            failure = std::string("the ") + what + " does not answer";
            return nullptr;
        }
        if (!wait(raw, deadline, why)) {
            failure = std::string("the ") + what + ": " + why;
            return nullptr;
        }
    }
    return bus;
}

// Waits for one reply without blocking the bus: process keeps serving incoming calls meanwhile, so
// the other side may ask about the objects before it answers. An error reply becomes null, with
// its name and message in `failure`.
Message detail::Worker::call(sd_bus* bus, sd_bus_message* message, const char* what,
                             std::string& failure) {
    struct Outcome {
        bool done = false;
        Message reply;
    } outcome;
    const auto on_reply = [](sd_bus_message* reply, void* userdata, sd_bus_error*) -> int {
        auto* out = static_cast<Outcome*>(userdata);
        out->done = true;
        // sd-bus drops its reference once the callback returns, so the reply is kept with one of
        // our own.
        out->reply.reset(sd_bus_message_ref(reply));
        return 1;
    };
    sd_bus_slot* raw = nullptr;
    const auto limit = std::chrono::duration_cast<std::chrono::microseconds>(options.step_limit);
    const int r = sd_bus_call_async(bus, &raw, message, on_reply, &outcome, limit.count());
    // Declared after `outcome` and so destroyed before it: on an early return the pending call is
    // cancelled first, and a late reply cannot write into a stack frame that is gone.
    Slot slot(raw);
    if (r < 0) {
        failure = std::string("cannot ask ") + what + ": " + describe(r);
        return nullptr;
    }
    const auto deadline = Clock::now() + options.step_limit;
    for (;;) {
        if (!process(bus, failure)) return nullptr;
        // Looked at before the stop and the deadline, so a reply that came in the last round still
        // counts.
        if (outcome.done) break;
        if (stop_asked()) {
            failure = "stopped";
            return nullptr;
        }
        if (Clock::now() >= deadline) {
            failure = std::string(what) + " does not answer";
            return nullptr;
        }
        if (!wait(bus, deadline, failure)) return nullptr;
    }
    if (const sd_bus_error* error = sd_bus_message_get_error(outcome.reply.get())) {
        // sd-bus's own limit on the reply, which is the step's bound.
        if (sd_bus_error_has_name(error, SD_BUS_ERROR_NO_REPLY)) {
            failure = std::string(what) + " does not answer";
            return nullptr;
        }
        failure = std::string(what) + " answers " + (error->name ? error->name : "an error");
        if (error->message) failure += std::string(": ") + error->message;
        return nullptr;
    }
    // The reply is a member of a local object, which a plain return would try to copy; a
    // unique_ptr needs the explicit move.
    return std::move(outcome.reply);
}

namespace {

// The accessibility bus's address, from org.a11y.Bus on the session bus, without starting it.
std::string a11y_bus_address(detail::Worker& worker, std::string& failure) {
    // An address given in the options takes the place of the search in the environment.
    const std::string session =
        worker.options.session_bus.empty() ? user_session_bus() : worker.options.session_bus;
    if (session.empty()) {
        failure = "no session bus";
        return {};
    }
    // This connection serves only the one question and closes when the function returns.
    Bus bus = worker.connect(session, "session bus", failure);
    if (!bus) return {};
    sd_bus_message* raw = nullptr;
    int r = sd_bus_message_new_method_call(bus.get(), &raw, "org.a11y.Bus", "/org/a11y/bus",
                                           "org.a11y.Bus", "GetAddress");
    Message request(raw);
    if (r >= 0) r = sd_bus_message_set_auto_start(raw, 0);
    if (r < 0) {
        failure = "cannot ask for the accessibility bus: " + describe(r);
        return {};
    }
    const Message reply = worker.call(bus.get(), raw, "the accessibility launcher", failure);
    if (!reply) return {};
    const char* address = nullptr;
    // An empty address is refused here, because be_present takes an empty result to mean failure
    // and would then have no reason to show.
    if (sd_bus_message_read(reply.get(), "s", &address) < 0 || !address || !*address) {
        failure = "the accessibility launcher gives no address";
        return {};
    }
    // Points into the reply; it is copied into the returned string before the reply is released.
    return address;
}

// Appends a reference to an object, (so): a bus name and an object path.
int append_reference(sd_bus_message* message, const Reference& reference) {
    return sd_bus_message_append(message, "(so)", reference.bus.c_str(), reference.path.c_str());
}

// The object a call from the bus is for, with `ret_error` set when there is none.
const Object* target(sd_bus_message* message, void* userdata, sd_bus_error* error) {
    // find has already checked that the path carries the interface, so a handler normally gets an
    // object. The handlers still return -ENOENT on null, and sd-bus then sends the error that was
    // set here.
    const Object* object = worker_of(userdata)->tree.at(sd_bus_message_get_path(message));
    if (!object) sd_bus_error_set(error, SD_BUS_ERROR_UNKNOWN_OBJECT, "no such object");
    return object;
}

int reply_reference(sd_bus_message* call, const Reference& reference) {
    sd_bus_message* raw = nullptr;
    int r = sd_bus_message_new_method_return(call, &raw);
    const Message reply(raw);
    if (r >= 0) r = append_reference(raw, reference);
    // With a null bus, sd-bus sends the message on the connection it was created for, which is the
    // one the call came in on.
    if (r >= 0) r = sd_bus_send(nullptr, raw, nullptr);
    return r;
}

int get_child_at_index(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    const Object* object = target(call, userdata, error);
    if (!object) return -ENOENT;
    std::int32_t index = 0;
    if (const int r = sd_bus_message_read(call, "i", &index); r < 0) return r;
    const Tree& tree = worker_of(userdata)->tree;
    const auto children = tree.children(*object);
    // The sign is tested before the cast, since -1 as std::size_t would be a huge index.
    // sd_bus_error_set returns a negative errno, so its result can be returned as it is.
    if (index < 0 || std::size_t(index) >= children.size()) {
        return sd_bus_error_set(error, SD_BUS_ERROR_INVALID_ARGS, "no child at that index");
    }
    return reply_reference(call, tree.reference(*children[std::size_t(index)]));
}

int get_children(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    const Object* object = target(call, userdata, error);
    if (!object) return -ENOENT;
    const Tree& tree = worker_of(userdata)->tree;
    sd_bus_message* raw = nullptr;
    // The result runs through every step: after the first failure the remaining steps are skipped,
    // nothing is sent, and sd-bus turns the negative return into an error reply.
    int r = sd_bus_message_new_method_return(call, &raw);
    const Message reply(raw);
    if (r >= 0) r = sd_bus_message_open_container(raw, 'a', "(so)");
    for (const Object* child : tree.children(*object)) {
        if (r >= 0) r = append_reference(raw, tree.reference(*child));
    }
    if (r >= 0) r = sd_bus_message_close_container(raw);
    if (r >= 0) r = sd_bus_send(nullptr, raw, nullptr);
    return r;
}

int get_index_in_parent(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    const Object* object = target(call, userdata, error);
    if (!object) return -ENOENT;
    return sd_bus_reply_method_return(call, "i",
                                      worker_of(userdata)->tree.index_in_parent(*object));
}

int get_relation_set(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    if (!target(call, userdata, error)) return -ENOENT;
    // The 0 is the number of array elements: an empty set of relations.
    return sd_bus_reply_method_return(call, "a(ua(so))", 0);
}

int get_role(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    const Object* object = target(call, userdata, error);
    if (!object) return -ENOENT;
    return sd_bus_reply_method_return(call, "u", std::uint32_t(object->role));
}

int get_role_name(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    const Object* object = target(call, userdata, error);
    if (!object) return -ENOENT;
    return sd_bus_reply_method_return(call, "s", role_name(object->role));
}

int get_state(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    const Object* object = target(call, userdata, error);
    if (!object) return -ENOENT;
    const std::uint64_t states = worker_of(userdata)->tree.states(*object);
    // The 64 state bits go out as an array of two 32-bit words, the low one first. Bit 33 alone
    // gives 0 and 2.
    return sd_bus_reply_method_return(call, "au", 2, std::uint32_t(states),
                                      std::uint32_t(states >> 32));
}

int get_attributes(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    if (!target(call, userdata, error)) return -ENOENT;
    // The 1 counts the pairs that follow; adding an attribute means raising it too, as sd-bus
    // reads exactly that many arguments.
    return sd_bus_reply_method_return(call, "a{ss}", 1, "toolkit", "brackwell");
}

int get_application(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    if (!target(call, userdata, error)) return -ENOENT;
    const Tree& tree = worker_of(userdata)->tree;
    return reply_reference(call, tree.reference(tree.application()));
}

int get_interfaces(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    const Object* object = target(call, userdata, error);
    if (!object) return -ENOENT;
    sd_bus_message* raw = nullptr;
    int r = sd_bus_message_new_method_return(call, &raw);
    const Message reply(raw);
    if (r >= 0) r = sd_bus_message_open_container(raw, 'a', "s");
    for (const char* name : worker_of(userdata)->tree.interfaces(*object)) {
        if (r >= 0) r = sd_bus_message_append(raw, "s", name);
    }
    if (r >= 0) r = sd_bus_message_close_container(raw);
    if (r >= 0) r = sd_bus_send(nullptr, raw, nullptr);
    return r;
}

// A property of the object at `path`: the getters below share this shape.
const Object* property_target(const char* path, void* userdata, sd_bus_error* error) {
    // Property getters get the path as an argument and not a message, so they cannot use target;
    // the lookup and the error are the same.
    const Object* object = worker_of(userdata)->tree.at(path);
    if (!object) sd_bus_error_set(error, SD_BUS_ERROR_UNKNOWN_OBJECT, "no such object");
    return object;
}

// The signature of sd-bus's property getters. A body appends just the bare value, of the type its
// vtable entry names; the variant around it is sd-bus's work. Some bodies use neither path nor
// error, hence the attributes.
#define BRACKWELL_GETTER(name)                                                     \
    int name(sd_bus*, [[maybe_unused]] const char* path, const char*, const char*, \
             sd_bus_message* reply, [[maybe_unused]] void* userdata,               \
             [[maybe_unused]] sd_bus_error* error)

BRACKWELL_GETTER(get_name) {
    const Object* object = property_target(path, userdata, error);
    return object ? sd_bus_message_append(reply, "s", object->name.c_str()) : -ENOENT;
}
BRACKWELL_GETTER(get_description) {
    const Object* object = property_target(path, userdata, error);
    return object ? sd_bus_message_append(reply, "s", object->description.c_str()) : -ENOENT;
}
BRACKWELL_GETTER(get_parent) {
    const Object* object = property_target(path, userdata, error);
    return object ? append_reference(reply, worker_of(userdata)->tree.parent(*object)) : -ENOENT;
}
BRACKWELL_GETTER(get_child_count) {
    const Object* object = property_target(path, userdata, error);
    if (!object) return -ENOENT;
    const auto count = std::int32_t(worker_of(userdata)->tree.children(*object).size());
    return sd_bus_message_append(reply, "i", count);
}
BRACKWELL_GETTER(get_locale) {
    // The value is the same for each object; the lookup is there only to refuse a path that has
    // none.
    return property_target(path, userdata, error)
               ? sd_bus_message_append(reply, "s", worker_of(userdata)->options.locale.c_str())
               : -ENOENT;
}
BRACKWELL_GETTER(get_accessible_id) {
    const Object* object = property_target(path, userdata, error);
    return object ? sd_bus_message_append(reply, "s", object->id.c_str()) : -ENOENT;
}
BRACKWELL_GETTER(get_help_text) {
    return property_target(path, userdata, error) ? sd_bus_message_append(reply, "s", "") : -ENOENT;
}
BRACKWELL_GETTER(get_toolkit_name) {
    // Does not look at the path, as the value belongs to the whole application; find lets the
    // Application interface through only where the tree says an object carries it.
    return sd_bus_message_append(reply, "s", worker_of(userdata)->options.application.c_str());
}
BRACKWELL_GETTER(get_version) {
    return sd_bus_message_append(reply, "s", worker_of(userdata)->options.toolkit_version.c_str());
}
BRACKWELL_GETTER(get_atspi_version) { return sd_bus_message_append(reply, "s", "2.1"); }
BRACKWELL_GETTER(get_id) { return sd_bus_message_append(reply, "i", worker_of(userdata)->tree.id); }
BRACKWELL_GETTER(get_character_count) {
    const Object* object = property_target(path, userdata, error);
    return object ? sd_bus_message_append(reply, "i", character_count(object->text)) : -ENOENT;
}
BRACKWELL_GETTER(get_caret_offset) {
    const Object* object = property_target(path, userdata, error);
    // The caret has no state of its own: it stands behind the last character, so a text of 5
    // characters has it at 5 and it moves whenever the text changes. The method get_caret gives
    // the same.
    return object ? sd_bus_message_append(reply, "i", character_count(object->text)) : -ENOENT;
}

#undef BRACKWELL_GETTER

int set_id(sd_bus*, const char*, const char*, const char*, sd_bus_message* value, void* userdata,
           sd_bus_error*) {
    // Reads straight into the tree, where get_id finds it again. The read's result serves as the
    // handler's own: negative is an error, anything else success.
    return sd_bus_message_read(value, "i", &worker_of(userdata)->tree.id);
}

int application_get_locale(sd_bus_message* call, void* userdata, sd_bus_error*) {
    return sd_bus_reply_method_return(call, "s", worker_of(userdata)->options.locale.c_str());
}

int get_extents(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    const Object* object = target(call, userdata, error);
    if (!object) return -ENOENT;
    std::uint32_t coordinates = 0;  // screen or window: the frame is at the window's origin
    if (const int r = sd_bus_message_read(call, "u", &coordinates); r < 0) return r;
    // A copy, so that clearing the origin leaves the tree's extents alone. A window at (100, 50)
    // of 800 by 600 answers (100, 50, 800, 600) for screen coordinates and (0, 0, 800, 600) for
    // others, whichever object was asked.
    Extents e = worker_of(userdata)->tree.extents;
    if (coordinates != 0) e.x = e.y = 0;
    return sd_bus_reply_method_return(call, "(iiii)", e.x, e.y, e.width, e.height);
}

int get_position(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    const Object* object = target(call, userdata, error);
    if (!object) return -ENOENT;
    std::uint32_t coordinates = 0;
    if (const int r = sd_bus_message_read(call, "u", &coordinates); r < 0) return r;
    const Extents e = worker_of(userdata)->tree.extents;
    return coordinates == 0 ? sd_bus_reply_method_return(call, "ii", e.x, e.y)
                            : sd_bus_reply_method_return(call, "ii", 0, 0);
}

int get_size(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    if (!target(call, userdata, error)) return -ENOENT;
    const Extents e = worker_of(userdata)->tree.extents;
    return sd_bus_reply_method_return(call, "ii", e.width, e.height);
}

int get_layer(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    if (!target(call, userdata, error)) return -ENOENT;
    return sd_bus_reply_method_return(call, "u", std::uint32_t(7));  // a window's layer
}

int contains(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    if (!target(call, userdata, error)) return -ENOENT;
    std::int32_t x = 0, y = 0;
    std::uint32_t coordinates = 0;
    if (const int r = sd_bus_message_read(call, "iiu", &x, &y, &coordinates); r < 0) return r;
    Extents e = worker_of(userdata)->tree.extents;
    if (coordinates != 0) e.x = e.y = 0;
    // The right and bottom edges lie outside: with x 100 and width 800, 899 is inside and 900 is
    // not.
    const bool inside = x >= e.x && y >= e.y && x < e.x + e.width && y < e.y + e.height;
    return sd_bus_reply_method_return(call, "b", inside);
}

int get_text(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    const Object* object = target(call, userdata, error);
    if (!object) return -ENOENT;
    std::int32_t start = 0, end = -1;
    if (const int r = sd_bus_message_read(call, "ii", &start, &end); r < 0) return r;
    // The offsets are passed on as the caller sent them; handling of ranges is left to
    // text_between.
    return sd_bus_reply_method_return(call, "s", text_between(object->text, start, end).c_str());
}

int get_caret(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    const Object* object = target(call, userdata, error);
    if (!object) return -ENOENT;
    return sd_bus_reply_method_return(call, "i", character_count(object->text));
}

int get_n_selections(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    if (!target(call, userdata, error)) return -ENOENT;
    return sd_bus_reply_method_return(call, "i", 0);
}

int get_selection(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    if (!target(call, userdata, error)) return -ENOENT;
    // Goes with the count of 0 from get_n_selections: an empty range, whichever selection is asked
    // for.
    return sd_bus_reply_method_return(call, "ii", 0, 0);
}

// The line (the whole text: it has one) or, for a character's granularity, the character at
// an offset: the text, its start and its end.
int get_string_at_offset(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    const Object* object = target(call, userdata, error);
    if (!object) return -ENOENT;
    std::int32_t offset = 0;
    std::uint32_t granularity = 0;  // 0 character, 1 word, 2 sentence, 3 line, 4 paragraph
    if (const int r = sd_bus_message_read(call, "iu", &offset, &granularity); r < 0) return r;
    const std::int32_t count = character_count(object->text);
    if (granularity == 0) {
        // An offset outside the text gets an empty answer and not an error. Past this line offset
        // is below count, so offset + 1 cannot overflow.
        if (offset < 0 || offset >= count) return sd_bus_reply_method_return(call, "sii", "", 0, 0);
        return sd_bus_reply_method_return(call, "sii",
                                          text_between(object->text, offset, offset + 1).c_str(),
                                          offset, offset + 1);
    }
    // For "abc", granularity 0 at offset 1 gives "b", 1, 2, while the others give "abc", 0, 3
    // whatever the offset.
    return sd_bus_reply_method_return(call, "sii", object->text.c_str(), 0, count);
}

// The older form of the same question (offset, boundary type): the whole text, as one line.
int get_text_at_offset(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    const Object* object = target(call, userdata, error);
    if (!object) return -ENOENT;
    std::int32_t offset = 0;
    std::uint32_t boundary = 0;
    if (const int r = sd_bus_message_read(call, "iu", &offset, &boundary); r < 0) return r;
    return sd_bus_reply_method_return(call, "sii", object->text.c_str(), 0,
                                      character_count(object->text));
}

int get_character_at_offset(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    const Object* object = target(call, userdata, error);
    if (!object) return -ENOENT;
    std::int32_t offset = 0;
    if (const int r = sd_bus_message_read(call, "i", &offset); r < 0) return r;
    const std::string character = text_between(object->text, offset, offset + 1);
    // The code point of the UTF-8 character (0 past the end).
    std::int32_t code = 0;
    // A lead byte starts the value with its payload bits, and each continuation byte shifts in 6
    // more. For "é", C3 gives 3 and A9 gives (3 << 6) | 0x29 = 0xE9. The lead tests must go from
    // the highest down, since a byte of F0 or more would also pass the test for E0.
    for (const unsigned char byte : character) {
        code = (byte & 0xC0) == 0x80 ? (code << 6) | (byte & 0x3F)
               : byte >= 0xF0        ? byte & 0x07
               : byte >= 0xE0        ? byte & 0x0F
               : byte >= 0xC0        ? byte & 0x1F
                                     : byte;
    }
    return sd_bus_reply_method_return(call, "i", code);
}

int get_attribute_run(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    const Object* object = target(call, userdata, error);
    if (!object) return -ENOENT;
    // The first 0 is the number of attributes; then come start and end: one run without attributes
    // over the whole text.
    return sd_bus_reply_method_return(call, "a{ss}ii", 0, 0, character_count(object->text));
}

int get_no_attributes(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    if (!target(call, userdata, error)) return -ENOENT;
    return sd_bus_reply_method_return(call, "a{ss}", 0);
}

int get_character_extents(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    if (!target(call, userdata, error)) return -ENOENT;
    const Extents e = worker_of(userdata)->tree.extents;
    return sd_bus_reply_method_return(call, "iiii", e.x, e.y, 0, 0);
}

int set_caret_offset(sd_bus_message* call, void* userdata, sd_bus_error* error) {
    if (!target(call, userdata, error)) return -ENOENT;
    return sd_bus_reply_method_return(call, "b", 0);  // the caret stays at the line's end
}

// Types and handlers must match: sd-bus checks a call's arguments against the signature here, but
// a handler that reads or appends another type fails only at run time. The entries carry no
// SD_BUS_VTABLE_UNPRIVILEGED flag, for which sd-bus would check the sender's privilege; connect
// turns that check off. The zero offsets hand userdata to the getters unchanged.
constexpr sd_bus_vtable ACCESSIBLE_VTABLE[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("Name", "s", get_name, 0, SD_BUS_VTABLE_PROPERTY_EMITS_INVALIDATION),
    SD_BUS_PROPERTY("Description", "s", get_description, 0,
                    SD_BUS_VTABLE_PROPERTY_EMITS_INVALIDATION),
    SD_BUS_PROPERTY("Parent", "(so)", get_parent, 0, SD_BUS_VTABLE_PROPERTY_EMITS_INVALIDATION),
    SD_BUS_PROPERTY("ChildCount", "i", get_child_count, 0,
                    SD_BUS_VTABLE_PROPERTY_EMITS_INVALIDATION),
    SD_BUS_PROPERTY("Locale", "s", get_locale, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AccessibleId", "s", get_accessible_id, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("HelpText", "s", get_help_text, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_METHOD("GetChildAtIndex", "i", "(so)", get_child_at_index, 0),
    SD_BUS_METHOD("GetChildren", "", "a(so)", get_children, 0),
    SD_BUS_METHOD("GetIndexInParent", "", "i", get_index_in_parent, 0),
    SD_BUS_METHOD("GetRelationSet", "", "a(ua(so))", get_relation_set, 0),
    SD_BUS_METHOD("GetRole", "", "u", get_role, 0),
    SD_BUS_METHOD("GetRoleName", "", "s", get_role_name, 0),
    SD_BUS_METHOD("GetLocalizedRoleName", "", "s", get_role_name, 0),
    SD_BUS_METHOD("GetState", "", "au", get_state, 0),
    SD_BUS_METHOD("GetAttributes", "", "a{ss}", get_attributes, 0),
    SD_BUS_METHOD("GetApplication", "", "(so)", get_application, 0),
    SD_BUS_METHOD("GetInterfaces", "", "as", get_interfaces, 0),
    SD_BUS_VTABLE_END};

// Id is the one writable property, because the registry assigns it. The locale argument of
// GetLocale is not read: there is one locale to give.
constexpr sd_bus_vtable APPLICATION_VTABLE[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("ToolkitName", "s", get_toolkit_name, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("Version", "s", get_version, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_PROPERTY("AtspiVersion", "s", get_atspi_version, 0, SD_BUS_VTABLE_PROPERTY_CONST),
    SD_BUS_WRITABLE_PROPERTY("Id", "i", get_id, set_id, 0, 0),
    SD_BUS_METHOD("GetLocale", "u", "s", application_get_locale, 0),
    SD_BUS_VTABLE_END};

constexpr sd_bus_vtable COMPONENT_VTABLE[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_METHOD("GetExtents", "u", "(iiii)", get_extents, 0),
    SD_BUS_METHOD("GetPosition", "u", "ii", get_position, 0),
    SD_BUS_METHOD("GetSize", "", "ii", get_size, 0),
    SD_BUS_METHOD("GetLayer", "", "u", get_layer, 0),
    SD_BUS_METHOD("Contains", "iiu", "b", contains, 0),
    SD_BUS_VTABLE_END};

// Caret and count are offered both as properties and, for the caret, as a method, and the two
// answer alike. GetDefaultAttributes and GetDefaultAttributeSet share one handler, as there are no
// attributes.
constexpr sd_bus_vtable TEXT_VTABLE[] = {
    SD_BUS_VTABLE_START(0),
    SD_BUS_PROPERTY("CharacterCount", "i", get_character_count, 0,
                    SD_BUS_VTABLE_PROPERTY_EMITS_INVALIDATION),
    SD_BUS_PROPERTY("CaretOffset", "i", get_caret_offset, 0,
                    SD_BUS_VTABLE_PROPERTY_EMITS_INVALIDATION),
    SD_BUS_METHOD("GetText", "ii", "s", get_text, 0),
    SD_BUS_METHOD("GetCaretOffset", "", "i", get_caret, 0),
    SD_BUS_METHOD("SetCaretOffset", "i", "b", set_caret_offset, 0),
    SD_BUS_METHOD("GetNSelections", "", "i", get_n_selections, 0),
    SD_BUS_METHOD("GetSelection", "i", "ii", get_selection, 0),
    SD_BUS_METHOD("GetStringAtOffset", "iu", "sii", get_string_at_offset, 0),
    SD_BUS_METHOD("GetTextAtOffset", "iu", "sii", get_text_at_offset, 0),
    SD_BUS_METHOD("GetCharacterAtOffset", "i", "i", get_character_at_offset, 0),
    SD_BUS_METHOD("GetAttributeRun", "ib", "a{ss}ii", get_attribute_run, 0),
    SD_BUS_METHOD("GetDefaultAttributes", "", "a{ss}", get_no_attributes, 0),
    SD_BUS_METHOD("GetDefaultAttributeSet", "", "a{ss}", get_no_attributes, 0),
    SD_BUS_METHOD("GetCharacterExtents", "iu", "iiii", get_character_extents, 0),
    SD_BUS_VTABLE_END};

// The cache a client library asks for in bulk before it asks object by object: none is kept
// here, and the library asks each object (there are three).
int get_items(sd_bus_message* call, void*, sd_bus_error*) {
    // Zero elements, so the long signature needs no further arguments.
    return sd_bus_reply_method_return(call, "a((so)(so)(so)iiassusau)", 0);
}

constexpr sd_bus_vtable CACHE_VTABLE[] = {
    SD_BUS_VTABLE_START(0), SD_BUS_METHOD("GetItems", "", "a((so)(so)(so)iiassusau)", get_items, 0),
    SD_BUS_VTABLE_END};

// Which objects under the accessible prefix exist and carry `interface`.
int find(sd_bus*, const char* path, const char* interface, void* userdata, void** found,
         sd_bus_error*) {
    // sd-bus asks this for each path under the prefix before it uses a vtable, so an interface the
    // object lacks is reported as not there, and no handler runs.
    const Tree& tree = worker_of(userdata)->tree;
    const Object* object = tree.at(path);
    if (!object || !tree.has_interface(*object, interface)) return 0;
    *found = userdata;
    return 1;
}

// Enumerates the objects for introspection.
int enumerate(sd_bus*, const char*, void* userdata, char*** nodes, sd_bus_error*) {
    const auto paths = worker_of(userdata)->tree.paths();
    // One entry more than there are paths, zeroed by calloc, ends the list: three paths take four
    // pointers. Both the list and its strings come from malloc's family because sd-bus releases
    // them with free.
    auto** list = static_cast<char**>(std::calloc(paths.size() + 1, sizeof(char*)));
    if (!list) return -ENOMEM;
    for (std::size_t i = 0; i < paths.size(); ++i) list[i] = ::strdup(paths[i].c_str());
    *nodes = list;
    return 0;
}

}  // namespace

// Needs a11y to be connected. A fallback vtable serves the whole subtree below the prefix, with
// find deciding per path, so objects need no registration of their own. sd-bus keeps the pointers
// to the vtables, which is why those are static. If a step fails, the slots made so far stay until
// run clears them.
bool detail::Worker::register_objects(std::string& failure) {
    const struct {
        const char* interface;
        const sd_bus_vtable* vtable;
    } interfaces[] = {{ACCESSIBLE, ACCESSIBLE_VTABLE},
                      {APPLICATION, APPLICATION_VTABLE},
                      {COMPONENT, COMPONENT_VTABLE},
                      {TEXT, TEXT_VTABLE}};
    for (const auto& i : interfaces) {
        sd_bus_slot* raw = nullptr;
        const int r = sd_bus_add_fallback_vtable(a11y.get(), &raw, Tree::PREFIX, i.interface,
                                                 i.vtable, find, this);
        if (r < 0) {
            failure = std::string("cannot serve ") + i.interface + ": " + describe(r);
            return false;
        }
        slots.emplace_back(raw);
    }
    sd_bus_slot* raw = nullptr;
    // The cache sits at one fixed path outside find's reach, so it has a plain vtable.
    if (const int r = sd_bus_add_object_vtable(a11y.get(), &raw, "/org/a11y/atspi/cache",
                                               "org.a11y.atspi.Cache", CACHE_VTABLE, this);
        r < 0) {
        failure = "cannot serve the cache: " + describe(r);
        return false;
    }
    slots.emplace_back(raw);
    raw = nullptr;
    if (const int r = sd_bus_add_node_enumerator(a11y.get(), &raw, Tree::PREFIX, enumerate, this);
        r < 0) {
        failure = "cannot list the objects: " + describe(r);
        return false;
    }
    slots.emplace_back(raw);
    return true;
}

bool detail::Worker::emit(const Event& event, std::string& failure) {
    sd_bus_message* raw = nullptr;
    int r = sd_bus_message_new_signal(a11y.get(), &raw, event.path.c_str(), event.interface,
                                      event.member);
    const Message signal(raw);
    // The arguments follow the AT-SPI event layout "siiva{sv}": a detail, two numbers of which the
    // second is always 0 here, a value and a dictionary.
    if (r >= 0) r = sd_bus_message_append(raw, "sii", event.detail.c_str(), event.detail1, 0);
    if (r >= 0) {
        // The value is a variant whose type depends on the event: a child's reference, else a
        // text, else the integer 0. A child wins if both are set.
        if (event.child) {
            r = sd_bus_message_open_container(raw, 'v', "(so)");
            if (r >= 0) r = append_reference(raw, *event.child);
            if (r >= 0) r = sd_bus_message_close_container(raw);
        } else if (event.text) {
            r = sd_bus_message_append(raw, "v", "s", event.text->c_str());
        } else {
            r = sd_bus_message_append(raw, "v", "i", 0);
        }
    }
    // An empty dictionary, which must still be there for the signature to be complete.
    if (r >= 0) r = sd_bus_message_append(raw, "a{sv}", 0);
    if (r >= 0) r = sd_bus_send(a11y.get(), raw, nullptr);
    if (r < 0) {
        failure = "cannot send an event: " + describe(r);
        return false;
    }
    return true;
}

// The tree changes first and returns the events that tell of it. Calls from the bus are answered
// only later, in process, so a reader that asks after an event sees the tree as it stands after
// the whole batch of commands.
bool detail::Worker::apply(const Command& c, std::string& failure) {
    std::vector<Event> events;
    switch (c.kind) {
        case Command::set_window_focus:
            events = tree.window_focus(c.flag);
            break;
        case Command::set_extents:
            // No event is sent for this; the handlers read the new extents when next asked.
            tree.extents = c.extents;
            break;
        case Command::move_focus:
            events = tree.focus(c.role, c.name, c.text);
            break;
        case Command::set_name:
            events = tree.rename(c.name);
            break;
        case Command::set_text:
            events = tree.set_text(c.text);
            break;
        case Command::add_news:
            events = tree.announce(c.text);
            break;
        case Command::offer_key:
            return offer(c.key, c.answer, failure);
    }
    for (const Event& event : events) {
        if (!emit(event, failure)) return false;
    }
    return true;
}

// Does not wait for the reply, so a slow registry does not hold up the other commands. The Offer
// stays in the list until on_reply or answer_all_keys deals with it.
bool detail::Worker::offer(const Key& key, const std::function<void(bool)>& answer,
                           std::string& failure) {
    sd_bus_message* raw = nullptr;
    int r = sd_bus_message_new_method_call(
        a11y.get(), &raw, REGISTRY, "/org/a11y/atspi/registry/deviceeventcontroller",
        "org.a11y.atspi.DeviceEventController", "NotifyListenersSync");
    const Message call(raw);
    // The event as the registry takes it: type (0 pressed, 1 released), keysym, hardware
    // code, modifiers, time, text, whether it is text. The code and the modifiers go as 16-bit
    // integers, "(uinnisb)", as libatspi and the toolkits send them: at-spi2-core 2.46's
    // registry refuses its own introspection's "(uiuuisb)" with InvalidArgs.
    if (r >= 0) {
        r = sd_bus_message_append(raw, "(uinnisb)", std::uint32_t(key.pressed ? 0 : 1),
                                  std::int32_t(key.keysym), std::int16_t(key.keycode),
                                  std::int16_t(key.modifiers), key.time_ms, key.name.c_str(),
                                  int(key.is_text));
    }
    // Added before the call is made, because its address is the callback's userdata. The slot is
    // filled in afterwards; the callback cannot run in between, as it runs only from process.
    Offer& pending = offers.emplace_back(Offer{this, nullptr, answer});
    const auto on_reply = [](sd_bus_message* reply, void* userdata, sd_bus_error*) -> int {
        auto* offer = static_cast<Offer*>(userdata);
        // An int and not a bool: sd-bus reads a "b" into an int, and a bool would be overrun.
        int taken = 0;  // an error (no listener, no answer in time) is "not taken"
        if (!sd_bus_message_is_method_error(reply, nullptr) &&
            sd_bus_message_read(reply, "b", &taken) < 0) {
            taken = 0;
        }
        Worker& worker = *offer->worker;
        for (auto it = worker.offers.begin(); it != worker.offers.end(); ++it) {
            if (&*it != offer) continue;
            // splice moves the list node without copying it, so `offer` stays valid for the lines
            // below. Erasing it here would release the call's slot from within that call's own
            // callback.
            worker.answered.splice(worker.answered.end(), worker.offers, it);
            break;
        }
        if (offer->answer) offer->answer(taken != 0);
        offer->answer = nullptr;
        return 1;
    };
    sd_bus_slot* slot = nullptr;
    const auto limit = std::chrono::duration_cast<std::chrono::microseconds>(options.step_limit);
    // When the limit passes, sd-bus makes up an error reply, so on_reply runs for a silent
    // registry as well.
    if (r >= 0) r = sd_bus_call_async(a11y.get(), &slot, raw, on_reply, &pending, limit.count());
    if (r < 0) {
        offers.pop_back();
        // Uses the parameter, since the copy in the list went with pop_back.
        if (answer) answer(false);
        failure = "cannot offer a key: " + describe(r);
        return false;
    }
    pending.call.reset(slot);
    return true;
}

// Called after the serving has ended. Clearing the list drops the slots and so cancels the calls,
// and no reply can reach an Offer that is gone.
void detail::Worker::answer_all_keys() {
    for (Offer& offer : offers) {
        if (offer.answer) offer.answer(false);
        offer.answer = nullptr;
    }
    offers.clear();
    answered.clear();
}

// Each round takes the inbox, applies it, handles the bus and then sleeps until the bus or the
// wake pipe has something.
bool detail::Worker::serve(std::string& failure) {
    for (;;) {
        std::deque<Command> taken;
        {
            const std::lock_guard lock(mutex);
            if (stopping) return true;
            // Only the swap is under the lock; applying sends to the bus and may take longer, and
            // hand must not wait for that.
            taken.swap(inbox);
        }
        for (const Command& command : taken) {
            if (!apply(command, failure)) return false;
        }
        // No callback is running at this point, so the slots of finished calls can be released.
        answered.clear();
        if (!process(a11y.get(), failure) || !wait(a11y.get(), Clock::time_point::max(), failure)) {
            return false;
        }
    }
}

// Clears up in a fixed order whatever way be_present ended: keys still open are answered while the
// connection exists, commands left over are dropped, and the registrations go before the bus.
void detail::Worker::run() {
    ::pthread_setname_np(::pthread_self(), "brackwell-a11y");
    be_present();
    answer_all_keys();
    std::deque<Command> left;  // handed over and never taken (the presence was ended)
    {
        const std::lock_guard lock(mutex);
        left.swap(inbox);
    }
    drop(left);
    // A presence that is gone holds no connection: nothing the bus sends afterwards costs the
    // process anything.
    slots.clear();
    // The slots were cleared first, since each holds a reference to the bus object and would keep
    // it allocated. When the connection was never made this does nothing.
    a11y.reset();
}

// Each step needs the one before: the address, the connection, its unique name, the objects, the
// registration. Any failure sets gone with its reason and returns, leaving the clearing up to run.
// Commands handed over meanwhile wait in the inbox until serve.
void detail::Worker::be_present() {
    std::string failure;
    const std::string address = a11y_bus_address(*this, failure);
    if (address.empty()) return set_state(PresenceStatus::gone, failure);
    a11y = connect(address, "accessibility bus", failure);
    if (!a11y) return set_state(PresenceStatus::gone, failure);
    const char* unique = nullptr;
    sd_bus_get_unique_name(a11y.get(), &unique);
    // References to the tree's objects carry this name, so it must be known before anything is
    // served or sent.
    tree.bus = unique ? unique : "";
    {
        const std::lock_guard lock(mutex);
        status.unique_name = tree.bus;
    }
    // Before Embed, since the registry may call the objects while it is still answering.
    if (!register_objects(failure)) return set_state(PresenceStatus::gone, failure);

    // Registration as toolkits do it: the application's root embedded in the registry's
    // root, which is the application's parent from then on. The registry sets the
    // application's Id while it answers, so the call is served as it waits.
    sd_bus_message* raw = nullptr;
    int r = sd_bus_message_new_method_call(a11y.get(), &raw, REGISTRY, Tree::ROOT,
                                           "org.a11y.atspi.Socket", "Embed");
    const Message embed(raw);
    if (r >= 0) r = append_reference(raw, tree.reference(tree.application()));
    if (r < 0) return set_state(PresenceStatus::gone, "cannot register: " + describe(r));
    const Message reply = call(a11y.get(), raw, "the registry", failure);
    if (!reply) return set_state(PresenceStatus::gone, failure);
    const char *desktop_bus = nullptr, *desktop_path = nullptr;
    if (sd_bus_message_read(reply.get(), "(so)", &desktop_bus, &desktop_path) < 0) {
        return set_state(PresenceStatus::gone, "the registry's answer cannot be read");
    }
    // The registry's answer is the reference to its own root, kept as the application's parent.
    tree.desktop = {desktop_bus ? desktop_bus : "", desktop_path ? desktop_path : NULL_PATH};
    set_state(PresenceStatus::present);

    // serve returns true only for a stop, which is why the line after it may say "ended".
    if (!serve(failure)) return set_state(PresenceStatus::gone, failure);
    set_state(PresenceStatus::gone, "ended");
}

Presence::Presence(PresenceOptions options)
    : worker_(std::make_unique<detail::Worker>(std::move(options))) {
    // Started after the Worker is fully built. The thread keeps a plain pointer, which stays good
    // because the destructor joins before the Worker is destroyed.
    worker_->thread = std::thread([worker = worker_.get()] { worker->run(); });
}

Presence::~Presence() {
    // The stop must come before the join, or serve would never return. The joining steps look at
    // the flag as well, so destruction need not wait for their time limit.
    worker_->stop();
    worker_->thread.join();
}

void Presence::window_focus(bool focused) {
    worker_->hand({.kind = Command::set_window_focus, .flag = focused});
}
void Presence::window_extents(Extents extents) {
    worker_->hand({.kind = Command::set_extents, .extents = extents});
}
void Presence::focus(Role role, std::string name, std::string text) {
    worker_->hand({.kind = Command::move_focus,
                   .role = role,
                   .name = std::move(name),
                   .text = std::move(text)});
}
void Presence::rename(std::string name) {
    worker_->hand({.kind = Command::set_name, .name = std::move(name)});
}
void Presence::text(std::string text) {
    worker_->hand({.kind = Command::set_text, .text = std::move(text)});
}
// Before registration is complete a key is refused at once and not held in the inbox until the
// registry answers. The answer may thus run before this returns. If the presence ends between the
// check and hand, hand refuses the key in the same way.
void Presence::offer_key(Key key, std::function<void(bool taken)> answer) {
    if (status().state != PresenceStatus::present) {
        if (answer) answer(false);
        return;
    }
    worker_->hand({.kind = Command::offer_key, .key = std::move(key), .answer = std::move(answer)});
}
void Presence::announce(std::string news) {
    worker_->hand({.kind = Command::add_news, .text = std::move(news)});
}

PresenceStatus Presence::status() const {
    // The copy that is returned is made while the lock is held, so state and reason belong
    // together.
    const std::lock_guard lock(worker_->mutex);
    return worker_->status;
}

}  // namespace brackwell::a11y
