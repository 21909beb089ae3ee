/*
 * Talks to a D-Bus message bus over a Unix socket, doing its own authentication, marshalling and
 * reading. open() goes through the address entries, connecting and then authenticating on each
 * until one works; after that send() and receive() carry single messages, and call() pairs a
 * request with its reply by serial. Received bytes gather in in_, which authentication and
 * receive() share, so bytes that arrive early are kept for the next step. The socket never blocks:
 * waiting is done in poll() up to the caller's deadline. The free functions at the end decode
 * bodies of fixed shapes and return nothing, or an empty text, when a body does not fit.
 */
#include "speech/session_bus.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

namespace brackwell::speech {

namespace {

using namespace std::chrono_literals;

// Far above any reply the game asks for; a longer message ends the connection rather than
// letting a hostile bus grow the buffer without end.
constexpr std::size_t MAX_MESSAGE = 1 << 20;
// Tested only while no line end has been found, and before each read of up to 4096 bytes, so in_
// can reach 8192 bytes before authentication gives up.
constexpr std::size_t MAX_AUTH_LINE = 4096;

// The values are the codes that stand on the wire, both written by method_call_bytes() and
// compared in read_header_fields(), so they must not be renumbered.
enum HeaderField : std::uint8_t {
    PATH = 1,
    INTERFACE = 2,
    MEMBER = 3,
    ERROR_NAME = 4,
    REPLY_SERIAL = 5,
    DESTINATION = 6,
    SENDER = 7,
    SIGNATURE = 8
};
// A bit of the flags byte, the third of a message; set when the call must not make the bus start
// the service it names.
constexpr std::uint8_t NO_AUTO_START = 0x2;

// Rounds n up to a multiple of `to`: aligned(13, 8) is 20 / 8 * 8 = 16, and aligned(16, 8) stays
// 16. `to` must not be 0.
std::size_t aligned(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

// Reverses the four bytes: 0x11223344 becomes 0x44332211.
std::uint32_t swapped(std::uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xff00) | ((v << 8) & 0xff0000) | (v << 24);
}

// Milliseconds left before `deadline` for poll(), never negative; -1 (no limit) for max().
int remaining_ms(BusClock::time_point deadline) {
    if (deadline == BusClock::time_point::max()) return -1;
    // Rounded up, so that 0.3 ms left waits 1 ms rather than 0, which would report a timeout
    // before the deadline. A deadline already past gives 0: poll() then looks once without
    // waiting.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - BusClock::now());
    return int(std::max<std::chrono::milliseconds::rep>(0, left.count()));
}

// Marshals in this machine's byte order, which the message's first byte declares.
class Writer {
  public:
    // Padding is counted from the start of this Writer's bytes, so what it builds must end up at a
    // multiple of 8 in the message for the alignment to hold there too.
    void align(std::size_t to) { bytes.resize(aligned(bytes.size(), to), '\0'); }
    void byte(std::uint8_t b) { bytes.push_back(char(b)); }
    void u32(std::uint32_t v) {
        align(4);
        bytes.append(reinterpret_cast<const char*>(&v), 4);
    }
    // The length leaves out the closing zero byte: "ab" is the number 2 in four bytes, then 'a',
    // 'b' and 0, seven bytes in all.
    void string(const std::string& s) {
        u32(std::uint32_t(s.size()));
        bytes += s;
        bytes.push_back('\0');
    }
    // Unlike a string, a signature has a single length byte and so needs no padding before it; it
    // can hold at most 255 characters.
    void signature(const std::string& s) {
        byte(std::uint8_t(s.size()));
        bytes += s;
        bytes.push_back('\0');
    }
    // Overwrites bytes already written: `at` and the three positions after it must lie within
    // `bytes`.
    void put_u32(std::size_t at, std::uint32_t v) { std::memcpy(&bytes[at], &v, 4); }
    std::string bytes;
};

// Reads a message's bytes in the byte order it declares; any read past the end fails it.
class Reader {
  public:
    // Keeps a reference, so `data` must outlive the Reader. Positions count from the start of
    // `data`, which must therefore stand at a multiple of 8 in its message for align() to be
    // right.
    Reader(const std::string& data, bool big_endian) : data_(data), big_(big_endian) {}
    // A failed read is remembered, and later reads give 0 or an empty text. Callers can therefore
    // read several values in a row and ask once at the end, before they use any of them.
    bool ok() const { return ok_; }
    std::size_t pos() const { return pos_; }
    // May move past the end without failing; the next read that needs bytes notices it in need().
    void align(std::size_t to) { pos_ = aligned(pos_, to); }
    std::uint8_t byte() {
        if (!need(1)) return 0;
        return std::uint8_t(data_[pos_++]);
    }
    std::uint32_t u32() {
        align(4);
        if (!need(4)) return 0;
        std::uint32_t v;
        std::memcpy(&v, &data_[pos_], 4);
        pos_ += 4;
        // The number is used as it stands when the message and this machine share a byte order,
        // whichever one that is.
        return big_ == (std::endian::native == std::endian::big) ? v : swapped(v);
    }
    std::string string() {
        const std::uint32_t n = u32();
        return text(n);
    }
    std::string signature() { return text(byte()); }
    void skip(std::size_t n) {
        if (need(n)) pos_ += n;
    }
    std::size_t size() const { return data_.size(); }

