// A bus that never answers, on a socket in a temporary directory: it takes every connection
// and says nothing (mute), says OK to authentication and then nothing (after_auth), or takes no
// connection at all, its listen backlog filled (full). A header only.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace brackwell::test {

class SilentBus {
  public:
    enum Kind { mute, after_auth, full };
    explicit SilentBus(Kind kind) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brackwell-silent-XXXXXX").string();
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
        std::filesystem::remove_all(dir_, ignored);
    }
    SilentBus(const SilentBus&) = delete;
    SilentBus& operator=(const SilentBus&) = delete;
    std::string address() const { return "unix:path=" + (dir_ / "bus").string(); }

  private:
    void serve(Kind kind) {
        while (!stop_) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
                continue;
            }
            kept_.push_back(client);
            if (kind == after_auth) {
                // The client's first line: a NUL byte and AUTH, up to its "\r\n".
                std::string seen;
                char c;
                while (seen.find("\r\n") == std::string::npos && ::read(client, &c, 1) == 1) {
                    seen.push_back(c);
                }
                const std::string ok = "OK 0123456789abcdef0123456789abcdef\r\n";
                if (::write(client, ok.data(), ok.size()) != ssize_t(ok.size())) return;
            }
        }
    }
    std::filesystem::path dir_;
    int listener_ = -1;
    std::vector<int> kept_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace brackwell::test
