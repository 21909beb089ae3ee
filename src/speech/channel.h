// A line to speech-dispatcher, the speech server of the Linux desktop, through its client
// library (libspeechd.so.2), loaded at run time: a machine without it still runs the game.
//
// One worker thread owns the library and the connection; say() only hands it a message and
// never waits. Connecting starts the server when it is not running (about a second) and never
// returns when the server hangs: the caller notices neither. Messages go out in order of
// arrival, with one exception: a text message not yet handed to the server is replaced by the
// next text message (the cursor moved on: its old square is of no interest). Ordinary messages
// are never dropped while the line stands.
//
// When the library is missing, the server cannot be reached or stops answering, the line is
// down for good: later messages are dropped, and take_failure() gives the reason once.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>

namespace brackwell::speech {

// Text: spoken unless a newer text comes first. Message: always spoken, in order.
enum class Priority { text, message };

struct ChannelOptions {
    std::string library = "libspeechd.so.2";  // as dlopen finds it
    std::string client = "brackwell";         // the name the server knows the client by
    bool start_server = true;                 // start the user's server when none runs
    // How long the end of a Channel waits for the worker to hand over what is queued and hang
    // up; a worker still stuck after that (a hung server) is left to the end of the process.
    std::chrono::milliseconds goodbye{200};
};

class Channel {
  public:
    explicit Channel(ChannelOptions options = {});
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    ~Channel();

    // Queues `text`; returns at once.
    void say(Priority priority, std::string text);

    // Why the line is down, once: the first call after it went down gives the reason, every
    // other call nothing. Never waits.
    std::optional<std::string> take_failure();

    // Whether everything said so far has been handed to the server, or dropped because the
    // line is down. Never waits.
    bool settled() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace brackwell::speech
