// The desktop's accessibility bus in a private session of a test's own: a dbus-daemon session
// bus (support/a11y_bus.h), at-spi2-core's launcher on it (at-spi-bus-launcher, which starts
// the accessibility bus), and the registry that bus starts when it is first asked
// (at-spi2-registryd); a client on the accessibility bus that asks it as a screen reader does
// (plain D-Bus calls); and a stand-in service that answers a call with a text or never.
// A header only: a suite that includes it links brackwell_test_a11y.
#pragma once

#include <dbus/dbus.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/a11y_bus.h"

namespace brackwell::test {

// Starts a private accessibility bus for a test, then lets the test question objects on it, hear
// their events and stand in for a service. A11ySession brings up a session bus, forks the launcher
// onto it and keeps asking for the accessibility bus's address; running() is true once an address
// has come. That address goes to A11yClient, whose questions pass through ask() and whose replies
// are copied into plain values before the message is released. Events need listen() before the
// action that causes them and heard() after it, on the same client. StandInService is separate and
// answers from its own thread.
inline constexpr const char* AT_SPI_LAUNCHER = "/usr/libexec/at-spi-bus-launcher";

// A method call answered within two seconds, or none (with the error's name in `why`).
inline DBusMessage* ask(DBusConnection* connection, DBusMessage* call, std::string* why = nullptr) {
    // Takes over `call` and releases it whether or not an answer comes, so the caller must not
    // touch it afterwards. The reply returned belongs to the caller, who must unref it.
    DBusError error;
    dbus_error_init(&error);
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(connection, call, 2000, &error);
    dbus_message_unref(call);
    // Written only on failure: after an answer `why` keeps what it held, so a caller who tests it
    // starts with an empty string. The name is copied here because dbus_error_free() below
    // releases it.
    if (!reply && why) *why = error.name ? error.name : "no reply";
    dbus_error_free(&error);
    return reply;
}

// The session bus with the accessibility launcher on it. The launcher's process group (its
// bus and the registry with it) ends with the session.
class A11ySession {
  public:
    A11ySession() {
        // On this early return launcher_ stays -1 and the address stays empty, so running() is
        // false and the destructor has no process to end.
        if (!bus_.running() || ::access(AT_SPI_LAUNCHER, X_OK) != 0) return;
        // started() is a file directly in the session bus's temporary directory, so its parent is
        // that directory, and SessionBus removes `run` together with the rest. The mode is
        // narrowed to 0700 because a runtime directory has to be its user's alone.
        runtime_ = bus_.started().parent_path() / "run";
        std::filesystem::create_directories(runtime_);
        ::chmod(runtime_.c_str(), 0700);
        launcher_ = ::fork();
        // Child and parent both call setpgid, so the group exists whichever of them runs first;
        // the destructor signals that group by the launcher's pid. The display variables are
        // dropped so that the launcher finds no desktop of the user's through them.
        if (launcher_ == 0) {
            ::setpgid(0, 0);
            ::setenv("DBUS_SESSION_BUS_ADDRESS", bus_.address().c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
            ::unsetenv("DISPLAY");
            ::unsetenv("WAYLAND_DISPLAY");
            // The launcher's output would otherwise mix with the test's. If execl fails, _exit
            // ends the child without running the exit handlers or flushing the stdio buffers it
            // inherited from the test.
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 1);
            ::dup2(null, 2);
            ::execl(AT_SPI_LAUNCHER, AT_SPI_LAUNCHER, "--launch-immediately", nullptr);
            ::_exit(127);
        }
        ::setpgid(launcher_, launcher_);
        // The launcher answers once its bus runs.
        for (int i = 0; i < 500 && a11y_address_.empty(); ++i) {
            // An early try fails because nobody owns org.a11y.Bus yet. 500 tries with 10 ms pauses
            // give the launcher about five seconds, and longer if single tries run into the
            // timeout of ask().
            a11y_address_ = ask_address();
            if (a11y_address_.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // The negative pid signals the whole group, and waitpid then reaps the launcher, the one
    // direct child in it. The guard matters: with launcher_ at -1, -launcher_ would be 1, another
    // process altogether. This body runs before bus_ is destroyed, so the launcher ends while its
    // session bus is still there.
    ~A11ySession() {
        if (launcher_ > 0) {
            ::kill(-launcher_, SIGTERM);
            ::waitpid(launcher_, nullptr, 0);
        }
    }
    A11ySession(const A11ySession&) = delete;
    A11ySession& operator=(const A11ySession&) = delete;

    // The address is set only by a successful GetAddress, so this one test covers a missing
    // launcher, a dead session bus and a launcher that never answered.
    bool running() const { return !a11y_address_.empty(); }
    std::string session_address() const { return bus_.address(); }
    std::string a11y_address() const { return a11y_address_; }

  private:
    // One try on a connection of its own, closed again before returning. Any failure gives an
    // empty string, which the constructor's loop takes as "not yet".
    std::string ask_address() const {
        DBusError error;
        dbus_error_init(&error);
        DBusConnection* connection = dbus_connection_open_private(bus_.address().c_str(), &error);
        std::string address;
        if (connection && dbus_bus_register(connection, &error)) {
            DBusMessage* call = dbus_message_new_method_call("org.a11y.Bus", "/org/a11y/bus",
                                                             "org.a11y.Bus", "GetAddress");
            // Without this the daemon would act on SessionBus's service file for org.a11y.Bus and
            // create the started() marker, as though something under test had asked for the
            // launcher. With it, a call made too early simply fails.
            dbus_message_set_auto_start(call, FALSE);
            if (DBusMessage* reply = ask(connection, call)) {
                const char* text = nullptr;
                if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &text,
                                          DBUS_TYPE_INVALID)) {
                    // `text` points into the reply, so it is copied before the reply is released.
                    address = text;
                }
                dbus_message_unref(reply);
            }
        }
        dbus_error_free(&error);
        if (connection) {
            dbus_connection_close(connection);
            dbus_connection_unref(connection);
        }
        return address;
    }

    SessionBus bus_;
    std::filesystem::path runtime_;
    pid_t launcher_ = -1;
    std::string a11y_address_;
};

// An object on the accessibility bus: its connection's name and its path.
struct Ref {
    std::string bus, path;
    // Compares the two strings as they stand. A well-known name and the unique name of the same
    // connection are therefore different: desktop() does not equal a reference that gives the
    // registry as ":1.2".
    bool operator==(const Ref&) const = default;
};

// A screen reader's questions, asked on a connection of its own to the accessibility bus; and
// the events it hears there, in order.
class A11yClient {
  public:
    // A connection that opens but cannot register is closed and set to null, so connected() means
    // registered too. Check it before asking anything, since the questions use connection_ as it
    // is.
    explicit A11yClient(const std::string& address) {
        DBusError error;
        dbus_error_init(&error);
        connection_ = dbus_connection_open_private(address.c_str(), &error);
        if (connection_ && !dbus_bus_register(connection_, &error)) {
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
            connection_ = nullptr;
        }
        dbus_error_free(&error);
    }
    ~A11yClient() {
        if (connection_) {
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
        }
    }
    A11yClient(const A11yClient&) = delete;
    A11yClient& operator=(const A11yClient&) = delete;
    bool connected() const { return connection_ != nullptr; }

