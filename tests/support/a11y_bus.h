// The desktop's accessibility switch on a session bus of a test's own: a private dbus-daemon,
// and a stand-in for the accessibility launcher that answers whether the screen reader is on
// and flips it with the launcher's PropertiesChanged signal, as the desktop's key does; or the
// desktop's real launcher (at-spi2-core's), with its accessibility bus, and a stand-in screen
// reader that comes onto that bus as an application does and goes. A header only: a suite that
// includes it links libdbus-1 (brackwell_test_a11y).
#pragma once

#include <dbus/dbus.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace brackwell::test {

// A dbus-daemon on a socket in a temporary directory. Its one service file would start
// org.a11y.Bus by writing a file: that file tells whether anything asked it to be started.
class SessionBus {
  public:
    SessionBus() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brackwell-bus-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        std::filesystem::create_directories(dir_ / "services");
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
        for (int i = 0; i < 500 && pid_ > 0 && !std::filesystem::exists(dir_ / "bus"); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~SessionBus() {
        if (pid_ > 0) ::kill(pid_, SIGKILL);
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }
    bool running() const { return pid_ > 0 && std::filesystem::exists(dir_ / "bus"); }
    // Stops the daemon as SIGSTOP does; the destructor ends it all the same.
    void freeze() { ::kill(pid_, SIGSTOP); }
    std::string address() const { return "unix:path=" + (dir_ / "bus").string(); }
    std::filesystem::path started() const { return dir_ / "a11y-started"; }
    std::filesystem::path dir() const { return dir_; }

  private:
    std::filesystem::path dir_;
    int pid_ = -1;
};

// Sends `signal` on `connection`, then lets it go.
inline void send_signal(DBusConnection* connection, DBusMessage* signal) {
    dbus_connection_send(connection, signal, nullptr);
    dbus_connection_flush(connection);
    dbus_message_unref(signal);
}

// A PropertiesChanged of `interface` at the launcher's path saying that ScreenReaderEnabled is
// now `enabled`, after a property of another type, which the reader passes over.
inline DBusMessage* properties_changed(const char* interface, bool enabled) {
    DBusMessage* signal = dbus_message_new_signal(
        "/org/a11y/bus", "org.freedesktop.DBus.Properties", "PropertiesChanged");
    DBusMessageIter top, changed, entry, variant, invalidated;
    dbus_message_iter_init_append(signal, &top);
    dbus_message_iter_append_basic(&top, DBUS_TYPE_STRING, &interface);
    dbus_message_iter_open_container(&top, DBUS_TYPE_ARRAY, "{sv}", &changed);
    const auto add = [&](const char* name, int type, const char* signature, const void* value) {
        dbus_message_iter_open_container(&changed, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
        dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &name);
        dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, signature, &variant);
        dbus_message_iter_append_basic(&variant, type, value);
        dbus_message_iter_close_container(&entry, &variant);
        dbus_message_iter_close_container(&changed, &entry);
    };
    const char* text = "a property of another type";
    add("IsEnabled", DBUS_TYPE_STRING, "s", &text);
    const dbus_bool_t value = enabled ? TRUE : FALSE;
    add("ScreenReaderEnabled", DBUS_TYPE_BOOLEAN, "b", &value);
    dbus_message_iter_close_container(&top, &changed);
    dbus_message_iter_open_container(&top, DBUS_TYPE_ARRAY, "s", &invalidated);
    dbus_message_iter_close_container(&top, &invalidated);
    return signal;
}

