// A speech-dispatcher of a test's own, started in a temporary directory on a socket of its
// own, whose only voice writes the text it is given to a file and whose protocol log records
// every message the server receives, with its priority, in order of arrival (a voice that
// takes its time, so that what follows waits at the server, on request). While it lives,
// SPEECHD_ADDRESS names its socket, so a client in this process connects to it.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/output.h"

extern char** environ;

namespace brackwell::test {

// One message as the server received it: "MESSAGE" or "TEXT", and its text.
using Heard = std::pair<std::string, std::string>;

class SpeechServer {
  public:
    // `speaking_seconds`: how long the voice takes for each message, after it has written it down.
    explicit SpeechServer(int speaking_seconds = 0) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "brackwell-speech-XXXXXX").string();
        dir_ = ::mkdtemp(pattern.data());
        std::filesystem::create_directories(dir_ / "modules");
        std::ofstream(dir_ / "speechd.conf")
            << "AddModule \"recorder\" \"sd_generic\" \"recorder.conf\"\n"
            << "DefaultModule recorder\n"
            // The generic module refuses to load without an audio output; this one is silent.
            << "AudioOutputMethod \"alsa\"\nAudioALSADevice \"null\"\n"
            << "LogLevel 3\n"
            << "CustomLogFile \"protocol\" \"" << protocol_file().string() << "\"\n";
        std::ofstream(dir_ / "modules" / "recorder.conf")
            // Single quotes: the shell must not expand the text.
            << "GenericExecuteSynth \"printf '%s\\\\n' '$DATA' >> " << spoken_file().string()
            << (speaking_seconds > 0 ? "; sleep " + std::to_string(speaking_seconds) : "")
            << "\"\n"
            // Split at no character the game says (the default splits at \". \").
            << "GenericDelimiters \"~\"\n"
            << "AddVoice \"en\" \"MALE1\" \"recorder\"\n";
        start();
    }
    SpeechServer(const SpeechServer&) = delete;
    SpeechServer& operator=(const SpeechServer&) = delete;
    ~SpeechServer() {
        stop();
        ::unsetenv("SPEECHD_ADDRESS");
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    // Empty when the server runs; else why it could not start.
    const std::string& failure() const { return failure_; }

    std::filesystem::path socket() const { return dir_ / "socket"; }
    std::filesystem::path protocol_file() const { return dir_ / "protocol.log"; }
    std::filesystem::path spoken_file() const { return dir_ / "spoken.txt"; }

    // Stops the server's process and lets it go on: a server that hangs, then recovers.
    void pause() const { ::kill(pid_, SIGSTOP); }
    void resume() const { ::kill(pid_, SIGCONT); }

    // Ends the server at once, as a crash would.
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    // Ends the server at once and starts a new one on the same socket, as a restart would.
    void restart() {
        kill();
        std::error_code ignored;
        std::filesystem::remove(socket(), ignored);
        start();
    }

    // Every line the voice has been given to speak, in order.
    std::vector<std::string> spoken() const {
        std::vector<std::string> lines;
        std::ifstream in(spoken_file());
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }

    // Whether the server has received the command `line` from a client.
    bool received(const std::string& line) const {
        std::ifstream in(protocol_file());
        for (std::string got; std::getline(in, got);) {
            if (!got.empty() && got.back() == '\r') got.pop_back();
            if (got.ends_with("DATA:|" + line)) return true;
        }
        return false;
    }

    // Every message received so far, in order; the lines of one joined by "\n".
    std::vector<Heard> heard() const {
        std::vector<Heard> messages;
        std::ifstream in(protocol_file());
        std::string priority = "MESSAGE";
        bool text_next = false;
        int data_lines = 0;
        const std::string data = "DATA:|";
        for (std::string line; std::getline(in, line);) {
            const auto at = line.find(data);
            if (at == std::string::npos) continue;
            std::string body = line.substr(at + data.size());
            if (!body.empty() && body.back() == '\r') body.pop_back();  // SSIP ends lines so
            if (text_next) {  // the data's lines, up to the dot line
                if (body == ".") {
                    text_next = false;
                } else if (data_lines++ == 0) {
                    messages.emplace_back(priority, body);
                } else {
                    messages.back().second += "\n" + body;
                }
            } else if (body.rfind("SET SELF PRIORITY ", 0) == 0) {
                priority = body.substr(18);
            } else if (body == "speak" || body == "SPEAK") {
                text_next = true;
                data_lines = 0;
            }
        }
        return messages;
    }

    // Waits up to `limit` until at least `count` messages have arrived; all that arrived.
    std::vector<Heard> await(std::size_t count,
                             std::chrono::seconds limit = std::chrono::seconds(20)) const {
        const auto end = std::chrono::steady_clock::now() + limit;
        auto messages = heard();
        while (messages.size() < count && std::chrono::steady_clock::now() < end) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            messages = heard();
        }
        return messages;
    }

  private:
    void start() {
        const std::string conf = dir_.string(), sock = socket().string();
        std::vector<std::string> args = {"speech-dispatcher", "-s", "-t", "0", "-C", conf, "-c",
                                         "unix_socket",       "-S", sock};
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // Its logs go under HOME; the user's own configuration stays out of it.
        std::vector<std::string> env = {"HOME=" + conf, "XDG_CONFIG_HOME=" + conf,
                                        "XDG_RUNTIME_DIR=" + conf, "PATH=/usr/bin:/bin"};
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        const int error =
            posix_spawnp(&pid_, "speech-dispatcher", &actions, nullptr, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        if (error != 0) {
            pid_ = -1;
            failure_ = "cannot run speech-dispatcher: " + std::string(std::strerror(error));
            return;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(socket())) {
            int status = 0;
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                failure_ = "speech-dispatcher ended at start with status " +
                           std::to_string(WEXITSTATUS(status));
                return;
            }
            if (std::chrono::steady_clock::now() > end) {
                failure_ = "speech-dispatcher made no socket in 20 s";
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        ::setenv("SPEECHD_ADDRESS", ("unix_socket:" + sock).c_str(), 1);
    }

    void stop() {
        if (pid_ <= 0) return;
        resume();
        ::kill(pid_, SIGTERM);
        for (int i = 0; i < 200; ++i) {
            if (::waitpid(pid_, nullptr, WNOHANG) == pid_) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill();
    }

    std::filesystem::path dir_;
    pid_t pid_ = -1;
    std::string failure_;
};

}  // namespace brackwell::test
