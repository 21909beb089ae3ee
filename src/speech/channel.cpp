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
#include <map>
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
// How long a cancel waits for the voice to start the last message handed over; a voice
// starts in milliseconds.
constexpr auto START_WAIT = 500ms;
constexpr auto BEGUN_WAIT = 50ms;
// The longest text kept of one message (a position read by P is under 1 KiB).
constexpr std::size_t TEXT_LIMIT = 16 * 1024;
// How long news while the window is away waits for more to go with it. speech-dispatcher speaks
// only the last of progress messages that come while something is spoken: the opponent's move
// and the result found a frame after it go as one message.
constexpr auto JOIN_WAIT = 250ms;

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

// Whether `code` may go into a command line as a language: letters, digits, '-' and '_'.
bool language_code(std::string_view code) {
    if (code.empty() || code.size() > 35) return false;
    return std::all_of(code.begin(), code.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_';
    });
}

struct Message {
    Priority priority;
    std::string text;
    ssip::Clock::time_point at;  // when it was said
};

}  // namespace

struct Channel::State {
    ChannelOptions options;
    std::variant<ssip::Address, std::string> address;  // or why there is none
    std::string client_name;                           // "user:brackwell:main"
    std::string language;                              // checked; empty: none is set
    std::vector<std::string> environment;              // for a server the worker starts

    mutable std::mutex mutex;
    std::condition_variable wake;      // a message was queued, or the end has come
    std::condition_variable finished;  // the worker has returned, or a failure call ended
    std::deque<Message> queue;
    bool sending = false;        // the worker holds a message taken from the queue
    bool cancel_wanted = false;  // cancel() was called; the worker sends CANCEL SELF next
    // step_aside() was called: the texts of the news to say again after the cancel, if the
    // server has not ended them yet.
    std::vector<std::string> news;
    bool come_back_wanted = false;  // come_back() was called; the worker acts on it next
    bool ending = false;
    bool down = false;
    bool absent = false;  // down, and no server there that may be started: a message retries
    bool done = false;
    bool calling_back = false;           // on_failure is under way
    std::optional<std::string> failure;  // the last outage's reason, until it is taken
};