// A PropertiesChanged of `interface` saying "on", sent from `from` to everyone and to every
// other connection by its unique name (which no match rule keeps out).
inline void send_everywhere(DBusConnection* from, const char* interface) {
    send_signal(from, properties_changed(interface, true));
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* list = dbus_message_new_method_call(
        "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "ListNames");
    DBusMessage* names = dbus_connection_send_with_reply_and_block(from, list, 2000, &error);
    dbus_message_unref(list);
    ASSERT_TRUE(names) << error.message;
    char** name = nullptr;
    int count = 0;
    dbus_message_get_args(names, &error, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &name, &count,
                          DBUS_TYPE_INVALID);
    for (int i = 0; i < count; ++i) {
        if (name[i][0] != ':' || std::strcmp(name[i], dbus_bus_get_unique_name(from)) == 0) {
            continue;
        }
        DBusMessage* signal = properties_changed(interface, true);
        dbus_message_set_destination(signal, name[i]);
        send_signal(from, signal);
    }
    dbus_free_string_array(name);
    dbus_message_unref(names);
}

// The accessibility launcher's stand-in: owns org.a11y.Bus on `bus` and answers Get of
// org.a11y.Status ScreenReaderEnabled with `enabled` until stopped; set() flips the switch as
// the desktop's key does, with its PropertiesChanged. GetAddress is answered with
// `accessibility_bus` where one is given.
class StandInLauncher {
  public:
    StandInLauncher(const std::string& address, bool enabled, std::string accessibility_bus = {})
        : enabled_(enabled), accessibility_bus_(std::move(accessibility_bus)), wanted_(enabled) {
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
        thread_ = std::thread([this] { serve(); });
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
    void set(bool enabled) { wanted_ = enabled; }
    // A PropertiesChanged that says "on" for an interface other than org.a11y.Status.
    void send_other_interface() { other_interface_ = true; }

  private:
    // Serves on its own thread, which alone uses the connection.
    void serve() {
        while (!stop_) {
            dbus_connection_read_write(connection_, 20);
            if (other_interface_.exchange(false)) {
                send_everywhere(connection_, "org.a11y.Other");
            }
            if (wanted_ != enabled_) {
                enabled_ = bool(wanted_);
                send_signal(connection_, properties_changed("org.a11y.Status", enabled_));
            }
            while (DBusMessage* call = dbus_connection_pop_message(connection_)) {
                if (dbus_message_get_type(call) != DBUS_MESSAGE_TYPE_METHOD_CALL) {
                    dbus_message_unref(call);
                    continue;
                }
                if (!accessibility_bus_.empty() &&
                    dbus_message_is_method_call(call, "org.a11y.Bus", "GetAddress")) {
                    DBusMessage* reply = dbus_message_new_method_return(call);
                    const char* text = accessibility_bus_.c_str();
                    dbus_message_append_args(reply, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
                    dbus_connection_send(connection_, reply, nullptr);
                    dbus_connection_flush(connection_);
                    dbus_message_unref(reply);
                } else if (!dbus_message_is_method_call(call, "org.freedesktop.DBus.Properties",
                                                        "Get")) {
                    // No accessibility bus here: the launcher's other methods are unknown.
                    DBusMessage* error = dbus_message_new_error(call, DBUS_ERROR_UNKNOWN_METHOD,
                                                                "the stand-in answers Get only");
                    dbus_connection_send(connection_, error, nullptr);
                    dbus_connection_flush(connection_);
                    dbus_message_unref(error);
                } else {
                    DBusMessage* reply = dbus_message_new_method_return(call);
                    DBusMessageIter top, variant;
                    dbus_message_iter_init_append(reply, &top);
                    dbus_message_iter_open_container(&top, DBUS_TYPE_VARIANT, "b", &variant);
                    dbus_bool_t value = enabled_ ? TRUE : FALSE;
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
    bool enabled_;
    std::string accessibility_bus_;
    std::atomic<bool> wanted_, other_interface_{false};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// at-spi2-core's accessibility launcher on the test's own session bus, as a desktop starts it:
// it owns org.a11y.Bus, runs the accessibility bus in the session bus's directory (whose
// registry the first application starts), and says that neither the switch nor IsEnabled is on
// (its settings in memory only). Gone with this object, its bus with it.
class AccessibilityLauncher {
  public:
    explicit AccessibilityLauncher(const SessionBus& bus) {
        const char* program = "/usr/libexec/at-spi-bus-launcher";
        if (::access(program, X_OK) != 0) {
            failure_ = "at-spi2-core's launcher is not installed";
            return;
        }
        std::vector<std::string> args = {program, "--launch-immediately"};
        std::vector<std::string> env = {
            "DBUS_SESSION_BUS_ADDRESS=" + bus.address(), "XDG_RUNTIME_DIR=" + bus.dir().string(),
            "HOME=" + bus.dir().string(), "GSETTINGS_BACKEND=memory", "PATH=/usr/bin:/bin"};
        std::vector<char*> argv, envp;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, program, &actions, nullptr, argv.data(), envp.data()) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        if (pid_ < 0) {
            failure_ = "the accessibility launcher cannot start";
            return;
        }
        DBusError error;
        dbus_error_init(&error);
        DBusConnection* connection = dbus_connection_open_private(bus.address().c_str(), &error);
        if (!connection || !dbus_bus_register(connection, &error)) {
            failure_ = "no session bus for the launcher";
            dbus_error_free(&error);
            return;
        }
        // Asked until it answers (its bus starts within a moment), for 10 s at most.
        for (int i = 0; i < 500 && address_.empty(); ++i) {
            DBusMessage* call = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus",
                                                             "org.a11y.Bus", "GetAddress");
            dbus_message_set_auto_start(call, FALSE);
            DBusMessage* reply =
                dbus_connection_send_with_reply_and_block(connection, call, 1000, &error);
            dbus_message_unref(call);
            const char* address = nullptr;
            if (reply && dbus_message_get_args(reply, &error, DBUS_TYPE_STRING, &address,
                                               DBUS_TYPE_INVALID)) {
                address_ = address;
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (reply) dbus_message_unref(reply);
            dbus_error_free(&error);
        }
        dbus_connection_close(connection);
        dbus_connection_unref(connection);
        if (address_.empty()) failure_ = "the accessibility launcher gave no bus";
    }
    ~AccessibilityLauncher() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);  // it ends its bus; the registry ends with the bus
        ::waitpid(pid_, nullptr, 0);
    }
    AccessibilityLauncher(const AccessibilityLauncher&) = delete;
    AccessibilityLauncher& operator=(const AccessibilityLauncher&) = delete;

    const std::string& failure() const { return failure_; }
    // The accessibility bus's address, as GetAddress gives it.
    const std::string& address() const { return address_; }

  private:
    pid_t pid_ = -1;
    std::string failure_, address_;
};

// An application on the accessibility bus as a toolkit puts one there: it connects, answers
// the Name of its root accessible with `name` ("orca": the screen reader) and embeds itself in
// the registry, which tells every listener that a child came (starting the registry if need
// be); it goes when this object goes, its connection closed. One that is `mute` never answers
// a call (an application that hangs).
class StandInApplication {
  public:
    StandInApplication(const std::string& a11y_address, std::string name, bool mute = false)
        : name_(std::move(name)), mute_(mute) {
        DBusError error;
        dbus_error_init(&error);
        connection_ = dbus_connection_open_private(a11y_address.c_str(), &error);
        if (!connection_ || !dbus_bus_register(connection_, &error)) {
            dbus_error_free(&error);
            return;
        }
        DBusMessage* embed = dbus_message_new_method_call("org.a11y.atspi.Registry",
                                                          "/org/a11y/atspi/accessible/root",
                                                          "org.a11y.atspi.Socket", "Embed");
        DBusMessageIter top, plug;
        dbus_message_iter_init_append(embed, &top);
        dbus_message_iter_open_container(&top, DBUS_TYPE_STRUCT, nullptr, &plug);
        const char* unique = dbus_bus_get_unique_name(connection_);
        const char* root = "/org/a11y/atspi/accessible/root";
        dbus_message_iter_append_basic(&plug, DBUS_TYPE_STRING, &unique);
        dbus_message_iter_append_basic(&plug, DBUS_TYPE_OBJECT_PATH, &root);
        dbus_message_iter_close_container(&top, &plug);
        DBusMessage* reply =
            dbus_connection_send_with_reply_and_block(connection_, embed, 10000, &error);
        dbus_message_unref(embed);
        if (!reply) {
            dbus_error_free(&error);
            return;
        }
        dbus_message_unref(reply);
        embedded_ = true;
        thread_ = std::thread([this] { serve(); });
    }
    ~StandInApplication() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (connection_) {
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
        }
    }
    StandInApplication(const StandInApplication&) = delete;
    StandInApplication& operator=(const StandInApplication&) = delete;

    // Whether the registry took it.
    bool embedded() const { return embedded_; }

  private:
    // Serves on its own thread, which alone uses the connection after the start.
    void serve() {
        while (!stop_) {
            dbus_connection_read_write(connection_, 20);
            while (DBusMessage* call = dbus_connection_pop_message(connection_)) {
                if (!mute_ && dbus_message_get_type(call) == DBUS_MESSAGE_TYPE_METHOD_CALL) {
                    answer(call);
                }
                dbus_message_unref(call);
            }
        }
    }
    // The Name of its root as a string in a variant; any other call an empty return.
    void answer(DBusMessage* call) {
        DBusMessage* reply = dbus_message_new_method_return(call);
        if (dbus_message_is_method_call(call, "org.freedesktop.DBus.Properties", "Get")) {
            DBusMessageIter top, variant;
            dbus_message_iter_init_append(reply, &top);
            dbus_message_iter_open_container(&top, DBUS_TYPE_VARIANT, "s", &variant);
            const char* name = name_.c_str();
            dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &name);
            dbus_message_iter_close_container(&top, &variant);
        }
        dbus_connection_send(connection_, reply, nullptr);
        dbus_connection_flush(connection_);
        dbus_message_unref(reply);
    }

    std::string name_;
    bool mute_;
    DBusConnection* connection_ = nullptr;
    bool embedded_ = false;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace brackwell::test