  private:
    // The position is compared with the size first, so the subtraction cannot wrap, and a huge n
    // taken from the message is refused instead of overflowing a sum.
    bool need(std::size_t n) {
        if (ok_ && pos_ <= data_.size() && data_.size() - pos_ >= n) return true;
        ok_ = false;
        return false;
    }
    std::string text(std::size_t n) {
        // The one extra byte is the zero that closes strings and signatures: it must be there, and
        // is passed over but not returned.
        if (!need(n + 1)) return {};
        std::string s = data_.substr(pos_, n);
        pos_ += n + 1;
        return s;
    }
    const std::string& data_;
    bool big_;
    std::size_t pos_ = 0;
    bool ok_ = true;
};

// A method call as sent: the fixed header, its fields, padding to 8, then the string arguments.
std::string method_call_bytes(const BusCall& call, std::uint32_t serial) {
    // Built on its own first, since the header states its length. The header is padded to 8, so
    // offsets counted from the body's own start have the right alignment in the message.
    Writer body;
    for (const std::string& argument : call.arguments) body.string(argument);
    Writer m;
    m.byte(std::endian::native == std::endian::big ? 'B' : 'l');
    m.byte(BusMessage::METHOD_CALL);
    m.byte(call.auto_start ? 0 : NO_AUTO_START);
    m.byte(1);  // the protocol's major version
    m.u32(std::uint32_t(body.bytes.size()));
    m.u32(serial);
    // The length of the fields is known only once they are written: a 0 holds its place here and
    // put_u32() fills it in below.
    const std::size_t length_at = m.bytes.size();
    m.u32(0);
    const std::size_t fields_start = aligned(m.bytes.size(), 8);
    const auto field = [&m](HeaderField code, const char* type, const std::string& value) {
        // An empty value leaves its field out altogether; a call without arguments thus carries no
        // signature field.
        if (value.empty()) return;
        m.align(8);
        m.byte(code);
        m.signature(type);
        if (type[0] == 'g') {
            m.signature(value);
        } else {
            // Object paths ("o") are laid out just like strings; only the type written before them
            // differs.
            m.string(value);
        }
    };
    field(PATH, "o", call.path);
    field(INTERFACE, "s", call.interface);
    field(MEMBER, "s", call.member);
    field(DESTINATION, "s", call.destination);
    // Each argument is a string, so two arguments give the signature "ss".
    field(SIGNATURE, "g", std::string(call.arguments.size(), 's'));
    // Must come before the padding below, which the protocol does not count in the length of the
    // fields.
    m.put_u32(length_at, std::uint32_t(m.bytes.size() - fields_start));
    m.align(8);
    return m.bytes + body.bytes;
}

// The fields of a message's header (its error name, body signature, the serial it answers,
// who sent it and what it names), read from the fields that end at `fields_end`; false when
// they cannot be read.
bool read_header_fields(const std::string& message, std::size_t fields_end, BusMessage& out) {
    // Reads from the message's first byte, not from the first field, so that the padding between
    // fields is worked out from the right start.
    Reader fields(message, out.big_endian);
    for (int i = 0; i < 4; ++i) fields.u32();  // to the first field
    for (;;) {
        fields.align(8);
        // The padding after the last field may carry the position past fields_end: with fields
        // ending at 61, align() goes to 64, and the loop ends there as it should.
        if (!fields.ok() || fields.pos() >= fields_end) return fields.ok();
        const std::uint8_t code = fields.byte();
        const std::string type_code = fields.signature();
        if (type_code == "s" || type_code == "o") {
            // Read whatever the code is, because the next field can only be found once this value
            // has been passed over.
            std::string value = fields.string();
            if (code == ERROR_NAME) out.error_name = std::move(value);
            if (code == SENDER) out.sender = std::move(value);
            if (code == PATH) out.path = std::move(value);
            if (code == INTERFACE) out.interface = std::move(value);
            if (code == MEMBER) out.member = std::move(value);
        } else if (type_code == "g") {
            std::string value = fields.signature();
            if (code == SIGNATURE) out.signature = std::move(value);
        } else if (type_code == "u" || type_code == "i" || type_code == "b") {
            const std::uint32_t value = fields.u32();
            if (code == REPLY_SERIAL) out.reply_serial = value;
        } else if (type_code == "y") {
            fields.byte();
        } else {
            // The size of a value of another type is not known here, so the following fields could
            // not be found.
            return false;
        }
    }
}

// Where the single complete type that starts at sig[at] ends; npos when it is not one.
std::size_t type_end(const std::string& sig, std::size_t at) {
    // For "a{sv}as" from 0, the 'a' hands over to the '{' at 1, the loop steps over 's' and 'v',
    // finds the '}' at 4, and the answer is 5.
    if (at >= sig.size()) return std::string::npos;
    const char c = sig[at];
    if (c == 'a') return type_end(sig, at + 1);
    if (c != '(' && c != '{')
        return std::string("ybnqiuxtdhsogv").find(c) == std::string::npos ? std::string::npos
                                                                          : at + 1;
    const char close = c == '(' ? ')' : '}';
    std::size_t i = at + 1;
    while (i < sig.size() && sig[i] != close) {
        i = type_end(sig, i);
        if (i == std::string::npos) return i;
    }
    // Fails when the closing bracket is missing and also when nothing stands between the brackets,
    // as in "()".
    return i < sig.size() && i > at + 1 ? i + 1 : std::string::npos;
}

// The alignment of values of the type that starts with `c`.
std::size_t alignment(char c) {
    switch (c) {
        case 'y':
        case 'g':
        case 'v':
            // A variant starts with its signature, whose first byte is a length, so it needs no
            // padding.
            return 1;
        case 'n':
        case 'q':
            return 2;
        case 'x':
        case 't':
        case 'd':
        case '(':
        case '{':
            return 8;
        default:
            // Four bytes for 32-bit numbers and booleans, and for strings, object paths and
            // arrays, which begin with a 32-bit length.
            return 4;
    }
}

// Passes over one value of the single complete type sig[at, end); false when it cannot be read.
// Arrays are passed over by their length, so the work is bounded by the nesting, not the data.
bool skip_value(Reader& r, const std::string& sig, std::size_t at, std::size_t end, int depth) {
    // Variants can hold variants, so the depth is set by the data and not by the outer signature
    // alone; the limit keeps the recursion from using up the stack. Callers check sig with
    // type_end() first, since the cases below rely on a complete type.
    if (depth > 64 || at >= end) return false;
    const char c = sig[at];
    r.align(alignment(c));
    switch (c) {
        case 'y':
            r.byte();
            break;
        case 'n':
        case 'q':
            r.skip(2);
            break;
        case 'x':
        case 't':
        case 'd':
            r.skip(8);
            break;
        case 's':
        case 'o':
            r.string();
            break;
        case 'g':
            r.signature();
            break;
        case 'v': {
            const std::string inner = r.signature();
            // A variant holds exactly one complete type: for "ss" type_end() gives 1, not 2, and
            // the value is refused.
            if (!r.ok() || type_end(inner, 0) != inner.size()) return false;
            return skip_value(r, inner, 0, inner.size(), depth + 1);
        }
        case 'a': {
            const std::uint32_t length = r.u32();
            // The array's length does not count the padding before its first element, and that
            // padding is there even when the array is empty.
            r.align(alignment(sig[at + 1]));
            r.skip(length);
            break;
        }
        case '(':
        case '{':
            // Visits the members and stops at the closing bracket: for "(si)" with end 4, i is 1,
            // then 2, and at 3 the condition fails.
            for (std::size_t i = at + 1; i + 1 < end; i = type_end(sig, i)) {
                if (!skip_value(r, sig, i, type_end(sig, i), depth + 1)) return false;
            }
            break;
        default:
            r.u32();
            break;
    }
    return r.ok();
}

// An address value with its %XX escapes undone.
std::string unescape(const std::string& value) {
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // Two more characters must follow the '%': "%2f" becomes "/", while a '%' too near the end
        // is kept as it is.
        if (value[i] == '%' && i + 2 < value.size()) {
            out.push_back(char(std::strtol(value.substr(i + 1, 2).c_str(), nullptr, 16)));
            i += 2;
        } else {
            out.push_back(value[i]);
        }
    }
    return out;
}

// The value of `key` in one address entry "transport:key=value,key=value".
std::optional<std::string> address_value(const std::string& entry, const std::string& key) {
    // `at` is the separator before the pair being looked at, first the colon and then each comma.
    // For key "guid" in "unix:path=/tmp/a,guid=12" the first pair does not match and the second
    // gives "12". Escapes are undone only after the split, so an escaped comma stays part of its
    // value.
    std::size_t at = entry.find(':');
    while (at != std::string::npos) {
        const std::size_t start = at + 1;
        const std::size_t end = entry.find(',', start);
        const std::string pair = entry.substr(start, end == std::string::npos ? end : end - start);
        if (pair.starts_with(key + "=")) return unescape(pair.substr(key.size() + 1));
        at = end;
    }
    return std::nullopt;
}

// The user's id in hex digits of its decimal text, as EXTERNAL authentication wants it.
std::string hex_uid() {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // User id 1000 has the text "1000" and gives "31303030": two hex digits for each character,
    // not the number in hex.
    for (const char c : std::to_string(::getuid())) {
        out.push_back(digits[(unsigned char)c >> 4]);
        out.push_back(digits[(unsigned char)c & 0xf]);
    }
    return out;
}

std::string timeout_text(const char* what) { return std::string("no answer ") + what + " in time"; }

}  // namespace

