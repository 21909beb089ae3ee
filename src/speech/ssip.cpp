/*
 * Finds the speech server in the environment, turns text into SPEAK data, and exchanges lines with
 * the server over a non-blocking socket. command() and data() each send their bytes and read one
 * reply under a single deadline. read_reply() and events() both take lines from next_line(), which
 * cuts them out of one fixed buffer, and pass 7xx lines to note_event(), so an event that arrives
 * ahead of a reply is kept until events() hands it out. Failures on a connection are thrown as
 * Fault, but an unusable address comes back as a text and an absent server as an errno.
 */
#include "speech/ssip.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace brackwell::speech::ssip {

namespace {

using namespace std::chrono_literals;

std::string env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The milliseconds left until `deadline`, for poll; 0 once it has passed.
int left(Clock::time_point deadline) {
    // Rounded up, so that 0.3 ms left gives 1 and poll does not report a timeout before the
    // deadline.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // A deadline that has passed must give 0 and not a negative number, which poll takes as a wait
    // without limit. One poll lasts a minute at most.
    return static_cast<int>(std::clamp<long long>(ms, 0, 60'000));
}

// Waits until `fd` is ready for `events`, or throws NO_ANSWER at the deadline.
void await(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        const int ready = ::poll(&p, 1, left(deadline));
        // A hang-up or socket error also counts as ready; the caller's next send, recv or SO_ERROR
        // then tells what happened.
        if (ready > 0) return;
        if (ready == 0) throw Fault{std::string(NO_ANSWER)};
        if (errno != EINTR)
            throw Fault{"cannot wait for the speech server: " + std::string(std::strerror(errno))};
    }
}

// The message id a reply or event line carries ("225-17": 17); none when it is not a number.
std::optional<long> number(std::string_view text) {
    long value = 0;
    // Twelve digits at most, which a 64-bit long holds with room to spare, so the sum below needs
    // no overflow check.
    if (text.empty() || text.size() > 12) return std::nullopt;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A reply line as the console may show it: printable ASCII, at most 40 characters.
std::string shown(std::string_view line) {
    std::string out;
    for (const char c : line.substr(0, 40)) out += (c >= ' ' && c <= '~') ? c : '?';
    return line.size() > 40 ? out + "..." : out;
}

// The length of the UTF-8 sequence at the start of `s`, or 0 when it is not one.
std::size_t utf8_length(std::string_view s) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    // Reads the first byte unchecked: `s` must not be empty, which valid_utf8's loop condition
    // ensures.
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // Leads 0x80 to 0xC1 match no branch and give 0: they are continuation bytes, or could only
    // begin an overlong form.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    // The size is tested first, so a sequence cut off by the end of the text is refused before its
    // missing bytes are read. E2 82 AC passes with length 3.
    if (s.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

}  // namespace

std::variant<Address, std::string> address_from_environment() {
    Address address;
    const std::string given = env("SPEECHD_ADDRESS");
    if (!given.empty()) {
        address.given = true;
        const auto colon = given.find(':');
        const std::string method = given.substr(0, colon);
        const std::string rest = colon == std::string::npos ? "" : given.substr(colon + 1);
        if (method == "inet_socket") {
            address.inet = true;
            const auto port_at = rest.rfind(':');
            address.host = rest.substr(0, port_at);
            address.port = port_at == std::string::npos ? "6560" : rest.substr(port_at + 1);
            if (address.host.empty()) address.host = "127.0.0.1";
            // open() takes numeric addresses only, so this one name is translated here.
            if (address.host == "localhost") address.host = "127.0.0.1";
            return address;
        }
        if (method != "unix_socket") {
            return "SPEECHD_ADDRESS \"" + shown(given) +
                   "\" names no method the game knows (unix_socket or inet_socket)";
        }
        // "unix_socket" without a path leaves this empty and falls through to the default place,
        // with `given` still true.
        address.path = rest;
    }
    if (address.path.empty()) {
        // GLib's user runtime directory, which the server and its library use.
        std::string dir = env("XDG_RUNTIME_DIR");
        if (dir.empty()) dir = env("XDG_CACHE_HOME");
        if (dir.empty() && !env("HOME").empty()) dir = env("HOME") + "/.cache";
        if (dir.empty()) return std::string("neither XDG_RUNTIME_DIR nor HOME is set");
        address.path = dir + "/speech-dispatcher/speechd.sock";
    }
    // A length equal to the array's is refused too, since the path needs its closing NUL. open()
    // copies the path without checking again and relies on this.
    if (address.path.size() >= sizeof(sockaddr_un::sun_path)) {
        return "the speech server's socket path is too long: " + address.path;
    }
    return address;
}

std::string valid_utf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    while (!text.empty()) {
        std::size_t length = utf8_length(text);
        if (length == 0) {
            out += "\xEF\xBF\xBD";  // U+FFFD REPLACEMENT CHARACTER
            // Only the one bad byte is skipped and reading resumes at the next: E2 82 41 gives
            // U+FFFD twice and then "A", so a good character after a broken sequence is not lost.
            length = 1;
        } else {
            out.append(text.substr(0, length));
        }
        text.remove_prefix(length);
    }
    return out;
}

std::string speak_data(std::string_view text) {
    const std::string valid = valid_utf8(text);
    std::string data;
    data.reserve(valid.size() + 8);
    bool line_start = true;
    for (std::size_t i = 0; i < valid.size(); ++i) {
        const char c = valid[i];
        if (c == '\r' || c == '\n') {
            // The LF of a CR LF is skipped here, or the pair would count as two line ends.
            if (c == '\r' && i + 1 < valid.size() && valid[i + 1] == '\n') ++i;
            data += "\r\n";
            line_start = true;
            continue;
        }
        // A line holding a lone dot ends the data, so without the doubling the text could end its
        // own message early. ".hi\n.x" becomes "..hi", CR LF, "..x" and then the closing.
        if (line_start && c == '.') data += '.';
        // The cast matters: where char is signed, the bytes of a multi-byte character are negative
        // and would all turn into spaces.
        data += (static_cast<unsigned char>(c) < ' ' || c == 0x7F) ? ' ' : c;
        line_start = false;
    }
    return data + "\r\n.\r\n";
}

std::optional<ReplyLine> parse_reply_line(std::string_view line) {
    // Callers take what follows the separator with substr(4), which this minimum length keeps in
    // range.
    if (line.size() < 4) return std::nullopt;
    for (int i = 0; i < 3; ++i) {
        if (line[i] < '0' || line[i] > '9') return std::nullopt;
    }
    const char group = line[0];
    if (group == '0' || group == '6' || group > '7') return std::nullopt;
    if (line[3] != ' ' && line[3] != '-') return std::nullopt;
    return ReplyLine{(line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0'),
                     line[3] == ' '};
}

std::optional<Connection> Connection::open(const Address& address, std::chrono::milliseconds limit,
                                           int& absent) {
    // Cleared first, so that a value left from an earlier attempt is not mistaken for this one's.
    absent = 0;
    sockaddr_storage storage{};
    socklen_t length = 0;
    int family = AF_UNIX;
    if (address.inet) {
        // Numeric addresses only: a name lookup cannot be given a time limit.
        addrinfo hints{};
        hints.ai_flags = AI_NUMERICHOST | AI_NUMERICSERV;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(address.host.c_str(), address.port.c_str(), &hints, &found) != 0) {
            throw Fault{"SPEECHD_ADDRESS names \"" + shown(address.host + ":" + address.port) +
                        "\", which is not a numeric address and port"};
        }
        // Copied out because the result list is freed before connect uses the address.
        family = found->ai_family;
        length = found->ai_addrlen;
        std::memcpy(&storage, found->ai_addr, found->ai_addrlen);
        ::freeaddrinfo(found);
    } else {
        sockaddr_un un{};
        un.sun_family = AF_UNIX;
        std::memcpy(un.sun_path, address.path.data(), address.path.size());
        // The added 1 counts the closing NUL, which the zeroed sockaddr_un already holds.
        length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + address.path.size() + 1);
        std::memcpy(&storage, &un, sizeof un);
    }
    // Non-blocking, so that connect, send and recv return at once and the waiting happens in
    // await(), where the deadline applies.
    const int fd = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) throw Fault{"cannot make a socket: " + std::string(std::strerror(errno))};
    // Owns the descriptor from here on: each throw or empty return below closes it through the
    // destructor.
    Connection connection(fd, limit);
    const auto deadline = Clock::now() + limit;
    const auto* to = reinterpret_cast<const sockaddr*>(&storage);
    while (::connect(fd, to, length) != 0) {
        if (errno == EINTR) continue;
        if (errno == EAGAIN) {  // a unix socket's backlog is full: the server takes no one
            if (Clock::now() >= deadline) throw Fault{std::string(NO_ANSWER)};
            // This connect did not begin, so there is nothing for poll to wait on; it is tried
            // again after a pause until the deadline.
            std::this_thread::sleep_for(20ms);
            continue;
        }
        if (errno == EINPROGRESS) {
            // Writable means only that the attempt is over; SO_ERROR says whether it succeeded. A
            // failure is put into errno so that the checks below treat it like one that connect
            // reported directly.
            await(fd, POLLOUT, deadline);
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size);
            if (error == 0) break;
            errno = error;
        }
        const std::string where = address.inet ? address.host + ":" + address.port : address.path;
        if (errno == ENOENT || errno == ECONNREFUSED) {
            absent = errno;
            return std::nullopt;
        }
        throw Fault{"cannot connect to " + where + ": " + std::strerror(errno)};
    }
    if (address.inet) {
        const int on = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    return connection;
}

