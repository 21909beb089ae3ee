// Whether the desktop's screen reader is on, asked of a session bus of the test's own: with no
// bus, with a bus on which the accessibility launcher does not run (and must not be started),
// with a stand-in launcher that answers, and with buses that never answer.
#include "speech/screen_reader.h"

#include <dbus/dbus.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace brackwell::speech {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// A dbus-daemon on a socket in a temporary directory. Its one service file would start
// org.a11y.Bus by writing a file: that file tells whether anything asked it to be started.
class SessionBus {
  public:
    SessionBus() {
        std::string pattern = (fs::temp_directory_path() / "brackwell-bus-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        fs::create_directories(dir_ / "services");
        std::ofstream(dir_ / "services" / "org.a11y.Bus.service")
            << "[D-BUS Service]\nName=org.a11y.Bus\nExec=/usr/bin/touch " << started().string()
            << "\n";
        std::ofstream(dir_ / "bus.conf")
            << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\""
               " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
            << "<busconfig><type>session</type><listen>unix:path=" << (dir_ / "bus").string()
            << "</listen><servicedir>" << (dir_ / "services").string() << "</servicedir>"
            << "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
            << "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>\n";
        const std::string command =
            "dbus-daemon --fork --print-pid --config-file=" + (dir_ / "bus.conf").string() +
            " 2>/dev/null";
        if (FILE* out = ::popen(command.c_str(), "r")) {
            if (std::fscanf(out, "%d", &pid_) != 1) pid_ = -1;
            ::pclose(out);
        }
        for (int i = 0; i < 500 && pid_ > 0 && !fs::exists(dir_ / "bus"); ++i) {
            std::this_thread::sleep_for(10ms);
        }
    }
    ~SessionBus() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    bool running() const { return pid_ > 0 && fs::exists(dir_ / "bus"); }
    // Stops the daemon as SIGSTOP does; the destructor ends it all the same.
    void freeze() { ::kill(pid_, SIGSTOP); }
    std::string address() const { return "unix:path=" + (dir_ / "bus").string(); }
    fs::path started() const { return dir_ / "a11y-started"; }

  private:
    fs::path dir_;
    int pid_ = -1;
};

// The accessibility launcher's stand-in: owns org.a11y.Bus on `bus` and answers Get of
// org.a11y.Status ScreenReaderEnabled with `enabled` until stopped.
class StandInLauncher {
  public:
    StandInLauncher(const std::string& address, bool enabled) {
        DBusError error;
        dbus_error_init(&error);
        connection_ = dbus_connection_open_private(address.c_str(), &error);
        if (!connection_ || !dbus_bus_register(connection_, &error) ||
            dbus_bus_request_name(connection_, "org.a11y.Bus", 0, &error) !=
                DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
            dbus_error_free(&error);
            return;
        }
        owned_ = true;
        thread_ = std::thread([this, enabled] { serve(enabled); });
    }
    ~StandInLauncher() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (connection_) {
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
        }
    }
    bool owned() const { return owned_; }

  private:
    void serve(bool enabled) {
        while (!stop_) {
            dbus_connection_read_write(connection_, 20);
            while (DBusMessage* call = dbus_connection_pop_message(connection_)) {
                if (dbus_message_is_method_call(call, "org.freedesktop.DBus.Properties", "Get")) {
                    DBusMessage* reply = dbus_message_new_method_return(call);
                    DBusMessageIter top, variant;
                    dbus_message_iter_init_append(reply, &top);
                    dbus_message_iter_open_container(&top, DBUS_TYPE_VARIANT, "b", &variant);
                    dbus_bool_t value = enabled ? TRUE : FALSE;
                    dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &value);
                    dbus_message_iter_close_container(&top, &variant);
                    dbus_connection_send(connection_, reply, nullptr);
                    dbus_connection_flush(connection_);
                    dbus_message_unref(reply);
                }
                dbus_message_unref(call);
            }
        }
    }
    DBusConnection* connection_ = nullptr;
    bool owned_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A bus that never answers, on a socket in a temporary directory: it takes every connection
// and says nothing (mute), says OK to authentication and then nothing (after_auth), or takes no
// connection at all, its listen backlog filled (full).
class SilentBus {
  public:
    enum Kind { mute, after_auth, full };
    explicit SilentBus(Kind kind) {
        std::string pattern = (fs::temp_directory_path() / "brackwell-silent-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        sockaddr_un where{};
        where.sun_family = AF_UNIX;
        const std::string path = (dir_ / "bus").string();
        std::strncpy(where.sun_path, path.c_str(), sizeof where.sun_path - 1);
        listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::bind(listener_, reinterpret_cast<const sockaddr*>(&where), sizeof where);
        ::listen(listener_, kind == full ? 0 : 8);
        if (kind == full) {
            for (;;) {
                const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
                if (::connect(client, reinterpret_cast<const sockaddr*>(&where), sizeof where)) {
                    ::close(client);
                    break;
                }
                kept_.push_back(client);
            }
            return;
        }
        thread_ = std::thread([this, kind] { serve(kind); });
    }
    ~SilentBus() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (const int fd : kept_) ::close(fd);
        ::close(listener_);
        std::error_code ignored;
        fs::remove_all(dir_, ignored);
    }
    std::string address() const { return "unix:path=" + (dir_ / "bus").string(); }

  private:
    void serve(Kind kind) {
        while (!stop_) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            kept_.push_back(client);
            if (kind == after_auth) {
                std::string seen;
                char c;
                while (seen.find("\r\n") == std::string::npos && ::read(client, &c, 1) == 1) {
                    seen.push_back(c);
                }
                const std::string ok = "OK 0123456789abcdef0123456789abcdef\r\n";
                EXPECT_EQ(::write(client, ok.data(), ok.size()), ssize_t(ok.size()));
            }
        }
    }
    fs::path dir_;
    int listener_ = -1;
    std::vector<int> kept_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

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

}  // namespace
}  // namespace brackwell::speech