namespace {

using State = Channel::State;

// While the line is down one message waits for it: the newest, but a text never in the place
// of an earlier message of another kind (a move's words outweigh the cursor or "thinking").
void keep_one(std::deque<Message>& queue) {
    if (queue.size() <= 1) return;
    const auto kept = std::find_if(queue.rbegin(), queue.rend(),
                                   [](const Message& m) { return m.priority != Priority::text; });
    Message waiting = std::move(kept == queue.rend() ? queue.back() : *kept);
    queue.clear();
    queue.push_back(std::move(waiting));
}

// The line is down (`absent`: no server there that may be started): the reason kept for
// take_failure and the owner told once per outage (without the lock, and never once the end has
// begun). What is queued, `in_hand` the oldest of it, is dropped, but for one message
// (keep_one) when `keep_newest`.
void go_down(State& state, std::string reason, bool keep_newest,
             std::optional<Message> in_hand = std::nullopt, bool absent = false) {
    std::unique_lock lock(state.mutex);
    state.absent = absent;
    auto& queue = state.queue;
    if (keep_newest && in_hand) queue.push_front(std::move(*in_hand));
    if (!keep_newest) queue.clear();
    keep_one(queue);
    state.sending = false;
    if (state.down) return;
    state.down = true;
    state.failure = std::move(reason);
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

// No server listens where the game looks, and none is to be started there.
struct NoServer {
    std::string reason;
};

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
        throw NoServer{"no speech server at " + where + ": " + std::strerror(absent)};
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
// command costs what it was for; a fault throws and ends the session.
class Session {
  public:
    Session(ssip::Connection connection, const State& state) : connection_(std::move(connection)) {
        connection_.command("SET SELF CLIENT_NAME " + state.client_name);
        if (!state.language.empty()) connection_.command("SET SELF LANGUAGE " + state.language);
        // The ends of messages tell whether an older reading may still be stopped; the begin
        // of the last one, whether a cancel may go (see settle_start).
        notified_ = true;
        for (const char* event : {"BEGIN", "END", "CANCEL"}) {
            const std::string command = std::string("SET SELF NOTIFICATION ") + event + " on";
            if (connection_.command(command) != Verdict::taken) notified_ = false;
        }
    }

    // Speaks `text` at `priority`; false when the server refused it. `handed` is set once its
    // data goes out, after which the server may have it.
    bool speak(Priority priority, std::string_view text, bool& handed) {
        note_ends();
        if (priority == Priority::reading) stop_older_reading();
        const char* wanted = priority == Priority::text   ? "TEXT"
                             : priority == Priority::away ? "PROGRESS"
                                                          : "MESSAGE";
        if (priority_ != wanted) {
            if (connection_.command(std::string("SET SELF PRIORITY ") + wanted) != Verdict::taken) {
                priority_.clear();
                return false;
            }
            priority_ = wanted;
        }
        // The data goes only after the server has said it will take it as data.
        if (connection_.command("SPEAK") != Verdict::taken) return false;
        handed = true;
        if (connection_.data(ssip::speak_data(text)) != Verdict::taken) return false;
        note_queued(priority, text);
        return true;
    }

    // Stops what the server speaks or holds of this client; then says again, at away
    // priority and in order, the messages handed over whose text is among `news` and that the
    // server has not ended.
    void cancel(const std::vector<std::string>& news = {}) {
        settle_start();
        std::vector<std::string> again;
        for (const long id : waiting_) {
            const auto text = texts_.find(id);
            if (text == texts_.end()) continue;
            if (std::find(news.begin(), news.end(), text->second) != news.end()) {
                again.push_back(text->second);
            }
        }
        connection_.command("CANCEL SELF");
        settle_cancel();
        waiting_.clear();
        texts_.clear();
        away_.clear();
        reading_.reset();
        if (again.empty()) return;
        std::string joined = again.front();
        for (std::size_t i = 1; i < again.size(); ++i) joined += ". " + again[i];
        bool handed = false;
        speak(Priority::away, joined, handed);
    }

    // The window is back: the away news the server has not spoken (it drops or holds progress
    // messages for other clients' words, or cuts one for a message) is said again, as one
    // message; one being spoken now is left to end.
    void come_back() {
        note_ends();
        std::string joined;
        for (const auto& [id, news] : away_) {
            if (!news.speaking) joined += (joined.empty() ? "" : ". ") + news.text;
        }
        away_.clear();
        if (joined.empty()) return;
        bool handed = false;
        speak(Priority::message, joined, handed);
    }

    void quit() { connection_.command("QUIT"); }

  private:
    // speech-dispatcher can miss a cancel that comes while its voice starts a message (its
    // generic voice speaks that message to its end, and the server answers late): a cancel
    // waits, briefly, until the last message handed over has begun (and a moment more) or ended.
    void settle_start() {
        const auto deadline = Clock::now() + START_WAIT;
        note_ends();
        while (starting_ && connection_.await_more(deadline)) note_ends();
        if (!starting_ && begun_) std::this_thread::sleep_until(*begun_ + BEGUN_WAIT);
        starting_.reset();
        begun_.reset();
    }

    // speech-dispatcher drops a progress message that comes while it still winds down one it
    // has just cancelled (seen: away news right after the window's cancel never spoken): a
    // cancel waits, briefly, until the server has ended every message of the game's it held.
    void settle_cancel() {
        const auto deadline = Clock::now() + START_WAIT;
        note_ends();
        while (!unended_.empty() && connection_.await_more(deadline)) note_ends();
        unended_.clear();
    }

    // Records the message just queued when it must not be cut, or is the newest reading.
    void note_queued(Priority priority, std::string_view text) {
        const auto id = connection_.queued_id();
        starting_ = id;
        begun_.reset();
        if (notified_ && id && unended_.size() < 64) unended_.push_back(*id);
        if (notified_ && id && priority == Priority::away) away_[*id] = {std::string(text), false};
        if (!notified_ || !id) {
            unsure_ = true;
        } else if (priority == Priority::reading) {
            reading_ = id;
        } else if (priority != Priority::text) {
            // Beyond this many, ends the server never sent are more likely than a long queue.
            if (waiting_.size() >= 64) unsure_ = true;
            waiting_.push_back(*id);
            texts_[*id] = text;
        }
    }

    // Forgets the messages the server has ended or cancelled.
    void note_ends() {
        for (const ssip::Event& event : connection_.events()) {
            if (starting_ == event.message) {
                starting_.reset();
                if (event.code == 701) begun_ = Clock::now();
            }
            if (const auto news = away_.find(event.message); news != away_.end()) {
                news->second.speaking = event.code == 701;  // begun; cut (703) is not spoken
                if (event.code == 702) away_.erase(news);   // spoken to its end
            }
            if (event.code != 702 && event.code != 703) continue;
            std::erase(waiting_, event.message);
            std::erase(unended_, event.message);
            texts_.erase(event.message);
            if (reading_ == event.message) reading_.reset();
        }
    }

    // The older reading, still at the server, is stopped when only readings and texts would be.
    void stop_older_reading() {
        if (!reading_ || unsure_ || !waiting_.empty()) return;
        settle_start();
        connection_.command("CANCEL SELF");
        reading_.reset();
    }

    ssip::Connection connection_;
    std::string priority_;  // as last set; empty when unknown
    bool notified_ = false;
    bool unsure_ = false;        // some message's end cannot be known: no reading is stopped
    std::vector<long> waiting_;  // messages not to be cut, not yet ended at the server
    std::map<long, std::string> texts_;  // their texts
    std::vector<long> unended_;          // every message handed over, not yet ended
    struct AwayNews {
        std::string text;
        bool speaking = false;  // begun, and not yet ended or cut
    };
    std::map<long, AwayNews> away_;  // away news not yet spoken to its end
    std::optional<long> reading_;    // the newest reading, not yet ended at the server
    std::optional<long> starting_;   // the last message handed over, not yet begun or ended
    std::optional<Clock::time_point> begun_;  // when it began, if it has
};

// What the worker does next.
struct Next {
    enum Kind { speak, cancel, come_back, lost, end } kind;
    Message message = {};
    std::vector<std::string> news = {};  // for a cancel: what to say again
};

// The next thing to do: a cancel asked for, a message to hand over, the line lost (it went
// down while the worker spoke), or the end with nothing left to hand over.
Next next_message(State& state) {
    std::unique_lock lock(state.mutex);
    state.sending = false;
    for (;;) {
        state.wake.wait(lock, [&] {
            return state.ending || state.down || state.cancel_wanted || state.come_back_wanted ||
                   !state.queue.empty();
        });
        if (state.down) return {Next::lost};
        if (state.cancel_wanted) {
            state.cancel_wanted = false;
            state.sending = true;
            return {Next::cancel, {}, std::exchange(state.news, {})};
        }
        if (state.come_back_wanted) {
            state.come_back_wanted = false;
            state.sending = true;
            return {Next::come_back};
        }
        if (state.queue.empty()) return {Next::end};
        // Away news alone waits a moment for more to go with it.
        const auto due = state.queue.front().at + JOIN_WAIT;
        if (state.queue.front().priority != Priority::away || state.queue.size() > 1 ||
            state.ending || Clock::now() >= due) {
            break;
        }
        state.wake.wait_until(lock, due, [&] {
            return state.ending || state.down || state.cancel_wanted || state.queue.size() != 1;
        });
    }
    Next next{Next::speak, std::move(state.queue.front())};
    state.queue.pop_front();
    while (next.message.priority == Priority::away && !state.queue.empty() &&
           state.queue.front().priority == Priority::away) {
        next.message.text += ". " + state.queue.front().text;
        state.queue.pop_front();
    }
    state.sending = true;
    return next;
}

// The waits between attempts to connect: none after a line that spoke, then `first`, doubling
// up to `limit`.
struct Retry {
    std::chrono::milliseconds first, limit, wait;
    std::chrono::milliseconds next() {
        const auto now = wait;
        wait = wait.count() == 0 ? first : std::min(2 * wait, limit);
        return now;
    }
};

// The line is up again: it was down, or is new.
void come_up(State& state) {
    std::lock_guard lock(state.mutex);
    state.down = false;
    state.absent = false;
    state.cancel_wanted = false;  // a new connection holds nothing to cancel
    state.news.clear();
    state.come_back_wanted = false;
}

// Hands every message over on `session` until the end (true) or the line goes down (false);
// `in_hand` is the message being handed over, `handed` whether its data went out.
bool serve(State& state, Session& session, Retry& retry, std::optional<Message>& in_hand,
           bool& handed) {
    for (;;) {
        Next next = next_message(state);
        if (next.kind == Next::end) return true;
        if (next.kind == Next::lost) return false;
        if (next.kind == Next::cancel) {
            session.cancel(next.news);
            continue;
        }
        if (next.kind == Next::come_back) {
            session.come_back();
            continue;
        }
        in_hand = std::move(next.message);
        handed = false;
        if (session.speak(in_hand->priority, in_hand->text, handed)) retry.wait = {};
        in_hand.reset();
    }
}

// Waits for the next attempt to connect: until the retry's wait has passed, or a message comes
// while no server was there. False at the end.
bool await_retry(State& state, Retry& retry) {
    std::unique_lock lock(state.mutex);
    const auto at = Clock::now() + retry.next();
    state.wake.wait_until(lock, at,
                          [&] { return state.ending || (state.absent && !state.queue.empty()); });
    return !state.ending;
}

// The worker: connects, hands every message over until the end, and connects again after
// every fault.
void work(State& state) {
    Retry retry{state.options.retry_first, state.options.retry_limit, state.options.retry_first};
    do {
        std::optional<Message> in_hand;
        bool handed = false;
        bool up = false;
        try {
            Session session(connect(state), state);
            come_up(state);
            up = true;
            if (serve(state, session, retry, in_hand, handed)) return session.quit();
            continue;  // too far behind: the line is already down
        } catch (const NoServer& absent) {
            go_down(state, absent.reason, false, std::nullopt, true);
        } catch (const Fault& fault) {
            // A message the server may have taken is not sent twice.
            go_down(state, fault.reason, up, handed ? std::nullopt : std::move(in_hand));
        } catch (const std::exception& error) {
            go_down(state, error.what(), false);
        }
    } while (await_retry(state, retry));
}

}  // namespace

Channel::Channel(ChannelOptions options) : state_(std::make_shared<State>()) {
    state_->options = std::move(options);
    state_->address = ssip::address_from_environment();
    state_->client_name =
        name_part(user_name()) + ":" + name_part(state_->options.client) + ":main";
    // It comes from the environment: anything else might pass for a second command.
    if (language_code(state_->options.language)) state_->language = state_->options.language;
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
    auto& queue = state_->queue;
    const auto drop = [&](Priority kind) {
        std::erase_if(queue, [&](const Message& m) { return m.priority == kind; });
    };
    if (priority == Priority::text || queue.size() >= BEHIND) drop(Priority::text);
    if (priority == Priority::reading) drop(Priority::reading);
    if (priority == Priority::answer && queue.size() >= BEHIND) drop(Priority::answer);
    if (queue.size() >= QUEUE_LIMIT) drop(Priority::answer);
    if (queue.size() >= QUEUE_LIMIT) {
        if (priority != Priority::message && priority != Priority::away) return;
        queue.clear();
        lock.unlock();
        return go_down(*state_, "the speech server falls too far behind", true,
                       Message{priority, std::move(text), Clock::now()});
    }
    queue.push_back(Message{priority, std::move(text), Clock::now()});
    if (state_->down) keep_one(queue);  // one message waits for the line to come back
    state_->wake.notify_all();
}

void Channel::cancel() {
    std::lock_guard lock(state_->mutex);
    state_->queue.clear();
    state_->news.clear();
    if (!state_->down) state_->cancel_wanted = true;
    state_->wake.notify_all();
}

void Channel::step_aside(std::vector<std::string> news) {
    std::lock_guard lock(state_->mutex);
    const auto is_news = [&news](const Message& m) {
        return m.priority == Priority::away ||
               (m.priority == Priority::message &&
                std::find(news.begin(), news.end(), m.text) != news.end());
    };
    std::erase_if(state_->queue, [&](const Message& m) { return !is_news(m); });
    for (Message& m : state_->queue) m.priority = Priority::away;
    state_->news = std::move(news);
    if (!state_->down) state_->cancel_wanted = true;
    state_->wake.notify_all();
}

void Channel::come_back() {
    std::lock_guard lock(state_->mutex);
    if (!state_->down) state_->come_back_wanted = true;
    state_->wake.notify_all();
}

std::optional<std::string> Channel::take_failure() {
    std::lock_guard lock(state_->mutex);
    return std::exchange(state_->failure, std::nullopt);
}

bool Channel::settled() const {
    std::lock_guard lock(state_->mutex);
    return state_->down || (state_->queue.empty() && !state_->sending && !state_->cancel_wanted &&
                            !state_->come_back_wanted);
}

}  // namespace brackwell::speech