// The source is left with -1, so its destructor does not close the socket now owned here. The
// buffer is copied whole, and start_ and end_ stay right because they are offsets, not pointers.
Connection::Connection(Connection&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      limit_(other.limit_),
      buffer_(other.buffer_),
      start_(other.start_),
      end_(other.end_),
      queued_id_(other.queued_id_),
      events_(std::move(other.events_)),
      event_message_(other.event_message_),
      in_event_(other.in_event_) {}

Connection::~Connection() {
    if (fd_ >= 0) ::close(fd_);
}

// The deadline is set once, so sending and reading share `limit_` between them. `line` must be a
// single line, as just one reply is read for it.
Verdict Connection::command(std::string_view line) {
    const auto deadline = Clock::now() + limit_;
    send_all(std::string(line) + "\r\n", deadline);
    return read_reply(deadline);
}

// The bytes go out as they are: they must already carry the doubled dots and the closing line.
Verdict Connection::data(std::string_view bytes) {
    const auto deadline = Clock::now() + limit_;
    send_all(bytes, deadline);
    return read_reply(deadline);
}

void Connection::send_all(std::string_view bytes, Clock::time_point deadline) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL: a server that has gone makes the write fail, not the process end.
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            // The socket may take only part of the bytes; the rest goes round the loop again.
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        } else if (sent < 0 && (errno == EAGAIN || errno == EINTR)) {
            await(fd_, POLLOUT, deadline);
        } else {
            throw Fault{std::string(HUNG_UP)};
        }
    }
}

