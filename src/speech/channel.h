// A line to speech-dispatcher, the speech server of the Linux desktop, in its own protocol
// (ssip.h): no client library runs inside the game, so no reply, however wrong, can end it.
//
// One worker thread owns the connection; say() only hands it a message and never waits.
// Connecting starts the user's server when none runs at the default address (about a second);
// every step after that has a time limit (`reply_limit`): the caller notices none of it.
// Messages go out in order of arrival, with these exceptions, which bound the queue:
// - a text not yet handed to the server is replaced by the next text (the cursor moved on);
// - while 8 or more messages wait (the server falls behind), a new message or answer drops the
//   waiting text, and a new answer drops the waiting answers: stale words go first;
// - a reading (Priority::reading) replaces every older reading still queued; one already handed
//   over is stopped at the server (CANCEL SELF) when the server's notifications say that
//   nothing of the game's but readings and texts is waiting or being spoken there, and is
//   otherwise spoken to its end: a move's words are never cut;
// - messages proper (moves, the result) are never dropped; should 256 of them wait, the server
//   is too far behind to be of use and the line goes down.
// A message the server refuses (a 3xx, 4xx or 5xx reply) is dropped and the line goes on.
// cancel() drops everything queued and stops what the server speaks or holds of the game's.
//
// When the server cannot be reached, or answers with something that is not SSIP, a line
// longer than 4 KiB, nothing within the limit, or hangs up, the line goes down: what is queued
// is dropped, take_failure() gives the reason once per outage, and the worker connects again
// (the user's server started again at the default address, as at the start): at once when the
// line had spoken, then after 1, 2, 4 ... s up to 30 s (`retry_first`, `retry_limit`), and at
// the next message when no server was there at an address that is not to be started. While
// the line is down only one message waits, the newest (but a text never in the place of an
// earlier message of another kind), and is spoken should the next attempt bring the line back;
// a failed attempt drops it.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "speech/priority.h"

namespace brackwell::speech {

struct ChannelOptions {
    std::string program = "speech-dispatcher";  // the server started, found on PATH
    std::string client = "brackwell";           // the name the server knows the client by
    // Start the user's server when none runs at the default address; a server named by
    // SPEECHD_ADDRESS is the one wanted, and is never started.
    bool start_server = true;
    // How long each reply may take. speech-dispatcher answers a command as soon as it has
    // queued it, in milliseconds; 3 s is far beyond a loaded machine's delay, and short
    // enough that a hung server is reported while the player still waits for a word.
    std::chrono::milliseconds reply_limit{3000};
    // How long a started server may take until it takes connections.
    std::chrono::milliseconds start_limit{10000};
    // The language of the voice, an RFC 1766 code such as "de" or "pt-BR" (letters, digits,
    // '-' and '_', at most 35 characters), set after every connection; empty, or not such a
    // code, sets none. A server that refuses it speaks in its default voice.
    std::string language = {};
    // The wait before the second attempt to connect after a failure; each later wait doubles,
    // up to `retry_limit`.
    std::chrono::milliseconds retry_first{1000};
    std::chrono::milliseconds retry_limit{30000};
    // How long the end of a Channel waits for the worker to hand over what is queued and hang
    // up; a worker still waiting after that is left to finish (within its limits) alone.
    std::chrono::milliseconds goodbye{200};
    // Called once per outage, with no lock held, when a failure becomes available to
    // take_failure(),
    // unless the Channel is already ending; from the worker's thread (or from say()'s, when
    // the queue overflows). It must return quickly: the Channel's end waits for a call under
    // way, so it is never called after the end.
    std::function<void()> on_failure = {};
};

class Channel {
  public:
    // Reads the environment (SPEECHD_ADDRESS, XDG_RUNTIME_DIR, PATH, ...) here, on the
    // caller's thread, and starts the worker.
    explicit Channel(ChannelOptions options = {});
    Channel(const Channel&) = delete;
    Channel& operator=(const Channel&) = delete;
    ~Channel();

    // Queues `text`; returns at once.
    void say(Priority priority, std::string text);

    // Silence: drops everything queued and has the worker send CANCEL SELF before anything
    // said after the call, which stops the message being spoken and everything the server
    // holds of the game's. Returns at once.
    void cancel();

    // The window has gone away (another window has the keyboard focus): as cancel(), but the
    // news among what was said (the messages whose text is in `news`: the opponent's move, the
    // result) is not lost: still queued, it stays, and handed over but not yet ended at the
    // server (as its notifications tell), it is said again after the cancel; both at
    // Priority::away, in order. Returns at once.
    void step_aside(std::vector<std::string> news);

    // The window has the keyboard focus again: the away news the server has not spoken to its
    // end (speech-dispatcher drops a progress message when a message comes, and may hold one
    // for the other clients' words) is said again at message priority, as one message, before
    // anything said after the call. Without the server's notifications, nothing is. Returns
    // at once.
    void come_back();

    // Why the line went down, once per outage: the first call after it went down gives the
    // reason (even when it has come back since), every other call nothing until it goes down
    // again. Never waits.
    std::optional<std::string> take_failure();

    // Whether everything said so far has been handed to the server (or refused by it, or
    // dropped), a cancel() sent, or the line is down. Never waits.
    bool settled() const;

    struct State;

  private:
    std::shared_ptr<State> state_;
};

}  // namespace brackwell::speech