// A variable that is set but empty counts as unset. With no bus found the result is empty, which
// open() answers with "no address".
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

// The assignment first closes what this object holds, so fd_ must already be negative when the
// constructor's body runs.
BusConnection::BusConnection(BusConnection&& other) noexcept { *this = std::move(other); }

BusConnection& BusConnection::operator=(BusConnection&& other) noexcept {
    if (this != &other) {
        close();
        // Leaves the other object without a descriptor, so that its destructor does not close the
        // socket taken over here.
        fd_ = std::exchange(other.fd_, -1);
        reached_ = other.reached_;
        // Goes along with the socket, so that later calls on the same connection do not use a
        // serial again.
        serial_ = other.serial_;
        in_ = std::move(other.in_);
    }
    return *this;
}

BusConnection::~BusConnection() { close(); }

// May be called repeatedly. Dropping in_ keeps bytes of an old connection from being read as part
// of the next; reached_ is left alone, because open() still asks for it after closing.
void BusConnection::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    in_.clear();
}

std::string BusConnection::open(const std::string& address, BusClock::time_point deadline) {
    close();
    // Decides below whether another entry may be tried, so an earlier open() must not leave it
    // set.
    reached_ = false;
    if (address.empty()) return "no address";
    std::string failure;
    std::size_t start = 0;
    // Each entry of a list is tried in turn, as long as time is left.
    while (start <= address.size()) {
        // The last entry has no ';' after it, so its end is the address's size; start then becomes
        // size + 1 and the loop ends.
        const std::size_t end = std::min(address.find(';', start), address.size());
        const std::string entry = address.substr(start, end - start);
        start = end + 1;
        if (entry.empty()) continue;
        // Overwritten for each entry tried, so when all of them fail the caller gets the reason of
        // the last.
        failure = connect_one(entry, deadline);
        if (failure.empty()) failure = authenticate(deadline);
        if (failure.empty()) return {};
        close();
        if (reached_) break;  // a listener that took us and failed: not one to pass over
    }
    return failure;
}

