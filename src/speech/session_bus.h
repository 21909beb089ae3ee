// The session bus, spoken to over a socket of the game's own: connecting, authenticating, Hello
// and each call are bounded by a deadline, so a bus that accepts and never speaks, freezes, or
// has a full listen backlog costs that time and no more. It holds no lock that anything else in
// the process (SDL's own bus connection through libdbus) could wait on.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace brackwell::speech {

using BusClock = std::chrono::steady_clock;

// The session bus's address: DBUS_SESSION_BUS_ADDRESS, else the user's bus socket
// $XDG_RUNTIME_DIR/bus where there is one; empty without either. No bus is started to find it.
std::string session_bus_address();

// An address that libdbus refuses at once (a transport it does not know): put in place of a
// bus that does not answer, so that nothing in the process waits on that bus again.
inline constexpr const char* TURNED_OFF_BUS_ADDRESS = "disabled:";

// A method call: its string arguments only, which is all the game asks with.
struct BusCall {
    std::string destination, path, interface, member;
    std::vector<std::string> arguments;
    bool auto_start = true;  // false: the bus does not start the destination to answer
};

// A message as it came (a reply, an error or a signal): the body is read with the helpers
// below.
struct BusMessage {
    enum Type : std::uint8_t { METHOD_CALL = 1, METHOD_RETURN = 2, ERROR = 3, SIGNAL = 4 };
    Type type = METHOD_RETURN;
    bool error = false;
    std::string error_name;
    std::optional<std::uint32_t> reply_serial;  // the call a reply answers
    std::string sender, path, interface, member;
    std::string signature;
    std::string body;
    bool big_endian = false;
    std::size_t length = 0;  // the whole message's bytes, header included
};
using BusReply = BusMessage;

class BusConnection {
  public:
    BusConnection() = default;
    BusConnection(BusConnection&& other) noexcept;
    BusConnection& operator=(BusConnection&& other) noexcept;
    ~BusConnection();

    // Connects to the first address of `address` that takes the connection, authenticates and
    // says Hello, all before `deadline`. Empty when connected; else why not.
    std::string open(const std::string& address, BusClock::time_point deadline);
    // Whether a listener took (or was still to take) the connection, even if it then failed.
    bool reached() const { return reached_; }
    // The connection's socket, to wait on beside others (-1 when closed); receive() with a
    // deadline that has passed then takes what has come without waiting.
    int fd() const { return fd_; }

    // Sends the call and waits before `deadline` for its reply; messages in between (signals)
    // are passed over. Empty optional with `failure` set when there is none.
    std::optional<BusReply> call(const BusCall& call, BusClock::time_point deadline,
                                 std::string& failure);
    // Sends the call before `deadline` without waiting for its reply: its serial, which the
    // reply's reply_serial names; none with `failure` set.
    std::optional<std::uint32_t> send(const BusCall& call, BusClock::time_point deadline,
                                      std::string& failure);
    // The next message, waited for until `deadline` (BusClock::time_point::max(): no limit) or
    // until `wake_fd`, if any, is readable or closed ("stopped" as the failure; "timeout" when
    // the deadline passed). A message too long, or one that cannot be read, closes the
    // connection.
    std::optional<BusMessage> receive(BusClock::time_point deadline, std::string& failure,
                                      int wake_fd = -1);

  private:
    std::string connect_one(const std::string& entry, BusClock::time_point deadline);
    std::string authenticate(BusClock::time_point deadline);
    bool send_all(const std::string& bytes, BusClock::time_point deadline, std::string& failure);
    bool read_more(BusClock::time_point deadline, std::string& failure, int wake_fd = -1);
    void close();

    int fd_ = -1;
    bool reached_ = false;
    std::uint32_t serial_ = 0;
    std::string in_;  // bytes received and not yet taken
};

// The boolean inside a reply whose body is one variant; none when it holds something else.
std::optional<bool> variant_boolean(const BusReply& reply);
// The text of an error reply (its first argument, when it is a string).
std::string error_text(const BusReply& reply);
// The arguments of a message whose body is strings only ("s", "sss"); none otherwise.
std::optional<std::vector<std::string>> string_arguments(const BusMessage& message);

// The string inside a reply whose body is one variant; none when it holds something else.
std::optional<std::string> variant_string(const BusReply& reply);
// The (bus name, object path) pairs of a message whose body is one array of them, "a(so)", as
// an accessible's GetChildren answers; none otherwise.
std::optional<std::vector<std::pair<std::string, std::string>>> object_references(
    const BusMessage& message);

// What an accessibility event says of the children of an accessible (ChildrenChanged of
// org.a11y.atspi.Event.Object): "add" or "remove", and the child, when the event's value is
// the child's (bus name, object path).
struct ChildrenChange {
    std::string change;
    std::string name, path;
};
// None when the body does not begin "siiv" with a (so) in the variant, or cannot be read.
std::optional<ChildrenChange> children_change(const BusMessage& message);

// What an org.freedesktop.DBus.Properties.PropertiesChanged signal says: the interface, the
// booleans among its changed properties (a property of another type has no value here), and
// the properties it names as changed without their value.
struct PropertiesChange {
    std::string interface;
    std::vector<std::pair<std::string, std::optional<bool>>> changed;
    std::vector<std::string> invalidated;
};
// None when the body is not "sa{sv}as" or cannot be read.
std::optional<PropertiesChange> properties_change(const BusMessage& message);

}  // namespace brackwell::speech
