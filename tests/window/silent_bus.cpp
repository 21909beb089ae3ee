// A session bus (or a display) that never answers, for the window tests: listens on the unix
// socket named by its first argument and, by its second,
//   mute: takes every connection and never writes a byte;
//   auth: answers the authentication line with OK, then never writes again;
//   full: takes no connection, its listen backlog filled by connections of its own.
// With a third argument, it creates that file once it has taken a connection, so that a test can
// wait for a client that is waiting on it. It runs until it is killed.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

sockaddr_un socket_address(const char* path) {
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    std::strncpy(where.sun_path, path, sizeof where.sun_path - 1);
    return where;
}

// Reads up to the end of the first line, which the client ends with "\r\n".
void read_line(int fd) {
    std::string seen;
    char c;
    while (seen.find("\r\n") == std::string::npos && ::read(fd, &c, 1) == 1) seen.push_back(c);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) {
        std::fprintf(stderr, "usage: silent_bus <socket> mute|auth|full [<taken>]\n");
        return 2;
    }
    const std::string kind = argv[2];
    const sockaddr_un where = socket_address(argv[1]);
    const int listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ::unlink(argv[1]);
    if (listener < 0 || ::bind(listener, reinterpret_cast<const sockaddr*>(&where), sizeof where) ||
        ::listen(listener, kind == "full" ? 0 : 16)) {
        std::perror("silent_bus");
        return 1;
    }
    std::vector<int> kept;  // every connection stays open, so none of them ever ends
    if (kind == "full") {
        for (;;) {
            const int client = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
            if (::connect(client, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
                ::close(client);
                break;
            }
            kept.push_back(client);
        }
        for (;;) ::pause();
    }
    for (;;) {
        const int client = ::accept(listener, nullptr, nullptr);
        if (client < 0) continue;
        kept.push_back(client);
        if (argc == 4) {
            if (std::FILE* taken = std::fopen(argv[3], "w")) std::fclose(taken);
        }
        if (kind == "auth") {
            read_line(client);
            const char ok[] = "OK 0123456789abcdef0123456789abcdef\r\n";
            if (::write(client, ok, sizeof ok - 1) < 0) std::perror("silent_bus");
        }
    }
}