std::string BusConnection::connect_one(const std::string& entry, BusClock::time_point deadline) {
    if (entry.starts_with(TURNED_OFF_BUS_ADDRESS)) return "turned off: it did not answer at start";
    if (!entry.starts_with("unix:")) return "cannot reach \"" + entry + "\" (not a unix socket)";
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    socklen_t length = 0;
    if (const auto path = address_value(entry, "path")) {
        // A path as long as the array is refused too: one byte is kept for the closing zero, which
        // the cleared structure already holds and the length below counts.
        if (path->size() >= sizeof where.sun_path) return "the socket's path is too long";
        std::memcpy(where.sun_path, path->data(), path->size());
        length = socklen_t(offsetof(sockaddr_un, sun_path) + path->size() + 1);
    } else if (const auto name = address_value(entry, "abstract")) {
        // An abstract name follows a first byte of zero and has no closing one, so it may fill the
        // array exactly. Its length must be exact, as further zero bytes would count as part of
        // the name.
        if (name->size() + 1 > sizeof where.sun_path) return "the socket's name is too long";
        std::memcpy(where.sun_path + 1, name->data(), name->size());
        length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + name->size());
    } else {
        return "cannot reach \"" + entry + "\" (no socket named)";
    }
    // Non-blocking, so that connect, send and receive return at once and the deadline is kept by
    // poll(). Close-on-exec keeps programs started by this process from inheriting the connection.
    // After a failure below, open() closes the descriptor.
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) return std::string("no socket: ") + std::strerror(errno);
    // A listener whose backlog is full refuses a non-blocking connect with EAGAIN until it takes
    // one: asked again, briefly, until the deadline.
    while (::connect(fd_, reinterpret_cast<const sockaddr*>(&where), length) != 0) {
        if (errno == EINTR) continue;
        if (errno == EINPROGRESS) {
            reached_ = true;
            pollfd p{fd_, POLLOUT, 0};
            if (::poll(&p, 1, remaining_ms(deadline)) <= 0) return timeout_text("to connect");
            int error = 0;
            socklen_t size = sizeof error;
            ::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size);
            // Being writable says only that the attempt is over; the socket's pending error tells
            // whether it succeeded.
            if (error != 0) return std::string("cannot connect: ") + std::strerror(error);
            return {};
        }
        if (errno != EAGAIN) return std::string("cannot connect: ") + std::strerror(errno);
        reached_ = true;
        if (BusClock::now() >= deadline) return "its socket takes no connection in time";
        // Sleeps 10 ms or whatever is left, if less: with 3 ms to go it sleeps 3 ms and tries once
        // more before giving up.
        std::this_thread::sleep_for(std::min<BusClock::duration>(10ms, deadline - BusClock::now()));
    }
    reached_ = true;
    return {};
}

