// SSIP, speech-dispatcher's line protocol, spoken by the game itself (docs/speech.md says why
// not through the server's client library): where the server is, the text of a message as the
// protocol carries it, and one connection on which every step has a time limit and every read
// a fixed buffer. Nothing here waits without a limit or grows with what the server sends.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brackwell::speech::ssip {

// The reasons a line goes down that the game's console line repeats word for word.
inline constexpr std::string_view NO_ANSWER = "the speech server does not answer";
inline constexpr std::string_view HUNG_UP = "the speech server closed the connection";

// The longest reply line taken, its line end included; a longer one is a fault of the server.
inline constexpr std::size_t LINE_LIMIT = 4096;
// The most lines one reply may have (speech-dispatcher's longest to these commands is two).
inline constexpr int REPLY_LINE_LIMIT = 64;

// Why the line cannot go on; thrown by the connection and caught by its owner.
struct Fault {
    std::string reason;
};

// Where the server listens. `given`: named by SPEECHD_ADDRESS (a server the user chose, which
// the game never starts), not the default place.
struct Address {
    bool inet = false;
    std::string path;  // unix_socket
    std::string host;  // inet_socket: a numeric address
    std::string port;  // inet_socket
    bool given = false;
};

// The address as the server's own client library finds it: SPEECHD_ADDRESS ("unix_socket",
// "unix_socket:PATH", "inet_socket:HOST[:PORT]"), else the user's runtime directory
// ($XDG_RUNTIME_DIR, or the cache directory where that is unset, as GLib falls back)
// + "/speech-dispatcher/speechd.sock". Reads the environment; the reason when it names
// nothing the game can use.
std::variant<Address, std::string> address_from_environment();

// `text` with every byte sequence that is not UTF-8 (a stray byte, an overlong form, a
// surrogate, beyond U+10FFFF) replaced by U+FFFD, as the protocol carries only UTF-8.
std::string valid_utf8(std::string_view text);

// The data of a SPEAK for `text`: valid UTF-8, control characters as spaces, every line end
// (CR LF, CR or LF) as CR LF, a dot at a line's start doubled, and the closing "CR LF . CR LF".
std::string speak_data(std::string_view text);

// One line of a reply, without its line end: its code, and whether it is the last line
// ("NNN text") or not ("NNN-text"). None when it is not SSIP: three digits of a class the
// protocol defines (1xx-5xx, 7xx events), then a space or a dash.
struct ReplyLine {
    int code = 0;
    bool last = false;
};
std::optional<ReplyLine> parse_reply_line(std::string_view line);

// The answer to one command: taken (1xx, 2xx) or refused (3xx, 4xx, 5xx).
enum class Verdict { taken, refused };

// A notification the server sends on its own (once asked to with SET SELF NOTIFICATION):
// `code` 701 (begun), 702 (ended), 703 (cancelled), ... for the message with id `message`.
struct Event {
    int code = 0;
    long message = -1;
};
// The most events kept until they are taken; older ones are dropped beyond it.
inline constexpr std::size_t EVENT_LIMIT = 256;

using Clock = std::chrono::steady_clock;

// One connection to the server. Every call that waits does so until a deadline at most
// `limit` after it starts, then throws Fault{NO_ANSWER}; any other fault throws its reason.
class Connection {
  public:
    // Connects to `address`; ENOENT and ECONNREFUSED (no server there) come back as the errno
    // in `absent` instead of a throw, so the caller may start one and try again.
    static std::optional<Connection> open(const Address& address, std::chrono::milliseconds limit,
                                          int& absent);
    Connection(Connection&& other) noexcept;
    Connection& operator=(Connection&&) = delete;
    ~Connection();

    // Sends one command line (without its line end) and reads its reply.
    Verdict command(std::string_view line);
    // Sends a SPEAK's data (speak_data) and reads its reply.
    Verdict data(std::string_view bytes);
    // The id the server gave the message of the last data taken ("225-ID"); none when it gave
    // none.
    std::optional<long> queued_id() const { return queued_id_; }
    // The events that have come so far, oldest first, reading what waits without waiting;
    // a line there that is not an event is a fault.
    std::vector<Event> events();
    // Waits until something more has come or `deadline` has passed; false at the deadline.
    bool await_more(Clock::time_point deadline);

  private:
    Connection(int fd, std::chrono::milliseconds limit) : fd_(fd), limit_(limit) {}
    void send_all(std::string_view bytes, Clock::time_point deadline);
    Verdict read_reply(Clock::time_point deadline);
    // The next line; none when `wait` is false and no whole line has come.
    std::optional<std::string_view> next_line(Clock::time_point deadline, bool wait = true);
    void note_event(ReplyLine reply, std::string_view line);

    int fd_ = -1;
    std::chrono::milliseconds limit_;
    std::array<char, LINE_LIMIT> buffer_{};
    std::size_t start_ = 0;  // unread bytes are [start_, end_)
    std::size_t end_ = 0;
    std::optional<long> queued_id_;
    std::vector<Event> events_;
    std::optional<long> event_message_;  // of the event whose lines are being read
    bool in_event_ = false;
};

}  // namespace brackwell::speech::ssip
