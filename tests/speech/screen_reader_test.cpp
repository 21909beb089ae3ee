// Whether the desktop's screen reader is on, asked of a session bus of the test's own: with no
// bus, with a bus on which the accessibility launcher does not run (and must not be started),
// with a stand-in launcher that answers, and with buses that never answer; then the switch
// watched as the desktop flips it, and the watch against buses that misbehave.
#include "speech/screen_reader.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "support/a11y_bus.h"
#include "support/silent_bus.h"

namespace brackwell::speech {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::AccessibilityLauncher;
using test::send_everywhere;
using test::SessionBus;
using test::SilentBus;
using test::StandInApplication;
using test::StandInLauncher;

// A client that does not own org.a11y.Bus sends the launcher's PropertiesChanged all the same.
void send_as_another_sender(const std::string& address) {
    DBusError error;
    dbus_error_init(&error);
    DBusConnection* other = dbus_connection_open_private(address.c_str(), &error);
    ASSERT_TRUE(other && dbus_bus_register(other, &error)) << error.message;
    send_everywhere(other, "org.a11y.Status");
    dbus_connection_close(other);
    dbus_connection_unref(other);
}

// A bus of the test's own that authenticates, answers Hello and then misbehaves: it floods the
// watch with signals, sends a message longer than any the watch takes, sends bytes that are no
// message, says that the launcher runs and answers its Get with a string (lies), or answers
// nothing more (hangs); or it answers as a bus where the launcher does not run (quiet). Its one
// connection's end is seen in closed().
class ScriptedBus {
  public:
    enum Kind { floods, huge, garbage, lies, hangs, quiet };
    explicit ScriptedBus(Kind kind) {
        std::string pattern = (fs::temp_directory_path() / "brackwell-scripted-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        std::strncpy(where.sun_path, (dir_ / "bus").c_str(), sizeof where.sun_path - 1);
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&where), sizeof where);
        ::listen(listener_, 8);
        thread_ = std::thread([this, kind] { serve(kind); });
    }
    ~ScriptedBus() {
        stop_ = true;
        thread_.join();
        if (client_ >= 0) ::close(client_);
        ::close(listener_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string address() const { return "unix:path=" + (dir_ / "bus").string(); }
    bool closed() const { return closed_; }

  private:
    void serve(Kind kind) {
        while (!stop_ && client_ < 0) {
            client_ = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK);
            if (client_ < 0) std::this_thread::sleep_for(5ms);
        }
        if (!read_until("\r\n") || !write_all("OK 0123456789abcdef0123456789abcdef\r\n") ||
            !read_until("BEGIN\r\n")) {
            return;
        }
        in_.erase(0, in_.find("BEGIN\r\n") + 7);
        while (DBusMessage* call = next_call()) {
            const bool hello = std::strcmp(dbus_message_get_member(call), "Hello") == 0;
            DBusMessage* reply = answer(call, kind);
            dbus_message_unref(call);
            if (reply && !send_message(reply)) return;
            if (hello && kind == huge) {
                // A signal whose body would be 256 MiB.
                write_all(std::string("l\4\0\1\0\0\0\x10\1\0\0\0\0\0\0\0", 16));
            }
            if (hello && kind == garbage) write_all("this is not a message at all\r\n");
            // Once both rules and the owner are answered, the watch has reported "off".
            if (!hello && kind == floods && ++answered_ == 3) return flood();
        }
    }
    // What the bus says to `call`, if anything.
    static DBusMessage* answer(DBusMessage* call, Kind kind) {
        const std::string member = dbus_message_get_member(call);
        DBusMessage* reply = nullptr;
        if (member == "Hello" || (kind == lies && member == "GetNameOwner")) {
            reply = dbus_message_new_method_return(call);
            const char* name = member == "Hello" ? ":1.1" : ":1.7";
            dbus_message_append_args(reply, DBUS_TYPE_STRING, &name, DBUS_TYPE_INVALID);
        } else if (kind == hangs) {
            return nullptr;
        } else if (member == "GetNameOwner") {
            reply = dbus_message_new_error(call, "org.freedesktop.DBus.Error.NameHasNoOwner",
                                           "no such name");
        } else if (member == "Get") {
            reply = dbus_message_new_method_return(call);
            DBusMessageIter top, variant;
            dbus_message_iter_init_append(reply, &top);
            dbus_message_iter_open_container(&top, DBUS_TYPE_VARIANT, "s", &variant);
            const char* yes = "yes";
            dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &yes);
            dbus_message_iter_close_container(&top, &variant);
        } else {
            reply = dbus_message_new_method_return(call);
        }
        dbus_message_set_sender(reply, "org.freedesktop.DBus");
        return reply;
    }
    // Signals of the bus's own, as fast as the watch takes them, until it goes.
    void flood() {
        DBusMessage* signal = dbus_message_new_signal("/org/freedesktop/DBus",
                                                      "org.freedesktop.DBus", "NameOwnerChanged");
        const char* name = "org.example.Other";
        const char* none = "";
        dbus_message_append_args(signal, DBUS_TYPE_STRING, &name, DBUS_TYPE_STRING, &none,
                                 DBUS_TYPE_STRING, &none, DBUS_TYPE_INVALID);
        dbus_message_set_sender(signal, "org.freedesktop.DBus");
        while (send_message(dbus_message_ref(signal))) {
        }
        dbus_message_unref(signal);
    }
    DBusMessage* next_call() {
        for (;;) {
            const int needed = dbus_message_demarshal_bytes_needed(in_.data(), int(in_.size()));
            if (needed > 0 && in_.size() >= std::size_t(needed)) {
                DBusError error;
                dbus_error_init(&error);
                DBusMessage* message = dbus_message_demarshal(in_.data(), needed, &error);
                in_.erase(0, std::size_t(needed));
                return message;
            }
            if (needed < 0 || !read_some()) return nullptr;
        }
    }
    bool send_message(DBusMessage* message) {
        dbus_message_set_serial(message, ++serial_);
        char* bytes = nullptr;
        int length = 0;
        dbus_message_marshal(message, &bytes, &length);
        dbus_message_unref(message);
        const bool sent = write_all(std::string(bytes, std::size_t(length)));
        dbus_free(bytes);
        return sent;
    }
    bool read_until(const char* end) {
        while (in_.find(end) == std::string::npos) {
            if (!read_some()) return false;
        }
        return true;
    }
    // Waits for more bytes while not stopped; false when the other end has gone.
    bool read_some() {
        char chunk[4096];
        while (!stop_) {
            const ssize_t n = ::recv(client_, chunk, sizeof chunk, 0);
            if (n > 0) {
                in_.append(chunk, std::size_t(n));
                return true;
            }
            if (n == 0 || errno != EAGAIN) break;
            pollfd p{client_, POLLIN, 0};
            ::poll(&p, 1, 20);
        }
        closed_ = !stop_;
        return false;
    }
    bool write_all(const std::string& bytes) {
        for (std::size_t sent = 0; sent < bytes.size() && !stop_;) {
            const ssize_t n = ::send(client_, bytes.data() + sent, bytes.size() - sent,
                                     MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent += std::size_t(n);
            } else if (n < 0 && errno == EAGAIN) {
                pollfd p{client_, POLLOUT, 0};
                ::poll(&p, 1, 20);
            } else {
                closed_ = true;
                return false;
            }
        }
        return !stop_;
    }