// SASL as the bus wants it: a zero byte, EXTERNAL with the user's id, OK, BEGIN; then Hello,
// without which a bus takes no other call.
std::string BusConnection::authenticate(BusClock::time_point deadline) {
    std::string failure;
    // The zero byte is made separately, because a literal that began with it would be taken as an
    // empty string.
    if (!send_all(std::string(1, '\0') + "AUTH EXTERNAL " + hex_uid() + "\r\n", deadline,
                  failure)) {
        return failure;
    }
    std::size_t end;
    while ((end = in_.find("\r\n")) == std::string::npos) {
        if (in_.size() > MAX_AUTH_LINE) return "the bus's answer to authentication is too long";
        if (!read_more(deadline, failure)) {
            // "timeout" is a marker rather than a text for the reader, so it is turned into one
            // here; other failures pass through unchanged.
            return failure == "timeout" ? timeout_text("to authentication") : failure;
        }
    }
    const std::string line = in_.substr(0, end);
    // Takes away only the line and its end; what follows stays in in_.
    in_.erase(0, end + 2);
    if (!line.starts_with("OK ")) return "the bus refused authentication: " + line.substr(0, 80);
    if (!send_all("BEGIN\r\n", deadline, failure)) return failure;
    const auto welcome = call({"org.freedesktop.DBus",
                               "/org/freedesktop/DBus",
                               "org.freedesktop.DBus",
                               "Hello",
                               {},
                               true},
                              deadline, failure);
    if (!welcome) return failure == "timeout" ? timeout_text("to Hello") : failure;
    if (welcome->error) return "Hello refused: " + welcome->error_name;
    return {};
}