    // The registry's root: the desktop, whose children are the applications.
    static Ref desktop() { return {"org.a11y.atspi.Registry", "/org/a11y/atspi/accessible/root"}; }

    // An empty result means either no children or no answer; pass `why` to tell them apart.
    std::vector<Ref> children(const Ref& of, std::string* why = nullptr) {
        std::vector<Ref> refs;
        DBusMessage* reply = call(of, "org.a11y.atspi.Accessible", "GetChildren", why);
        if (!reply) return refs;
        DBusMessageIter top, array;
        dbus_message_iter_init(reply, &top);
        if (dbus_message_iter_get_arg_type(&top) == DBUS_TYPE_ARRAY) {
            dbus_message_iter_recurse(&top, &array);
            // Past the last element the iterator's type is no longer a struct, which ends the
            // loop; an empty array ends it at once.
            while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_STRUCT) {
                refs.push_back(read_ref(array));
                dbus_message_iter_next(&array);
            }
        }
        dbus_message_unref(reply);
        return refs;
    }
    // The index is sent unchanged, negative or too large included, so the application's own
    // handling of it can be tested. An error reply or a reply that is not a reference gives
    // nullopt.
    std::optional<Ref> child_at(const Ref& of, std::int32_t index, std::string* why = nullptr) {
        DBusMessage* message = method(of, "org.a11y.atspi.Accessible", "GetChildAtIndex");
        dbus_message_append_args(message, DBUS_TYPE_INT32, &index, DBUS_TYPE_INVALID);
        DBusMessage* reply = ask(connection_, message, why);
        if (!reply) return std::nullopt;
        DBusMessageIter top;
        dbus_message_iter_init(reply, &top);
        std::optional<Ref> ref;
        if (dbus_message_iter_get_arg_type(&top) == DBUS_TYPE_STRUCT) ref = read_ref(top);
        dbus_message_unref(reply);
        return ref;
    }
    // A method without arguments that answers one string (GetRoleName), one uint32 (GetRole),
    // one int32 (GetIndexInParent) or one reference (GetApplication).
    std::string string_of(const Ref& of, const char* interface, const char* member) {
        // A failed call, a reply of another type and an empty string all come back as "".
        DBusMessage* reply = call(of, interface, member);
        if (!reply) return {};
        const char* value = "";
        std::string out;
        if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &value, DBUS_TYPE_INVALID)) {
            out = value;
        }
        dbus_message_unref(reply);
        return out;
    }
    std::optional<std::uint32_t> role(const Ref& of) {
        return basic<dbus_uint32_t>(of, "org.a11y.atspi.Accessible", "GetRole", DBUS_TYPE_UINT32);
    }
    std::optional<std::int32_t> index_in_parent(const Ref& of) {
        return basic<dbus_int32_t>(of, "org.a11y.atspi.Accessible", "GetIndexInParent",
                                   DBUS_TYPE_INT32);
    }
    std::optional<Ref> application(const Ref& of) {
        DBusMessage* reply = call(of, "org.a11y.atspi.Accessible", "GetApplication");
        if (!reply) return std::nullopt;
        DBusMessageIter top;
        dbus_message_iter_init(reply, &top);
        std::optional<Ref> ref;
        if (dbus_message_iter_get_arg_type(&top) == DBUS_TYPE_STRUCT) ref = read_ref(top);
        dbus_message_unref(reply);
        return ref;
    }
    // GetState's set, bit n for AT-SPI's state n.
    std::optional<std::uint64_t> states(const Ref& of) {
        DBusMessage* reply = call(of, "org.a11y.atspi.Accessible", "GetState");
        if (!reply) return std::nullopt;
        dbus_uint32_t* words = nullptr;
        int count = 0;
        std::optional<std::uint64_t> set;
        if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_ARRAY, DBUS_TYPE_UINT32, &words, &count,
                                  DBUS_TYPE_INVALID) &&
            count == 2) {
            // The first word holds states 0 to 31 and the second 32 to 63. Words {2, 1} give bit 1
            // and bit 32, that is 4294967298. The second word is widened before the shift, as
            // shifting a 32-bit value by 32 is undefined. `words` points into the reply and is not
            // freed separately; a count other than two gives nullopt.
            set = std::uint64_t(words[0]) | std::uint64_t(words[1]) << 32;
        }
        dbus_message_unref(reply);
        return set;
    }
    std::vector<std::string> interfaces(const Ref& of) {
        std::vector<std::string> names;
        DBusMessage* reply = call(of, "org.a11y.atspi.Accessible", "GetInterfaces");
        if (!reply) return names;
        char** list = nullptr;
        int count = 0;
        if (dbus_message_get_args(reply, nullptr, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING, &list, &count,
                                  DBUS_TYPE_INVALID)) {
            names.assign(list, list + count);
            // Unlike an array of numbers, an array of strings is allocated for the caller by
            // dbus_message_get_args, so it is freed here once the names are copied.
            dbus_free_string_array(list);
        }
        dbus_message_unref(reply);
        return names;
    }
    // A property through org.freedesktop.DBus.Properties.Get: a string's text, an integer's
    // digits, a reference as "bus path"; empty with `why` set when there is none.
    std::string property(const Ref& of, const char* interface, const char* name,
                         std::string* why = nullptr) {
        DBusMessage* message = dbus_message_new_method_call(
            of.bus.c_str(), of.path.c_str(), "org.freedesktop.DBus.Properties", "Get");
        // libdbus takes the address of each string pointer, hence &interface and &name. The
        // interface asked about travels as an argument, while the call itself goes to the
        // Properties interface.
        dbus_message_append_args(message, DBUS_TYPE_STRING, &interface, DBUS_TYPE_STRING, &name,
                                 DBUS_TYPE_INVALID);
        DBusMessage* reply = ask(connection_, message, why);
        if (!reply) return {};
        DBusMessageIter top, variant;
        dbus_message_iter_init(reply, &top);
        // Get wraps its value in a variant, so the value is one level down. A type that value_text
        // does not know, a boolean for instance, comes back as "?", which differs from the empty
        // string of a failed call.
        dbus_message_iter_recurse(&top, &variant);
        const std::string text = value_text(variant);
        dbus_message_unref(reply);
        return text;
    }
    std::optional<std::vector<std::int32_t>> extents(const Ref& of, std::uint32_t coordinates) {
        DBusMessage* message = method(of, "org.a11y.atspi.Component", "GetExtents");
        dbus_message_append_args(message, DBUS_TYPE_UINT32, &coordinates, DBUS_TYPE_INVALID);
        DBusMessage* reply = ask(connection_, message);
        if (!reply) return std::nullopt;
        DBusMessageIter top, fields;
        dbus_message_iter_init(reply, &top);
        dbus_message_iter_recurse(&top, &fields);
        std::vector<std::int32_t> values;
        // The reply is one struct of int32 fields, returned in the order they were sent: (10, 20,
        // 300, 40) becomes {10, 20, 300, 40}. The iterator already stands on the first field after
        // the recurse, so it is read before moving on.
        do {
            dbus_int32_t v = 0;
            dbus_message_iter_get_basic(&fields, &v);
            values.push_back(v);
        } while (dbus_message_iter_next(&fields));
        dbus_message_unref(reply);
        return values;
    }
    // The offsets are sent unchanged. No answer and an empty text both give "".
    std::string text(const Ref& of, std::int32_t start, std::int32_t end) {
        DBusMessage* message = method(of, "org.a11y.atspi.Text", "GetText");
        dbus_message_append_args(message, DBUS_TYPE_INT32, &start, DBUS_TYPE_INT32, &end,
                                 DBUS_TYPE_INVALID);
        DBusMessage* reply = ask(connection_, message);
        const char* value = "";
        std::string out;
        if (reply &&
            dbus_message_get_args(reply, nullptr, DBUS_TYPE_STRING, &value, DBUS_TYPE_INVALID)) {
            out = value;
        }
        if (reply) dbus_message_unref(reply);
        return out;
    }

    // One event as a listener hears it: its path, member, detail, detail1 and value (a text,
    // a number's digits, a reference as "bus path").
    struct Heard {
        // Equality covers these five fields. The sender is not kept, so equal events from two
        // applications listened to at once cannot be told apart.
        std::string path, member, detail;
        std::int32_t detail1 = 0;
        std::string value;
        bool operator==(const Heard&) const = default;
    };
    // Listens from now on to every AT-SPI event sent by `sender`.
    void listen(const std::string& sender) {
        // A match rule names one interface, so there is one rule for each of the two; signals of
        // other event interfaces are not subscribed to.
        for (const char* interface :
             {"org.a11y.atspi.Event.Object", "org.a11y.atspi.Event.Window"}) {
            const std::string rule =
                std::string("type='signal',interface='") + interface + "',sender='" + sender + "'";
            // With no error to fill in, libdbus sends AddMatch without waiting for the answer, so
            // a refused rule goes unnoticed here.
            dbus_bus_add_match(connection_, rule.c_str(), nullptr);
        }
        dbus_connection_flush(connection_);
        // AddMatch has no reply here; a call after it is answered once the rules hold.
        children(desktop());
    }
    // The events heard until `count` of them have come, or five seconds have passed.
    std::vector<Heard> heard(std::size_t count) {
        // heard_ is never cleared, so `count` is a total since the client was made: after
        // heard(2), waiting for one more event takes heard(3). The result may hold more than
        // `count`, as whatever is queued is drained, or fewer after the timeout. A count already
        // reached returns without reading the bus.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (heard_.size() < count && std::chrono::steady_clock::now() < end) {
            dbus_connection_read_write(connection_, 50);
            // Signals that arrive while ask() waits for its reply stay in the connection's queue
            // and are picked up here, so questions may be asked between listen() and heard().
            while (DBusMessage* message = dbus_connection_pop_message(connection_)) {
                // The 21 characters are the prefix with its last dot. The type is tested first
                // because a signal is sure to have an interface, while a method call may lack one.
                // Other messages, such as the bus's own NameAcquired, are dropped.
                if (dbus_message_get_type(message) == DBUS_MESSAGE_TYPE_SIGNAL &&
                    std::strncmp(dbus_message_get_interface(message), "org.a11y.atspi.Event.",
                                 21) == 0) {
                    heard_.push_back(read_event(message));
                }
                dbus_message_unref(message);
            }
        }
        return heard_;
    }

  private:
    DBusMessage* method(const Ref& of, const char* interface, const char* member) {
        return dbus_message_new_method_call(of.bus.c_str(), of.path.c_str(), interface, member);
    }
    DBusMessage* call(const Ref& of, const char* interface, const char* member,
                      std::string* why = nullptr) {
        return ask(connection_, method(of, interface, member), why);
    }
    // `type` must be the D-Bus code for exactly T, since libdbus writes a value of that type
    // through the pointer. A reply of another type gives nullopt.
    template <typename T>
    std::optional<T> basic(const Ref& of, const char* interface, const char* member, int type) {
        DBusMessage* reply = call(of, interface, member);
        if (!reply) return std::nullopt;
        T value{};
        std::optional<T> out;
        if (dbus_message_get_args(reply, nullptr, type, &value, DBUS_TYPE_INVALID)) out = value;
        dbus_message_unref(reply);
        return out;
    }
    // Expects `at` to stand on a struct of a bus name and an object path. It does not move `at`,
    // so a caller walking an array advances it. The Ref owns copies and outlives the message.
    static Ref read_ref(DBusMessageIter& at) {
        DBusMessageIter fields;
        dbus_message_iter_recurse(&at, &fields);
        const char* bus = "";
        const char* path = "";
        dbus_message_iter_get_basic(&fields, &bus);
        dbus_message_iter_next(&fields);
        dbus_message_iter_get_basic(&fields, &path);
        return {bus, path};
    }
    // An int32 of -1 gives "-1", and a struct, taken to be a reference, gives for example ":1.5
    // /org/a11y/atspi/accessible/root".
    static std::string value_text(DBusMessageIter& value) {
        switch (dbus_message_iter_get_arg_type(&value)) {
            case DBUS_TYPE_STRING:
            case DBUS_TYPE_OBJECT_PATH: {
                const char* text = "";
                dbus_message_iter_get_basic(&value, &text);
                return text;
            }
            case DBUS_TYPE_INT32: {
                dbus_int32_t number = 0;
                dbus_message_iter_get_basic(&value, &number);
                return std::to_string(number);
            }
            case DBUS_TYPE_STRUCT: {
                const Ref ref = read_ref(value);
                return ref.bus + " " + ref.path;
            }
            default:
                return "?";
        }
    }
    static Heard read_event(DBusMessage* message) {
        Heard heard{dbus_message_get_path(message), dbus_message_get_member(message), "", 0, ""};
        DBusMessageIter top, variant;
        // A signal without arguments still counts as heard, with an empty detail and value and a
        // detail1 of 0.
        if (!dbus_message_iter_init(message, &top)) return heard;
        const char* detail = "";
        dbus_message_iter_get_basic(&top, &detail);
        heard.detail = detail;
        dbus_message_iter_next(&top);
        dbus_message_iter_get_basic(&top, &heard.detail1);
        // Two steps: the first reaches the event's second number, which is not kept, and the
        // second reaches the variant. A body of ("focused", 1, 0, variant 0) gives detail
        // "focused", detail1 1 and value "0".
        dbus_message_iter_next(&top);
        dbus_message_iter_next(&top);
        dbus_message_iter_recurse(&top, &variant);
        heard.value = value_text(variant);
        return heard;
    }

    DBusConnection* connection_ = nullptr;
    std::vector<Heard> heard_;
};