Verdict Connection::read_reply(Clock::time_point deadline) {
    // Any command's reply clears the id as well, so queued_id() has to be read before the next
    // exchange.
    queued_id_.reset();
    // Events between replies count for no reply's lines; the deadline bounds them.
    for (int lines = 0; lines < REPLY_LINE_LIMIT;) {
        // Never empty here: a waiting next_line() returns a line or throws.
        const std::string_view line = *next_line(deadline);
        const auto reply = parse_reply_line(line);
        if (!reply) throw Fault{"the speech server's reply is not SSIP: \"" + shown(line) + "\""};
        if (reply->code / 100 == 7) {
            note_event(*reply, line);
            continue;
        }
        ++lines;
        if (!reply->last) {
            // "225-17" followed by a closing "225 ..." line stores 17 from the first line, and the
            // second gives the verdict: 225 is below 300, so taken.
            if (reply->code == 225 && lines == 1) queued_id_ = number(line.substr(4));
            continue;
        }
        return reply->code < 300 ? Verdict::taken : Verdict::refused;
    }
    throw Fault{"the speech server's reply has more than " + std::to_string(REPLY_LINE_LIMIT) +
                " lines"};
}

std::vector<Event> Connection::events() {
    // Bounded, so that a server that sends events without end cannot hold the caller.
    for (int lines = 0; lines < 4 * REPLY_LINE_LIMIT; ++lines) {
        // Does not wait, so the deadline passed is unused. An event whose closing line has not
        // come yet stays half read in the members and is completed by a later call.
        const auto line = next_line(Clock::now(), false);
        if (!line) break;
        const auto reply = parse_reply_line(*line);
        if (!reply || reply->code / 100 != 7) {
            throw Fault{"the speech server sent what is not an event: \"" + shown(*line) + "\""};
        }
        note_event(*reply, *line);
    }
    // Includes events that read_reply() noted while it waited for replies.
    return std::exchange(events_, {});
}