bool BusConnection::send_all(const std::string& bytes, BusClock::time_point deadline,
                             std::string& failure) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // May take only part of the bytes, hence the loop. MSG_NOSIGNAL makes a closed connection
        // an error returned here instead of a SIGPIPE, which by default ends the process.
        const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) {
            failure = std::string("the bus's connection broke: ") + std::strerror(errno);
            return false;
        }
        pollfd p{fd_, POLLOUT, 0};
        if (::poll(&p, 1, remaining_ms(deadline)) <= 0) {
            failure = "timeout";
            return false;
        }
    }
    return true;
}

// Waits before `deadline` for more bytes; "timeout" as the failure when none came, "stopped"
// when `wake_fd` woke it first.
bool BusConnection::read_more(BusClock::time_point deadline, std::string& failure, int wake_fd) {
    char chunk[4096];
    for (;;) {
        // Tried before poll(), so bytes that are already there are taken even when the deadline
        // has passed.
        const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
        if (n > 0) {
            in_.append(chunk, std::size_t(n));
            return true;
        }
        if (n == 0) {
            failure = "the bus closed the connection";
            return false;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN) {
            failure = std::string("the bus's connection broke: ") + std::strerror(errno);
            return false;
        }
        pollfd p[2] = {{fd_, POLLIN, 0}, {wake_fd, POLLIN, 0}};
        // Without a wake_fd only the first entry is handed to poll(), and the second is not looked
        // at.
        const int ready = ::poll(p, wake_fd < 0 ? 1 : 2, remaining_ms(deadline));
        if (ready == 0 || (ready < 0 && errno != EINTR)) {
            failure = "timeout";
            return false;
        }
        // Any event counts, a hang-up included, so closing the other end of a pipe is enough to
        // wake the wait. Checked before the next receive, so stopping wins when both descriptors
        // are ready.
        if (ready > 0 && p[1].revents != 0 && wake_fd >= 0) {
            failure = "stopped";
            return false;
        }
    }
}

// Messages other than the awaited reply are dropped, signals included; to follow signals, use
// send() and receive() instead. One deadline covers the whole exchange, so unrelated messages do
// not extend it. An error reply is returned like any other, for the caller to check.
std::optional<BusReply> BusConnection::call(const BusCall& call, BusClock::time_point deadline,
                                            std::string& failure) {
    const auto serial = send(call, deadline, failure);
    if (!serial) return std::nullopt;
    for (;;) {
        auto message = receive(deadline, failure);
        if (!message) return std::nullopt;
        const bool reply =
            message->type == BusMessage::METHOD_RETURN || message->type == BusMessage::ERROR;
        if (reply && message->reply_serial == serial) return message;
    }
}