// A service that owns `name` on the bus at `address` and answers each method call with the
// text `answer`, or never when there is none. It serves on its own thread until it goes.
class StandInService {
  public:
    StandInService(const std::string& address, const char* name, std::optional<std::string> answer)
        : answer_(std::move(answer)) {
        DBusError error;
        dbus_error_init(&error);
        connection_ = dbus_connection_open_private(address.c_str(), &error);
        // The thread starts only when the name is won outright. Any other outcome, such as a name
        // that already has an owner, leaves owned() false and nothing served, so a test checks
        // owned() first.
        if (connection_ && dbus_bus_register(connection_, &error) &&
            dbus_bus_request_name(connection_, name, 0, &error) ==
                DBUS_REQUEST_NAME_REPLY_PRIMARY_OWNER) {
            owned_ = true;
            thread_ = std::thread([this] { serve(); });
        }
        dbus_error_free(&error);
    }
    ~StandInService() {
        // The order matters: once the thread is joined, nothing else uses unanswered_ or the
        // connection, so neither needs a lock. The held calls are then released and the connection
        // closed.
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        for (DBusMessage* call : unanswered_) dbus_message_unref(call);
        if (connection_) {
            dbus_connection_close(connection_);
            dbus_connection_unref(connection_);
        }
    }
    bool owned() const { return owned_; }
    int calls() const { return calls_; }

