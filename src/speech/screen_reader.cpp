#include "speech/screen_reader.h"

#include <dbus/dbus.h>
#include <sys/stat.h>

#include <cstdlib>
#include <mutex>
#include <thread>

namespace brackwell::speech {

namespace {

// A private connection to one bus, closed when this goes away. Private, so that it shares
// nothing with a connection another part of the process (SDL) may hold.
struct Connection {
    DBusConnection* c = nullptr;
    ~Connection() {
        if (!c) return;
        dbus_connection_close(c);
        dbus_connection_unref(c);
    }
};

struct Error {
    DBusError e;
    Error() { dbus_error_init(&e); }
    ~Error() { dbus_error_free(&e); }
    std::string text() const { return e.message ? e.message : "no reply"; }
};

struct Message {
    DBusMessage* m = nullptr;
    ~Message() {
        if (m) dbus_message_unref(m);
    }
};

// Sends `call` and waits up to `timeout` for its reply.
DBusMessage* call_with_reply(Connection& bus, DBusMessage* call, std::chrono::milliseconds timeout,
                             Error& error) {
    return dbus_connection_send_with_reply_and_block(bus.c, call, int(timeout.count()), &error.e);
}

// The boolean inside the variant of a Properties.Get reply.
std::optional<bool> read_boolean_variant(DBusMessage* reply) {
    DBusMessageIter top, variant;
    if (!dbus_message_iter_init(reply, &top)) return std::nullopt;
    if (dbus_message_iter_get_arg_type(&top) != DBUS_TYPE_VARIANT) return std::nullopt;
    dbus_message_iter_recurse(&top, &variant);
    if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_BOOLEAN) return std::nullopt;
    dbus_bool_t value = FALSE;
    dbus_message_iter_get_basic(&variant, &value);
    return value != FALSE;
}

}  // namespace

std::string session_bus_address() {
    if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address) {
        return address;
    }
    // The bus of a systemd user session; left unset, libdbus would "autolaunch" a bus.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
        const std::string path = std::string(runtime) + "/bus";
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode)) return "unix:path=" + path;
    }
    return {};
}

ScreenReaderAnswer ask_screen_reader(const std::string& address,
                                     std::chrono::milliseconds timeout) {
    if (address.empty()) return {false, "no session bus"};
    Error error;
    Connection bus{dbus_connection_open_private(address.c_str(), &error.e)};
    if (!bus.c) return {false, "no session bus: " + error.text()};
    dbus_connection_set_exit_on_disconnect(bus.c, FALSE);
    // A bus takes no other call before Hello; dbus_bus_register would wait 25 seconds for it.
    Message hello{dbus_message_new_method_call("org.freedesktop.DBus", "/org/freedesktop/DBus",
                                               "org.freedesktop.DBus", "Hello")};
    if (!hello.m) return {false, "out of memory"};
    Message welcome{call_with_reply(bus, hello.m, timeout, error)};
    if (!welcome.m) return {false, "session bus: " + error.text()};

    Message get{dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus",
                                             "org.freedesktop.DBus.Properties", "Get")};
    if (!get.m) return {false, "out of memory"};
    const char* interface = "org.a11y.Status";
    const char* property = "ScreenReaderEnabled";
    if (!dbus_message_append_args(get.m, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &property,
                                  DBUS_TYPE_INVALID)) {
        return {false, "out of memory"};
    }
    // Not started to answer: a launcher that does not run says the reader is off.
    dbus_message_set_auto_start(get.m, FALSE);
    Message reply{call_with_reply(bus, get.m, timeout, error)};
    if (!reply.m) return {false, "no accessibility bus: " + error.text()};
    const auto enabled = read_boolean_variant(reply.m);
    if (!enabled) return {false, "ScreenReaderEnabled is not a boolean"};
    return {*enabled, {}};
}

struct ScreenReaderQuery::State {
    mutable std::mutex mutex;
    std::optional<ScreenReaderAnswer> answer;
};

// The thread is detached: a bus that never answers keeps it, not the program's end.
ScreenReaderQuery::ScreenReaderQuery(std::chrono::milliseconds timeout)
    : state_(std::make_shared<State>()) {
    std::thread([state = state_, timeout, address = session_bus_address()] {
        ScreenReaderAnswer answer = ask_screen_reader(address, timeout);
        std::lock_guard lock(state->mutex);
        state->answer = std::move(answer);
    }).detach();
}

std::optional<ScreenReaderAnswer> ScreenReaderQuery::answer() const {
    std::lock_guard lock(state_->mutex);
    return state_->answer;
}

}  // namespace brackwell::speech