std::optional<std::uint32_t> BusConnection::send(const BusCall& call, BusClock::time_point deadline,
                                                 std::string& failure) {
    if (fd_ < 0) {
        failure = "not connected";
        return std::nullopt;
    }
    // Raised before use, so that a count starting at 0 gives 1 first: the protocol does not allow
    // the serial 0.
    const std::uint32_t serial = ++serial_;
    if (!send_all(method_call_bytes(call, serial), deadline, failure)) return std::nullopt;
    return serial;
}

// Bytes of an unfinished message stay in in_ after "timeout" or "stopped", and a later call goes
// on from there. Bytes that cannot be a message close the connection, since the start of the next
// one could no longer be found.
std::optional<BusMessage> BusConnection::receive(BusClock::time_point deadline,
                                                 std::string& failure, int wake_fd) {
    if (fd_ < 0) {
        failure = "not connected";
        return std::nullopt;
    }
    constexpr std::size_t FIXED = 16;  // the header up to its fields' length
    while (in_.size() < FIXED) {
        if (!read_more(deadline, failure, wake_fd)) return std::nullopt;
    }
    const char order = in_[0];
    if ((order != 'l' && order != 'B') || in_[3] != 1) {
        failure = "the bus sent something that is not a message";
        close();
        return std::nullopt;
    }
    Reader fixed(in_, order == 'B');
    fixed.byte();
    const std::uint8_t type = fixed.byte();
    fixed.byte();
    fixed.byte();
    const std::uint32_t body_length = fixed.u32();
    fixed.u32();
    const std::uint32_t fields_length = fixed.u32();
    // Each length is held to the limit on its own before they are added, so the sum stays small.
    if (body_length > MAX_MESSAGE || fields_length > MAX_MESSAGE ||
        aligned(FIXED + fields_length, 8) + body_length > MAX_MESSAGE) {
        failure = "the bus sent a message too long to take";
        close();
        return std::nullopt;
    }
    // With 45 bytes of fields the header ends at 16 + 45 = 61, padded to 64; a body of 10 bytes
    // makes the whole message 74.
    const std::size_t header_end = aligned(FIXED + fields_length, 8);
    const std::size_t total = header_end + body_length;
    while (in_.size() < total) {
        if (!read_more(deadline, failure, wake_fd)) return std::nullopt;
    }
    BusMessage message;
    message.type = BusMessage::Type(type);
    message.big_endian = order == 'B';
    message.error = type == BusMessage::ERROR;
    message.length = total;
    message.body = in_.substr(header_end, body_length);
    const bool readable =
        read_header_fields(in_.substr(0, header_end), FIXED + fields_length, message);
    // Only this message is removed; one read may also have brought the start of the next.
    in_.erase(0, total);
    if (!readable || type < BusMessage::METHOD_CALL || type > BusMessage::SIGNAL) {
        failure = "the bus sent a message the game cannot read";
        close();
        return std::nullopt;
    }
    return message;
}

// The body is a signature and then its value: in little-endian order, 01 'b' 00, one byte of
// padding and 01 00 00 00 is true. A boolean takes four bytes, and a number other than 0 or 1 is
// refused.
std::optional<bool> variant_boolean(const BusReply& reply) {
    if (reply.error || reply.signature != "v") return std::nullopt;
    Reader body(reply.body, reply.big_endian);
    const std::string inner = body.signature();
    const std::uint32_t value = body.u32();
    if (!body.ok() || inner != "b" || value > 1) return std::nullopt;
    return value == 1;
}

std::optional<std::string> variant_string(const BusReply& reply) {
    if (reply.error || reply.signature != "v") return std::nullopt;
    Reader body(reply.body, reply.big_endian);
    const std::string inner = body.signature();
    std::string value = body.string();
    if (!body.ok() || inner != "s") return std::nullopt;
    return value;
}

