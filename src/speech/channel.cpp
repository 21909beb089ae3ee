#include "speech/channel.h"

#include <dlfcn.h>
#include <signal.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace brackwell::speech {

namespace {

// The few parts of the client library's interface that the channel uses, as it declares them.
struct SpdConnection;
enum SpdPriority { SPD_MESSAGE = 2, SPD_TEXT = 3 };
enum SpdMode { SPD_MODE_SINGLE = 0 };
using SpdOpen2 = SpdConnection* (*)(const char* client_name, const char* connection_name,
                                    const char* user_name, int mode, const void* address,
                                    int autospawn, char** error_result);
using SpdSay = int (*)(SpdConnection*, int priority, const char* text);
using SpdClose = void (*)(SpdConnection*);

struct Library {
    SpdOpen2 open2 = nullptr;
    SpdSay say = nullptr;
    SpdClose close = nullptr;
};

// Loads the library and finds its functions; the reason when it cannot. The library stays
// loaded until the process ends: a worker may still be inside it when the Channel goes.
std::optional<Library> load(const std::string& name, std::string& reason) {
    void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = ::dlerror();
        reason = error ? error : "cannot load " + name;
        return std::nullopt;
    }
    Library library;
    library.open2 = reinterpret_cast<SpdOpen2>(::dlsym(handle, "spd_open2"));
    library.say = reinterpret_cast<SpdSay>(::dlsym(handle, "spd_say"));
    library.close = reinterpret_cast<SpdClose>(::dlsym(handle, "spd_close"));
    if (!library.open2 || !library.say || !library.close) {
        reason = name + " lacks spd_open2, spd_say or spd_close";
        return std::nullopt;
    }
    return library;
}

// The client library formats its commands in buffers of its own, shared by all connections:
// one call into it at a time in the whole process. Never destroyed, as a worker left behind
// at the end may still hold it.
std::mutex& library_use() {
    static std::mutex& use = *new std::mutex;
    return use;
}

// The server's reason on one line, without its trailing line end.
std::string one_line(std::string text) {
    std::replace(text.begin(), text.end(), '\n', ' ');
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

}  // namespace

struct Channel::State {
    ChannelOptions options;
    mutable std::mutex mutex;
    std::condition_variable wake;      // a message was queued, or the end has come
    std::condition_variable finished;  // the worker has returned
    std::deque<std::pair<Priority, std::string>> queue;
    bool sending = false;  // the worker holds a message taken from the queue
    bool ending = false;
    bool down = false;
    bool done = false;
    std::string failure;
    bool failure_taken = false;
};

namespace {

using State = Channel::State;

// The line is down for good: what is queued is dropped, the reason kept for take_failure.
void go_down(State& state, std::string reason) {
    std::lock_guard lock(state.mutex);
    state.down = true;
    state.failure = std::move(reason);
    state.queue.clear();
    state.sending = false;
}

// The worker: loads the library, connects, then hands every message over until the end.
void work(const std::shared_ptr<State>& state) {
    // A write to a server that has gone fails here with EPIPE rather than end the process,
    // whatever the program does with SIGPIPE: the signal is blocked in this thread alone.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    std::string reason;
    const auto library = load(state->options.library, reason);
    if (!library) return go_down(*state, reason);
    char* error = nullptr;
    std::unique_lock use(library_use());
    SpdConnection* connection =
        library->open2(state->options.client.c_str(), "main", nullptr, SPD_MODE_SINGLE, nullptr,
                       state->options.start_server ? 1 : 0, &error);
    if (!connection) {
        reason = error ? one_line(error) : "cannot connect to speech-dispatcher";
        std::free(error);
        return go_down(*state, reason);
    }
    std::free(error);
    use.unlock();
    for (;;) {
        std::pair<Priority, std::string> next;
        {
            std::unique_lock lock(state->mutex);
            state->sending = false;
            state->wake.wait(lock, [&] { return state->ending || !state->queue.empty(); });
            if (state->queue.empty()) break;  // the end, with nothing left to hand over
            next = std::move(state->queue.front());
            state->queue.pop_front();
            state->sending = true;
        }
        const int priority = next.first == Priority::text ? SPD_TEXT : SPD_MESSAGE;
        use.lock();
        if (library->say(connection, priority, next.second.c_str()) < 0) {
            // A server that went away: the line is down; the game goes on without speech.
            library->close(connection);
            use.unlock();
            return go_down(*state, "speech-dispatcher stopped answering");
        }
        use.unlock();
    }
    use.lock();
    library->close(connection);
}

}  // namespace

Channel::Channel(ChannelOptions options) : state_(std::make_shared<State>()) {
    state_->options = std::move(options);
    std::thread([state = state_] {
        work(state);
        std::lock_guard lock(state->mutex);
        state->done = true;
        state->finished.notify_all();
    }).detach();
}

// The worker is detached from the start and shares the state: waiting for it is bounded, and
// one that never returns (a hung server) costs nothing but its thread until the process ends.
Channel::~Channel() {
    std::unique_lock lock(state_->mutex);
    state_->ending = true;
    state_->wake.notify_all();
    state_->finished.wait_for(lock, state_->options.goodbye, [&] { return state_->done; });
}

void Channel::say(Priority priority, std::string text) {
    std::lock_guard lock(state_->mutex);
    if (state_->down) return;
    if (priority == Priority::text) {
        std::erase_if(state_->queue, [](const auto& m) { return m.first == Priority::text; });
    }
    state_->queue.emplace_back(priority, std::move(text));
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
