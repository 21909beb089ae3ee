#include "speech/channel.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "speech/ssip.h"

extern char** environ;

namespace brackwell::speech {

namespace {

using namespace std::chrono_literals;
using ssip::Clock;
using ssip::Fault;
using ssip::Verdict;

// While this many messages wait, the server is behind: stale words are dropped first.
constexpr std::size_t BEHIND = 8;
// Never more than this many wait; beyond it the server is of no use.
constexpr std::size_t QUEUE_LIMIT = 256;
// The longest text kept of one message (a position read by P is under 1 KiB).
constexpr std::size_t TEXT_LIMIT = 16 * 1024;

// A part of the client's name as the protocol allows it: letters, digits, '-' and '_'.
std::string name_part(std::string part) {
    for (char& c : part) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!plain) c = '_';
    }
    return part.empty() ? "unknown" : part;
}

// The user's name without asking the system's user database (which may wait on a network).
std::string user_name() {
    for (const char* name : {"USER", "LOGNAME"}) {
        if (const char* value = std::getenv(name); value && *value) return value;
    }
    return "uid" + std::to_string(::getuid());
}

// "10 s", "0.3 s".
std::string seconds(std::chrono::milliseconds limit) {
    char text[32];
    const auto ms = static_cast<long long>(limit.count());
    if (ms % 1000 == 0) {
        std::snprintf(text, sizeof text, "%lld s", ms / 1000);
    } else {
        std::snprintf(text, sizeof text, "%lld.%lld s", ms / 1000, ms % 1000 / 100);
    }
    return text;
}

}  // namespace

struct Channel::State {
    ChannelOptions options;
    std::variant<ssip::Address, std::string> address;  // or why there is none
    std::string client_name;                           // "user:brackwell:main"
    std::vector<std::string> environment;              // for a server the worker starts

    mutable std::mutex mutex;
    std::condition_variable wake;      // a message was queued, or the end has come
    std::condition_variable finished;  // the worker has returned, or a failure call ended
    std::deque<std::pair<Priority, std::string>> queue;
    bool sending = false;  // the worker holds a message taken from the queue
    bool ending = false;
    bool down = false;
    bool done = false;
    bool calling_back = false;  // on_failure is under way
    std::string failure;
    bool failure_taken = false;
};

namespace {

using State = Channel::State;

// The line is down for good: what is queued is dropped, the reason kept for take_failure, and
// the owner told (without the lock, and never once the end has begun).
void go_down(State& state, std::string reason) {
    std::unique_lock lock(state.mutex);
    if (state.down) return;
    state.down = true;
    state.failure = std::move(reason);
    state.queue.clear();
    state.sending = false;
    if (state.ending || !state.options.on_failure) return;
    state.calling_back = true;
    lock.unlock();
    state.options.on_failure();
    lock.lock();
    state.calling_back = false;
    state.finished.notify_all();
}

// Starts the user's server as its client library would (`--spawn` starts nothing when the
// user's configuration disables that), from an argument list, with no shell, and waits for
// the starter to finish within `deadline`.
void start_server(const State& state, const ssip::Address& address, Clock::time_point deadline) {
    const std::string& program = state.options.program;
    std::vector<std::string> args = {program,       "--spawn",       "--communication-method",
                                     "unix_socket", "--socket-path", address.path};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = state.environment;
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (const int fd : {0, 1, 2}) {
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY,
                                         0);
    }
    // The server outlives the game: it must hold none of the game's files (the window's
    // connection among them), nor its signal mask, nor its terminal's Ctrl-C.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes,
                             POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    const int error =
        ::posix_spawnp(&pid, program.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw Fault{"cannot start " + program + ": " + std::strerror(error)};

    int status = 0;
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) break;
        if (ended < 0 && errno != EINTR) return;  // reaped elsewhere: try the socket
        if (Clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
            throw Fault{program + " did not start within " + seconds(state.options.start_limit)};
        }
        std::this_thread::sleep_for(10ms);
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        throw Fault{
            program + " --spawn failed (status " +
            std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status)) +
            "); its log is in the runtime directory's speech-dispatcher/log"};
    }
}

// Connects, starting the server when none runs at the default address and that is allowed.
ssip::Connection connect(const State& state) {
    if (const auto* reason = std::get_if<std::string>(&state.address)) throw Fault{*reason};
    const auto& address = std::get<ssip::Address>(state.address);
    int absent = 0;
    if (auto connection = ssip::Connection::open(address, state.options.reply_limit, absent)) {
        return std::move(*connection);
    }
    const std::string where = address.inet ? address.host + ":" + address.port : address.path;
    if (address.given || address.inet || !state.options.start_server) {
        throw Fault{"no speech server at " + where + ": " + std::strerror(absent)};
    }
    const auto deadline = Clock::now() + state.options.start_limit;
    start_server(state, address, deadline);
    // The starter may end a moment before the server takes connections.
    for (;;) {
        if (auto connection = ssip::Connection::open(address, state.options.reply_limit, absent)) {
            return std::move(*connection);
        }
        if (Clock::now() >= deadline) {
            throw Fault{"no speech server at " + where + " after starting " +
                        state.options.program + ": " + std::strerror(absent)};
        }
        std::this_thread::sleep_for(20ms);
    }
}