std::optional<std::vector<std::pair<std::string, std::string>>> object_references(
    const BusMessage& message) {
    if (message.signature != "a(so)") return std::nullopt;
    Reader body(message.body, message.big_endian);
    const std::size_t length = body.u32();
    body.align(8);
    const std::size_t end = body.pos() + length;
    // The array must fill the body exactly. An empty one is a length of 0 and four bytes of
    // padding: position, end and size are then all 8.
    if (!body.ok() || end != body.size()) return std::nullopt;
    std::vector<std::pair<std::string, std::string>> references;
    while (body.ok() && body.pos() < end) {
        body.align(8);
        std::string name = body.string();
        std::string path = body.string();
        references.emplace_back(std::move(name), std::move(path));
    }
    // The last pair must stop just where the array's length said it would.
    if (!body.ok() || body.pos() != end) return std::nullopt;
    return references;
}

std::optional<ChildrenChange> children_change(const BusMessage& message) {
    // Only the start is compared, as what follows the variant is not read and may differ.
    if (!message.signature.starts_with("siiv")) return std::nullopt;
    Reader body(message.body, message.big_endian);
    ChildrenChange change;
    change.change = body.string();
    body.u32();
    body.u32();
    if (body.signature() != "(so)") return std::nullopt;
    // The pair inside the variant is a struct, which starts at a multiple of 8.
    body.align(8);
    change.name = body.string();
    change.path = body.string();
    if (!body.ok()) return std::nullopt;
    return change;
}

std::string error_text(const BusReply& reply) {
    if (!reply.signature.starts_with("s")) return {};
    Reader body(reply.body, reply.big_endian);
    std::string text = body.string();
    return body.ok() ? text : std::string();
}

// Bodies made up wholly of strings are taken; an empty signature gives an empty list, not a
// failure.
std::optional<std::vector<std::string>> string_arguments(const BusMessage& message) {
    if (message.signature.find_first_not_of('s') != std::string::npos) return std::nullopt;
    Reader body(message.body, message.big_endian);
    std::vector<std::string> arguments;
    for (std::size_t i = 0; i < message.signature.size(); ++i) arguments.push_back(body.string());
    if (!body.ok()) return std::nullopt;
    return arguments;
}

std::optional<PropertiesChange> properties_change(const BusMessage& message) {
    if (message.signature != "sa{sv}as") return std::nullopt;
    Reader body(message.body, message.big_endian);
    PropertiesChange change;
    change.interface = body.string();
    const std::size_t changed_length = body.u32();
    body.align(8);
    const std::size_t changed_end = body.pos() + changed_length;
    // An end beyond the body stops the loop from starting, and the checks below then refuse the
    // message.
    while (body.ok() && body.pos() < changed_end && changed_end <= body.size()) {
        body.align(8);
        std::string name = body.string();
        const std::string type = body.signature();
        // Stays unset for a property that is not a boolean: its value is passed over, but its name
        // is still reported as changed.
        std::optional<bool> value;
        if (type == "b") {
            const std::uint32_t b = body.u32();
            if (b > 1) return std::nullopt;
            value = b == 1;
        } else if (type_end(type, 0) != type.size() || !skip_value(body, type, 0, type.size(), 0)) {
            return std::nullopt;
        }
        change.changed.emplace_back(std::move(name), value);
    }
    if (!body.ok() || body.pos() != changed_end) return std::nullopt;
    const std::uint32_t invalidated_length = body.u32();
    const std::size_t invalidated_end = body.pos() + invalidated_length;
    while (body.ok() && body.pos() < invalidated_end) change.invalidated.push_back(body.string());
    // The second array must end where its length says and also be the last thing in the body.
    if (!body.ok() || body.pos() != invalidated_end || invalidated_end != body.size()) {
        return std::nullopt;
    }
    return change;
}

}  // namespace brackwell::speech
