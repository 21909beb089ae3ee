// The session bus, spoken to over a socket of the game's own: connecting, authenticating, Hello
// and each call are bounded by a deadline, so a bus that accepts and never speaks, freezes, or
// has a full listen backlog costs that time and no more. It holds no lock that anything else in
// the process (SDL's own bus connection through libdbus) could wait on.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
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

// A reply (or error) as it came: the body is read with the helpers below.
struct BusReply {
    bool error = false;
    std::string error_name;
    std::string signature;
    std::string body;
    bool big_endian = false;
};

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

    // Sends the call and waits before `deadline` for its reply; messages in between (signals)
    // are passed over. Empty optional with `failure` set when there is none.
    std::optional<BusReply> call(const BusCall& call, BusClock::time_point deadline,
                                 std::string& failure);

  private:
    std::string connect_one(const std::string& entry, BusClock::time_point deadline);
    std::string authenticate(BusClock::time_point deadline);
    bool send_all(const std::string& bytes, BusClock::time_point deadline, std::string& failure);
    bool read_more(BusClock::time_point deadline, std::string& failure);
    std::optional<BusReply> read_reply(std::uint32_t serial, BusClock::time_point deadline,
                                       std::string& failure);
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

// The bus at `address` asked for Hello within `timeout`: whether it answered, whether anything
// listened there at all, and why not.
struct BusProbe {
    bool answered = false;
    bool reached = false;
    std::string reason;
};
BusProbe probe_session_bus(const std::string& address, std::chrono::milliseconds timeout);

}  // namespace brackwell::speech