// The session on one connection: the commands the game sends, each one line here. A refused
// command costs what it was for; a fault throws and ends the line.
class Session {
  public:
    Session(ssip::Connection connection, const std::string& client_name)
        : connection_(std::move(connection)) {
        connection_.command("SET SELF CLIENT_NAME " + client_name);
    }

    // Speaks `text` at `priority`; false when the server refused it.
    bool speak(Priority priority, std::string_view text) {
        const char* wanted = priority == Priority::text ? "TEXT" : "MESSAGE";
        if (priority_ != wanted) {
            if (connection_.command(std::string("SET SELF PRIORITY ") + wanted) != Verdict::taken) {
                priority_.clear();
                return false;
            }
            priority_ = wanted;
        }
        // The data goes only after the server has said it will take it as data.
        if (connection_.command("SPEAK") != Verdict::taken) return false;
        return connection_.data(ssip::speak_data(text)) == Verdict::taken;
    }

    void quit() { connection_.command("QUIT"); }

  private:
    ssip::Connection connection_;
    std::string priority_;  // as last set; empty when unknown
};

// The next message to hand over; none at the end with nothing left to hand over.
std::optional<std::pair<Priority, std::string>> next_message(State& state) {
    std::unique_lock lock(state.mutex);
    state.sending = false;
    state.wake.wait(lock, [&] { return state.ending || !state.queue.empty(); });
    if (state.queue.empty()) return std::nullopt;
    auto next = std::move(state.queue.front());
    state.queue.pop_front();
    state.sending = true;
    return next;
}

// The worker: connects, then hands every message over until the end; any fault ends the line.
void work(State& state) {
    try {
        Session session(connect(state), state.client_name);
        while (auto next = next_message(state)) session.speak(next->first, next->second);
        session.quit();
    } catch (const Fault& fault) {
        go_down(state, fault.reason);
    } catch (const std::exception& error) {
        go_down(state, error.what());
    }
}

}  // namespace

Channel::Channel(ChannelOptions options) : state_(std::make_shared<State>()) {
    state_->options = std::move(options);
    state_->address = ssip::address_from_environment();
    state_->client_name =
        name_part(user_name()) + ":" + name_part(state_->options.client) + ":main";
    for (char** e = environ; e && *e; ++e) state_->environment.emplace_back(*e);
    std::thread([state = state_] {
        work(*state);
        std::lock_guard lock(state->mutex);
        state->done = true;
        state->finished.notify_all();
    }).detach();
}

// The worker is detached from the start and shares the state: waiting for it is bounded, and
// one still waiting on the server finishes within its limits alone.
Channel::~Channel() {
    std::unique_lock lock(state_->mutex);
    state_->ending = true;
    state_->wake.notify_all();
    state_->finished.wait(lock, [&] { return !state_->calling_back; });
    state_->finished.wait_for(lock, state_->options.goodbye, [&] { return state_->done; });
}

void Channel::say(Priority priority, std::string text) {
    if (text.size() > TEXT_LIMIT) {
        std::size_t cut = TEXT_LIMIT;  // at a character's start
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    std::unique_lock lock(state_->mutex);
    if (state_->down) return;
    auto& queue = state_->queue;
    const auto drop = [&](Priority kind) {
        std::erase_if(queue, [&](const auto& m) { return m.first == kind; });
    };
    if (priority == Priority::text || queue.size() >= BEHIND) drop(Priority::text);
    if (priority == Priority::answer && queue.size() >= BEHIND) drop(Priority::answer);
    if (queue.size() >= QUEUE_LIMIT) drop(Priority::answer);
    if (queue.size() >= QUEUE_LIMIT) {
        if (priority != Priority::message) return;
        lock.unlock();
        return go_down(*state_, "the speech server falls too far behind");
    }
    queue.emplace_back(priority, std::move(text));
    state_->wake.notify_all();
}

std::optional<std::string> Channel::take_failure() {
    std::lock_guard lock(state_->mutex);
    if (!state_->down || state_->failure_taken) return std::nullopt;
    state_->failure_taken = true;
    return state_->failure;
}

bool Channel::settled() const {
    std::lock_guard lock(state_->mutex);
    return state_->down || (state_->queue.empty() && !state_->sending);
}

}  // namespace brackwell::speech