bool Connection::await_more(Clock::time_point deadline) {
    // Looks at the socket alone: lines already in buffer_ do not end the wait, so events() should
    // be called first.
    pollfd p{fd_, POLLIN, 0};
    while (::poll(&p, 1, left(deadline)) < 0) {
        if (errno != EINTR) return false;
    }
    // A hang-up counts as something more, so that the next read meets it and throws HUNG_UP.
    return (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// An event's lines: "7NN-msg_id", "7NN-client_id" (and more), then "7NN NAME".
void Connection::note_event(ReplyLine reply, std::string_view line) {
    if (!reply.last) {
        // Only the first line holds the message id. For "701-17", "701-3" and a closing "701 ..."
        // line, 17 is kept, 3 is passed over, and the last line stores the event 701 for message
        // 17.
        if (!in_event_) event_message_ = number(line.substr(4));
        in_event_ = true;
        return;
    }
    in_event_ = false;
    // An event whose first line held no number, or that came as a closing line alone, is dropped.
    if (!event_message_) return;
    if (events_.size() >= EVENT_LIMIT) events_.erase(events_.begin());
    events_.push_back(Event{reply.code, *std::exchange(event_message_, std::nullopt)});
}

// The view returned points into buffer_ and holds only until the next call, which may move or
// overwrite those bytes.
std::optional<std::string_view> Connection::next_line(Clock::time_point deadline, bool wait) {
    for (;;) {
        const char* begin = buffer_.data() + start_;
        const char* end = buffer_.data() + end_;
        if (const char* newline = std::find(begin, end, '\n'); newline != end) {
            std::string_view line(begin, static_cast<std::size_t>(newline - begin));
            start_ += line.size() + 1;
            if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
            return line;
        }
        // No whole line is left, so the partial one moves to the front to give recv the rest of
        // the buffer.
        std::copy(begin, end, buffer_.data());
        end_ -= start_;
        start_ = 0;
        // Also keeps recv from being asked for 0 bytes, whose result of 0 would look like a closed
        // connection.
        if (end_ == buffer_.size()) {
            throw Fault{"the speech server's reply has a line longer than " +
                        std::to_string(LINE_LIMIT) + " bytes"};
        }
        const ssize_t got = ::recv(fd_, buffer_.data() + end_, buffer_.size() - end_, 0);
        if (got > 0) {
            end_ += static_cast<std::size_t>(got);
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else if (got < 0 && errno == EAGAIN) {
            if (!wait) return std::nullopt;
            await(fd_, POLLIN, deadline);
        } else {
            throw Fault{std::string(HUNG_UP)};
        }
    }
}

}  // namespace brackwell::speech::ssip