  private:
    void serve() {
        while (!stop_) {
            // Waits at most 20 ms, which bounds how long the destructor waits for an idle thread
            // to notice stop_.
            dbus_connection_read_write(connection_, 20);
            while (DBusMessage* call = dbus_connection_pop_message(connection_)) {
                if (dbus_message_get_type(call) != DBUS_MESSAGE_TYPE_METHOD_CALL) {
                    dbus_message_unref(call);
                    continue;
                }
                // Counted before any reply is sent, so a caller that has its answer finds its own
                // call in calls(). Calls left unanswered count too; signals do not.
                ++calls_;
                if (!answer_) {
                    unanswered_.push_back(call);  // held, so that no error answers for it
                    continue;
                }
                DBusMessage* reply = dbus_message_new_method_return(call);
                const char* text = answer_->c_str();
                dbus_message_append_args(reply, DBUS_TYPE_STRING, &text, DBUS_TYPE_INVALID);
                dbus_connection_send(connection_, reply, nullptr);
                dbus_connection_flush(connection_);
                dbus_message_unref(reply);
                dbus_message_unref(call);
            }
        }
    }
    DBusConnection* connection_ = nullptr;
    std::optional<std::string> answer_;
    bool owned_ = false;
    // Atomic because the service's thread writes it while the test reads it through calls(); stop_
    // crosses the threads the other way.
    std::atomic<int> calls_{0};
    std::atomic<bool> stop_{false};
    std::vector<DBusMessage*> unanswered_;
    std::thread thread_;
};

}  // namespace brackwell::test
