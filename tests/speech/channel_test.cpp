// The line to the speech server: messages reach a real speech-dispatcher in order with their
// priorities; a newer text replaces one not yet handed over; a missing library, a missing
// server, a hung one and one that dies each cost the speech, never a wait or the process.
#include "speech/channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "support/speech_server.h"

// Under LeakSanitizer: speech-dispatcher's client library keeps a few bytes of its own reason
// text (allocated through GLib) when a connection fails, as the tests without a server make
// it; nothing of this program allocates through GLib.
extern "C" const char* __lsan_default_suppressions() { return "leak:libglib-2.0.so\n"; }

namespace brackwell::speech {
namespace {

using namespace std::chrono_literals;
using test::Heard;
using test::SpeechServer;

// Asks `channel` for its failure until it gives one, for at most 20 s.
std::optional<std::string> await_failure(Channel& channel) {
    for (int i = 0; i < 2000; ++i) {
        if (auto failure = channel.take_failure()) return failure;
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

// Waits (at most 20 s) until everything said is handed over.
bool await_settled(const Channel& channel) {
    for (int i = 0; i < 2000 && !channel.settled(); ++i) std::this_thread::sleep_for(10ms);
    return channel.settled();
}

#define SKIP_WITHOUT(server) \
    if (!(server).failure().empty()) GTEST_SKIP() << (server).failure()

TEST(ChannelTest, MessagesReachTheServerInOrderWithTheirPriorities) {
    SpeechServer server;
    SKIP_WITHOUT(server);
    {
        Channel channel;
        channel.say(Priority::message, "new game, you play white");
        ASSERT_TRUE(await_settled(channel));
        channel.say(Priority::text, "e2, white pawn");
        ASSERT_TRUE(await_settled(channel));
        channel.say(Priority::message, "white pawn e2 to e4");
        channel.say(Priority::message, "black pawn e7 to e5");
        ASSERT_TRUE(await_settled(channel));
        EXPECT_EQ(channel.take_failure(), std::nullopt);
    }
    EXPECT_EQ(server.await(4), (std::vector<Heard>{{"MESSAGE", "new game, you play white"},
                                                   {"TEXT", "e2, white pawn"},
                                                   {"MESSAGE", "white pawn e2 to e4"},
                                                   {"MESSAGE", "black pawn e7 to e5"}}));
}

// While the server hangs, the channel queues without waiting; a newer text replaces every
// older one still queued, messages all stay; once the server answers, all of it goes out.
TEST(ChannelTest, WhileTheServerHangsANewerTextReplacesTheQueuedOnesAndMessagesStay) {
    SpeechServer server;
    SKIP_WITHOUT(server);
    server.pause();
    Channel channel;
    channel.say(Priority::text, "e2, white pawn");
    channel.say(Priority::text, "f2, white pawn");
    channel.say(Priority::message, "white pawn e2 to e4");
    channel.say(Priority::text, "g2, white pawn");
    channel.say(Priority::message, "black pawn e7 to e5");
    channel.say(Priority::text, "h2, white pawn");
    EXPECT_FALSE(channel.settled());
    server.resume();
    ASSERT_TRUE(await_settled(channel));
    EXPECT_EQ(server.await(3), (std::vector<Heard>{{"MESSAGE", "white pawn e2 to e4"},
                                                   {"MESSAGE", "black pawn e7 to e5"},
                                                   {"TEXT", "h2, white pawn"}}));
}

// A server that never answers holds the worker for ever; the channel's end does not wait for
// it (the test's own time limit catches a wait without end).
TEST(ChannelTest, AHungServerDelaysNeitherSayingNorTheEnd) {
    SpeechServer server;
    SKIP_WITHOUT(server);
    server.pause();
    {
        Channel channel({.goodbye = 50ms});
        for (int i = 0; i < 100; ++i) channel.say(Priority::message, "white pawn e2 to e4");
        EXPECT_FALSE(channel.settled());
    }
    server.kill();  // the worker's wait ends; it finds the state it shares still there
    std::this_thread::sleep_for(100ms);
}

TEST(ChannelTest, WithoutTheLibraryTheReasonComesOnceAndMessagesAreDropped) {
    Channel channel({.library = "libbrackwell-absent.so.9"});
    channel.say(Priority::message, "white pawn e2 to e4");
    const auto failure = await_failure(channel);
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("libbrackwell-absent.so.9"), std::string::npos) << *failure;
    EXPECT_EQ(channel.take_failure(), std::nullopt);
    channel.say(Priority::message, "black pawn e7 to e5");
    EXPECT_TRUE(channel.settled());
}

TEST(ChannelTest, WithoutAServerTheReasonComesOnce) {
    ::setenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/brackwell/none", 1);
    Channel channel({.start_server = false});
    channel.say(Priority::message, "white pawn e2 to e4");
    const auto failure = await_failure(channel);
    ::unsetenv("SPEECHD_ADDRESS");
    ASSERT_TRUE(failure);
    EXPECT_NE(failure->find("none"), std::string::npos) << *failure;
    EXPECT_EQ(failure->find('\n'), std::string::npos) << *failure;
    EXPECT_TRUE(channel.settled());
}

// The server killed mid-game: the writes to its socket fail, which must not end this process
// (SIGPIPE keeps its default action in this test), and the reason comes once.
TEST(ChannelTest, AServerThatDiesCostsTheSpeechNotTheProcess) {
    SpeechServer server;
    SKIP_WITHOUT(server);
    Channel channel;
    channel.say(Priority::message, "white pawn e2 to e4");
    ASSERT_TRUE(await_settled(channel));
    server.kill();
    std::optional<std::string> failure;
    for (int i = 0; i < 200 && !failure; ++i) {
        channel.say(Priority::message, "black pawn e7 to e5");
        std::this_thread::sleep_for(10ms);
        failure = channel.take_failure();
    }
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "speech-dispatcher stopped answering");
}

}  // namespace
}  // namespace brackwell::speech