    fs::path dir_;
    int listener_ = -1, client_ = -1;
    std::string in_;
    std::uint32_t serial_ = 0;
    int answered_ = 0;
    std::atomic<bool> stop_{false}, closed_{false};
    std::thread thread_;
};

// The watch's next report, waited for up to a generous bound.
std::optional<ScreenReaderState> next_report(ScreenReaderWatch& watch) {
    for (int i = 0; i < 1000; ++i) {
        if (auto state = watch.take()) return state;
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

TEST(ScreenReaderTest, WithoutASessionBusTheReaderIsOff) {
    const ScreenReaderAnswer answer = ask_screen_reader("", 500ms);
    EXPECT_FALSE(answer.enabled);
    EXPECT_EQ(answer.reason, "no session bus");
    const ScreenReaderAnswer gone =
        ask_screen_reader("unix:path=/nonexistent/brackwell/bus", 500ms);
    EXPECT_FALSE(gone.enabled);
    EXPECT_NE(gone.reason.find("no session bus"), std::string::npos) << gone.reason;
}

// The launcher is not running: the answer is "off", and the bus has not been asked to start it.
TEST(ScreenReaderTest, ALauncherThatDoesNotRunIsNotStartedAndTheReaderIsOff) {
    SessionBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon cannot start here";
    const ScreenReaderAnswer answer = ask_screen_reader(bus.address(), 2000ms);
    EXPECT_FALSE(answer.enabled);
    EXPECT_NE(answer.reason.find("no accessibility bus"), std::string::npos) << answer.reason;
    std::this_thread::sleep_for(200ms);  // an activation would have run by now
    EXPECT_FALSE(fs::exists(bus.started()));
}

TEST(ScreenReaderTest, TheLaunchersAnswerIsTaken) {
    SessionBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon cannot start here";
    for (const bool enabled : {true, false}) {
        StandInLauncher launcher(bus.address(), enabled);
        ASSERT_TRUE(launcher.owned());
        const ScreenReaderAnswer answer = ask_screen_reader(bus.address(), 2000ms);
        EXPECT_EQ(answer.enabled, enabled) << answer.reason;
        EXPECT_EQ(answer.reason, "");
    }
}

TEST(ScreenReaderTest, TheQueryOnItsOwnThreadAnswersFromTheEnvironmentsBus) {
    SessionBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon cannot start here";
    StandInLauncher launcher(bus.address(), true);
    ASSERT_TRUE(launcher.owned());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    ScreenReaderQuery query(2000ms);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::optional<ScreenReaderAnswer> answer;
    for (int i = 0; i < 500 && !answer; ++i) {
        std::this_thread::sleep_for(10ms);
        answer = query.answer();
    }
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->enabled) << answer->reason;
}

// Each step is bounded: whatever the bus does not say, the answer "off" comes within about
// twice the time limit (the bound below is far above it, far below libdbus's 25 s or never).
TEST(ScreenReaderTest, ABusThatNeverAnswersCostsNoMoreThanTheTimeLimit) {
    const struct {
        const char* name;
        std::optional<SilentBus::Kind> silent;  // none: a real dbus-daemon, then frozen
    } cases[] = {{"accepts and never speaks", SilentBus::mute},
                 {"falls silent after authentication", SilentBus::after_auth},
                 {"listen backlog full", SilentBus::full},
                 {"dbus-daemon stopped", std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<SilentBus> silent;
        std::optional<SessionBus> daemon;
        std::string address;
        if (c.silent) {
            address = silent.emplace(*c.silent).address();
        } else {
            daemon.emplace();
            if (!daemon->running()) continue;  // the other cases still count
            daemon->freeze();
            address = daemon->address();
        }
        const auto start = std::chrono::steady_clock::now();
        const ScreenReaderAnswer answer = ask_screen_reader(address, 300ms);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
        EXPECT_FALSE(answer.enabled);
        EXPECT_TRUE(answer.reason.starts_with("no session bus: ")) << answer.reason;
    }
}

// The owner is told once, from the query's thread, when the answer is there to take; and never
// once the query is gone.
TEST(ScreenReaderTest, TheQueryTellsWhenItsAnswerHasCome) {
    SilentBus bus(SilentBus::mute);
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    std::atomic<int> calls{0};
    std::atomic<bool> answered_when_told{false};
    {
        std::optional<ScreenReaderQuery> query;
        query.emplace(100ms, [&] {
            answered_when_told = query->answer().has_value();
            ++calls;
        });
        for (int i = 0; i < 500 && calls == 0; ++i) std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(answered_when_told);

    std::atomic<bool> told_late{false};
    std::optional<ScreenReaderQuery> gone;
    gone.emplace(100ms, [&] { told_late = true; });
    gone.reset();
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::this_thread::sleep_for(600ms);  // the question has ended by now
    EXPECT_FALSE(told_late);
}

// The switch as a desktop flips it: the watch reports each change in order, the launcher's
// coming and going included, and passes over what others send; nothing is started.
TEST(ScreenReaderWatchTest, ReportsEachFlipOfTheSwitchInOrder) {
    SessionBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon cannot start here";
    std::atomic<int> told{0};
    ScreenReaderWatch watch(bus.address(), 2000ms, [&] { ++told; });
    auto state = next_report(watch);
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->enabled);
    EXPECT_TRUE(state->watching) << state->reason;
    EXPECT_NE(state->reason.find("no accessibility bus"), std::string::npos) << state->reason;

    std::optional<StandInLauncher> launcher;
    launcher.emplace(bus.address(), false);
    ASSERT_TRUE(launcher->owned());
    send_as_another_sender(bus.address());
    launcher->send_other_interface();
    std::this_thread::sleep_for(300ms);  // what the watch should pass over has come by now
    EXPECT_FALSE(watch.take());

    for (const bool enabled : {true, false, true}) {
        launcher->set(enabled);
        state = next_report(watch);
        ASSERT_TRUE(state) << "no report of " << enabled;
        EXPECT_EQ(state->enabled, enabled);
        EXPECT_TRUE(state->watching) << state->reason;
    }
    launcher.reset();
    state = next_report(watch);
    ASSERT_TRUE(state);
    EXPECT_FALSE(state->enabled);
    EXPECT_TRUE(state->watching) << state->reason;
    launcher.emplace(bus.address(), true);
    state = next_report(watch);
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->enabled) << state->reason;

    for (int i = 0; i < 500 && told < 6; ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(told, 6);  // once for each report
    EXPECT_FALSE(fs::exists(bus.started()));
}

// The watch started from the environment's bus, as the game starts it.
TEST(ScreenReaderWatchTest, WatchesTheEnvironmentsBus) {
    SessionBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon cannot start here";
    StandInLauncher launcher(bus.address(), true);
    ASSERT_TRUE(launcher.owned());
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().c_str(), 1);
    ScreenReaderWatch watch(2000ms);
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    const auto state = next_report(watch);
    ASSERT_TRUE(state);
    EXPECT_TRUE(state->enabled) << state->reason;
}

// Whatever the bus does, the watch ends within about its time limit, says why, reports "off"
// (no value was known) and leaves nothing running: the bound below is far above the limit.
TEST(ScreenReaderWatchTest, ABusThatMisbehavesEndsOnlyTheWatch) {
    const struct {
        const char* name;
        std::variant<SilentBus::Kind, ScriptedBus::Kind, std::monostate> bus;  // monostate: frozen
        const char* reason;
    } cases[] = {
        {"accepts and never speaks", SilentBus::mute, "no session bus: "},
        {"falls silent after authentication", SilentBus::after_auth, "no session bus: "},
        {"listen backlog full", SilentBus::full, "no session bus: "},
        {"dbus-daemon stopped", std::monostate{}, "no session bus: "},
        {"hangs after Hello", ScriptedBus::hangs, "did not answer in time"},
        {"floods", ScriptedBus::floods, "more than the watch takes"},
        {"sends a message too long", ScriptedBus::huge, "too long"},
        {"sends what is no message", ScriptedBus::garbage, "not a message"},
        {"lies about the switch's type", ScriptedBus::lies, "not a boolean"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<SilentBus> silent;
        std::optional<ScriptedBus> scripted;
        std::optional<SessionBus> daemon;
        std::string address;
        if (const auto* kind = std::get_if<SilentBus::Kind>(&c.bus)) {
            address = silent.emplace(*kind).address();
        } else if (const auto* kind = std::get_if<ScriptedBus::Kind>(&c.bus)) {
            address = scripted.emplace(*kind).address();
        } else {
            daemon.emplace();
            if (!daemon->running()) continue;  // the other cases still count
            daemon->freeze();
            address = daemon->address();
        }
        ScreenReaderWatch watch(address, 300ms, {});
        std::optional<ScreenReaderState> state;
        while ((state = next_report(watch)) && state->watching) {
        }
        ASSERT_TRUE(state) << "the watch did not end";
        EXPECT_FALSE(state->enabled);
        EXPECT_NE(state->reason.find(c.reason), std::string::npos) << state->reason;
        if (scripted) {
            for (int i = 0; i < 500 && !scripted->closed(); ++i) std::this_thread::sleep_for(10ms);
            EXPECT_TRUE(scripted->closed()) << "the watch's connection is still open";
        }
    }
}

// A screen reader started without the desktop's switch (which stays off): the watch finds it
// among the applications on the accessibility bus of at-spi2-core's own launcher, whether it
// runs before the watch starts or comes after, and reports "off" again once it goes; other
// applications, and one that never says its name, are not screen readers.
TEST(ScreenReaderWatchTest, AScreenReaderOnTheAccessibilityBusIsOnAsTheSwitchIs) {
    const struct {
        const char* name;
        const char* application;  // its name on the accessibility bus
        bool mute;                // it never answers
        bool before;              // it runs before the watch starts
        bool reader;              // it is a screen reader
    } cases[] = {
        {"a screen reader comes and goes", "orca", false, false, true},
        {"a screen reader that runs already", "orca", false, true, true},
        {"another application", "gedit", false, false, false},
        {"an application that hangs", "orca", true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SessionBus bus;
        if (!bus.running()) GTEST_SKIP() << "dbus-daemon cannot start here";
        AccessibilityLauncher launcher(bus);
        if (!launcher.failure().empty()) GTEST_SKIP() << launcher.failure();
        std::optional<StandInApplication> application;
        if (c.before) application.emplace(launcher.address(), c.application, c.mute);
        ScreenReaderWatch watch(bus.address(), 2000ms, {});
        auto state = next_report(watch);
        ASSERT_TRUE(state);
        EXPECT_EQ(state->enabled, c.before) << state->reason;
        if (!c.before) {
            application.emplace(launcher.address(), c.application, c.mute);
            ASSERT_TRUE(application->embedded());
            if (c.reader) {
                state = next_report(watch);
                ASSERT_TRUE(state);
                EXPECT_TRUE(state->enabled) << state->reason;
                EXPECT_EQ(state->reader, "orca");
            } else {
                std::this_thread::sleep_for(c.mute ? 5500ms : 500ms);  // its answer is past
                EXPECT_FALSE(watch.take());
            }
        }
        application.reset();
        if (c.reader) {
            state = next_report(watch);
            ASSERT_TRUE(state);
            EXPECT_FALSE(state->enabled) << state->reason;
            EXPECT_TRUE(state->watching) << state->reason;
        }
        EXPECT_FALSE(fs::exists(bus.started()));
    }
}

// A watch that goes away while its bus is idle ends its thread (its connection closes), and its
// owner is told nothing after.
TEST(ScreenReaderWatchTest, GoingAwayEndsTheWatchsThread) {
    ScriptedBus bus(ScriptedBus::quiet);
    std::atomic<bool> told_late{false}, gone{false};
    {
        ScreenReaderWatch watch(bus.address(), 2000ms, [&] { told_late = gone.load(); });
        const auto state = next_report(watch);
        ASSERT_TRUE(state);
        EXPECT_FALSE(state->enabled);
        EXPECT_TRUE(state->watching) << state->reason;
    }
    gone = true;
    for (int i = 0; i < 500 && !bus.closed(); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_TRUE(bus.closed());
    EXPECT_FALSE(told_late);
}

}  // namespace
}  // namespace brackwell::speech
