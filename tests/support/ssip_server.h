// A speech server of a test's own that speaks SSIP as speech-dispatcher does, on a unix socket
// in a temporary directory (or on 127.0.0.1), from a thread of its own, one client at a time,
// and answers any command badly when the test's script says so. While it lives, SPEECHD_ADDRESS
// names it, so a channel made in this process connects to it.
#pragma once

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brackwell::test {

class SsipServer {
  public:
    // What the server does instead of its usual reply.
    struct Reply {
        enum Kind {
            send,     // `bytes`, then carries on
            silence,  // nothing, ever
            endless,  // a line without end, until the client goes
            hold,     // the usual reply, once release() is called
            hang_up,  // closes the connection
        } kind = send;
        std::string bytes;
    };
    // Asked for each command line, and for each SPEAK's data as "<data>"; `message` counts the
    // SPEAKs' data from 1 (the data's own one included). None: the usual reply.
    using Script = std::function<std::optional<Reply>(const std::string& command, int message)>;

    explicit SsipServer(Script script = {}, bool inet = false) : script_(std::move(script)) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brackwell-ssip-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        if (inet) {
            listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_in in{};
            in.sin_family = AF_INET;
            in.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            ::bind(listener_, reinterpret_cast<sockaddr*>(&in), sizeof in);
            socklen_t size = sizeof in;
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&in), &size);
            address_ = "inet_socket:127.0.0.1:" + std::to_string(ntohs(in.sin_port));
        } else {
            listener_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un un{};
            un.sun_family = AF_UNIX;
            const std::string path = (dir_ / "socket").string();
            path.copy(un.sun_path, sizeof un.sun_path - 1);
            ::bind(listener_, reinterpret_cast<sockaddr*>(&un), sizeof un);
            address_ = "unix_socket:" + path;
        }
        ::listen(listener_, 4);
        ::setenv("SPEECHD_ADDRESS", address_.c_str(), 1);
        thread_ = std::thread([this] { serve(); });
    }
    SsipServer(const SsipServer&) = delete;
    SsipServer& operator=(const SsipServer&) = delete;
    ~SsipServer() {
        stop_ = true;
        thread_.join();
        ::close(listener_);
        ::unsetenv("SPEECHD_ADDRESS");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    const std::string& address() const { return address_; }

    // Lets a held reply go.
    void release() { released_ = true; }

    // The text of every SPEAK's data, unescaped, its lines joined by "\n"; every command line.
    std::vector<std::string> spoken() const {
        std::lock_guard lock(mutex_);
        return spoken_;
    }
    std::vector<std::string> commands() const {
        std::lock_guard lock(mutex_);
        return commands_;
    }

    // Waits up to `limit` until `count` texts have come; all that came.
    std::vector<std::string> await(std::size_t count,
                                   std::chrono::seconds limit = std::chrono::seconds(20)) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (spoken().size() < count && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return spoken();
    }

  private:
    // Waits for `fd` to be ready for `events`; false when the server stops first.
    bool ready(int fd, short events) const {
        while (!stop_) {
            pollfd p{fd, events, 0};
            if (::poll(&p, 1, 20) > 0) return true;
        }
        return false;
    }

    bool send_all(int fd, std::string_view bytes) const {
        while (!bytes.empty()) {
            if (!ready(fd, POLLOUT)) return false;
            const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    void serve() {
        while (ready(listener_, POLLIN)) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) continue;
            talk(client);
            ::close(client);
        }
    }

    // One client's session, until it quits or goes, or a reply ends it.
    void talk(int client) {
        std::string pending, data;
        bool in_data = false;
        char chunk[4096];
        while (ready(client, POLLIN)) {
            const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
            if (got <= 0) return;
            pending.append(chunk, static_cast<std::size_t>(got));
            for (auto newline = pending.find('\n'); newline != std::string::npos;
                 newline = pending.find('\n')) {
                std::string line = pending.substr(0, newline);
                pending.erase(0, newline + 1);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                std::string usual;
                std::string command = line;
                if (in_data) {
                    if (line != ".") {
                        if (line.starts_with("..")) line.erase(0, 1);
                        data += (data.empty() ? "" : "\n") + line;
                        continue;
                    }
                    in_data = false;
                    {
                        std::lock_guard lock(mutex_);
                        spoken_.push_back(data);
                    }
                    data.clear();
                    ++messages_;
                    command = "<data>";
                    usual = "225-" + std::to_string(messages_) + "\r\n225 OK MESSAGE QUEUED\r\n";
                } else {
                    {
                        std::lock_guard lock(mutex_);
                        commands_.push_back(line);
                    }
                    if (line.starts_with("SET SELF CLIENT_NAME ")) {
                        usual = "208 OK CLIENT NAME SET\r\n";
                    } else if (line.starts_with("SET SELF PRIORITY ")) {
                        usual = "202 OK PRIORITY SET\r\n";
                    } else if (line.starts_with("SET SELF LANGUAGE ")) {
                        usual = "201 OK LANGUAGE SET\r\n";
                    } else if (line.starts_with("SET SELF NOTIFICATION ")) {
                        usual = "222 OK NOTIFICATION SET\r\n";
                    } else if (line == "CANCEL SELF") {
                        usual = "210 OK CANCELED\r\n";
                    } else if (line == "SPEAK") {
                        usual = "230 OK RECEIVING DATA\r\n";
                    } else if (line == "QUIT") {
                        send_all(client, "231 HAPPY HACKING\r\n");
                        return;
                    } else {
                        usual = "500 ERR INVALID COMMAND\r\n";
                    }
                }
                const std::optional<Reply> reply =
                    script_ ? script_(command, messages_ + (command == "<data>" ? 0 : 1))
                            : std::nullopt;
                if (!reply) {
                    if (command == "SPEAK") in_data = true;
                    if (!send_all(client, usual)) return;
                    continue;
                }
                switch (reply->kind) {
                    case Reply::send:
                        if (!send_all(client, reply->bytes)) return;
                        break;
                    case Reply::silence:
                        while (ready(client, POLLIN)) {
                            if (::recv(client, chunk, sizeof chunk, 0) <= 0) return;
                        }
                        return;
                    case Reply::endless: {
                        const std::string xs(64 * 1024, 'x');
                        while (send_all(client, xs)) {
                        }
                        return;
                    }
                    case Reply::hold:
                        while (!released_ && !stop_) {
                            std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        }
                        if (command == "SPEAK") in_data = true;
                        if (!send_all(client, usual)) return;
                        break;
                    case Reply::hang_up:
                        return;
                }
            }
        }
    }

    Script script_;
    std::filesystem::path dir_;
    std::string address_;
    int listener_ = -1;
    std::atomic<bool> stop_ = false;
    std::atomic<bool> released_ = false;
    mutable std::mutex mutex_;
    std::vector<std::string> spoken_;
    std::vector<std::string> commands_;
    int messages_ = 0;
    std::thread thread_;
};

}  // namespace brackwell::test
