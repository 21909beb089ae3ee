// The line to the speech server: messages reach a real speech-dispatcher in order with their
// priorities; a newer text replaces one not yet handed over; a server that cannot be started,
// a missing server, a hung one and one that dies each cost the speech, never a wait or the
// process. Against a server of the test's own: every kind of bad reply, a refused message,
// text that is not UTF-8 and a queue that outgrows a slow server.
#include "speech/channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "speech/ssip.h"
#include "support/speech_server.h"
#include "support/ssip_server.h"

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

// No server at the default address, and the one to start cannot be run, fails at once or
// never finishes starting: the reason comes once, and messages are dropped.
TEST(ChannelTest, AServerThatCannotBeStartedGivesItsReasonOnce) {
    std::string pattern = (std::filesystem::temp_directory_path() / "brackwell-XXXXXX").string();
    const std::filesystem::path runtime = ::mkdtemp(pattern.data());
    const std::string hanging = (runtime / "hangs").string();
    std::ofstream(hanging) << "#!/bin/sh\nexec sleep 30\n";
    std::filesystem::permissions(hanging, std::filesystem::perms::owner_all);
    struct Case {
        std::string program;
        std::string reason;
    };
    for (const Case& c : {Case{"brackwell-absent-server",
                               "cannot start brackwell-absent-server: No such file or directory"},
                          Case{"false", "false --spawn failed (status 1)"},
                          Case{hanging, hanging + " did not start within 0.3 s"}}) {
        SCOPED_TRACE(c.program);
        ::unsetenv("SPEECHD_ADDRESS");
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        Channel channel({.program = c.program, .start_limit = 300ms});
        ::unsetenv("XDG_RUNTIME_DIR");
        channel.say(Priority::message, "white pawn e2 to e4");
        const auto failure = await_failure(channel);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->rfind(c.reason, 0), 0u) << *failure;
        EXPECT_EQ(channel.take_failure(), std::nullopt);
        channel.say(Priority::message, "black pawn e7 to e5");
        EXPECT_TRUE(channel.settled());
    }
    std::filesystem::remove_all(runtime);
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
    EXPECT_EQ(*failure, ssip::HUNG_UP);
}

using test::SsipServer;
using Reply = SsipServer::Reply;

struct BadReplyCase {
    const char* name;
    Reply reply;  // to the second message's data
    std::string reason;
    bool inet = false;
};

class BadReplyTest : public ::testing::TestWithParam<BadReplyCase> {};

// The second message's data gets a bad reply: the line goes down within the reply limit and
// the bounded reads (well within 10 s), says why once, calls on_failure once, drops what
// follows, and its end is as quick as ever.
TEST_P(BadReplyTest, CostsTheSpeechOnceAndQuickly) {
    const BadReplyCase& c = GetParam();
    SsipServer server(
        [&](const std::string& command, int message) -> std::optional<Reply> {
            if (command == "<data>" && message == 2) return c.reply;
            return std::nullopt;
        },
        c.inet);
    std::atomic<int> calls = 0;
    std::chrono::steady_clock::time_point ended;
    {
        Channel channel({.reply_limit = 2s, .on_failure = [&] { ++calls; }});
        channel.say(Priority::message, "white pawn e2 to e4");
        ASSERT_TRUE(await_settled(channel));
        EXPECT_EQ(channel.take_failure(), std::nullopt);
        const auto start = std::chrono::steady_clock::now();
        channel.say(Priority::message, "black pawn e7 to e5");
        const auto failure = await_failure(channel);
        EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->rfind(c.reason, 0), 0u) << *failure;
        EXPECT_EQ(channel.take_failure(), std::nullopt);
        channel.say(Priority::message, "white knight g1 to f3");
        EXPECT_TRUE(channel.settled());
        ended = std::chrono::steady_clock::now();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - ended, 2s);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(server.spoken(),
              (std::vector<std::string>{"white pawn e2 to e4", "black pawn e7 to e5"}));
}

const std::string NOT_SSIP = "the speech server's reply is not SSIP: ";

// Every kind of bad reply, once over TCP too.
std::vector<BadReplyCase> bad_replies() {
    std::vector<BadReplyCase> cases;
    const auto add = [&](const char* name, Reply::Kind kind, std::string bytes, std::string reason,
                         bool inet = false) {
        cases.push_back(BadReplyCase{name, Reply{kind, std::move(bytes)}, std::move(reason), inet});
    };
    const std::string too_long = "the speech server's reply has a line longer than 4096 bytes";
    std::string many_lines;
    for (int i = 0; i < 100; ++i) many_lines += "225-more\r\n";
    add("BlankLine", Reply::send, "\r\n", NOT_SSIP + "\"\"");
    add("Words", Reply::send, "huh what?\r\n", NOT_SSIP + "\"huh what?\"");
    add("CodeBelow100", Reply::send, "099 weird\r\n", NOT_SSIP + "\"099 weird\"");
    add("HttpBanner", Reply::send, "HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n",
        NOT_SSIP + "\"HTTP/1.1 400 Bad Request\"");
    add("NoAnswer", Reply::silence, "", std::string(ssip::NO_ANSWER));
    add("NoAnswerOverTcp", Reply::silence, "", std::string(ssip::NO_ANSWER), true);
    add("EndlessLine", Reply::endless, "", too_long);
    add("LineOf8MiB", Reply::send, std::string(8 << 20, 'x') + "\r\n", too_long);
    add("EndlessReply", Reply::send, many_lines,
        "the speech server's reply has more than 64 lines");
    add("HangUp", Reply::hang_up, "", std::string(ssip::HUNG_UP));
    return cases;
}

INSTANTIATE_TEST_SUITE_P(EveryKind, BadReplyTest, ::testing::ValuesIn(bad_replies()),
                         [](const auto& info) { return std::string(info.param.name); });

// A refused message costs that message alone: a refused SPEAK sends no data (which the server
// would take for commands), a refused text is dropped, and the next messages go out.
TEST(ChannelTest, ARefusedMessageIsDroppedAndSpeechGoesOn) {
    int speaks = 0;
    SsipServer server([&](const std::string& command, int message) -> std::optional<Reply> {
        if (command == "SPEAK" && ++speaks == 1) return Reply{Reply::send, "401 ERR BUSY\r\n"};
        if (command == "<data>" && message == 1) {
            return Reply{Reply::send, "501 ERR INVALID ENCODING\r\n"};
        }
        return std::nullopt;
    });
    Channel channel({.reply_limit = 2s});
    channel.say(Priority::message, "refused before its data");
    ASSERT_TRUE(await_settled(channel));
    channel.say(Priority::message, "refused after its data");
    ASSERT_TRUE(await_settled(channel));
    channel.say(Priority::message, "black pawn e7 to e5");
    ASSERT_TRUE(await_settled(channel));
    EXPECT_EQ(channel.take_failure(), std::nullopt);
    EXPECT_EQ(server.spoken(),
              (std::vector<std::string>{"refused after its data", "black pawn e7 to e5"}));
    const auto commands = server.commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "refused before its data"), 0);
}

// Text from a path that is not UTF-8, with line ends of every kind and a dot line that would
// end the data: it arrives whole, as valid UTF-8, with nothing taken for a command.
TEST(ChannelTest, TextArrivesAsValidUtf8AndWholeWhateverItHolds) {
    SsipServer server;
    {
        Channel channel;
        channel.say(Priority::message, "game not saved\nin /tmp/caf\xE9\r\n.\r\nQUIT\r.hidden\x01");
        ASSERT_TRUE(await_settled(channel));
        EXPECT_EQ(channel.take_failure(), std::nullopt);
    }
    EXPECT_EQ(server.await(1),
              (std::vector<std::string>{"game not saved\nin /tmp/caf\uFFFD\n.\nQUIT\n.hidden "}));
    const auto commands = server.commands();
    EXPECT_EQ(std::count(commands.begin(), commands.end(), "QUIT"), 1);
}

// While the server holds its reply to the first message, the queue stays bounded: a newer text
// replaces the older one, the queue behind drops texts and older answers first and keeps every
// message; messages beyond the limit take the line down.
TEST(ChannelTest, BehindASlowServerStaleWordsGoFirstAndTheQueueIsBounded) {
    SsipServer server([](const std::string& command, int message) -> std::optional<Reply> {
        if (command == "<data>" && message == 1) return Reply{Reply::hold, ""};
        return std::nullopt;
    });
    Channel channel({.reply_limit = 20s});
    channel.say(Priority::message, "first");
    ASSERT_EQ(server.await(1), std::vector<std::string>{"first"});
    for (int i = 0; i < 10; ++i) {
        channel.say(Priority::text, "cursor " + std::to_string(i));
        channel.say(Priority::answer, "position " + std::to_string(i));
        channel.say(Priority::message, "move " + std::to_string(i));
    }
    std::vector<std::string> expected = {"first"};
    for (int i = 0; i < 9; ++i) expected.push_back("move " + std::to_string(i));
    expected.insert(expected.end(), {"position 9", "move 9"});
    server.release();
    ASSERT_TRUE(await_settled(channel));
    EXPECT_EQ(server.await(expected.size()), expected);
    EXPECT_EQ(channel.take_failure(), std::nullopt);
}

TEST(ChannelTest, MessagesBeyondTheQueueLimitTakeTheLineDown) {
    SsipServer server([](const std::string& command, int message) -> std::optional<Reply> {
        if (command == "<data>" && message == 1) return Reply{Reply::hold, ""};
        return std::nullopt;
    });
    Channel channel({.reply_limit = 20s});
    channel.say(Priority::message, "first");
    ASSERT_EQ(server.await(1), std::vector<std::string>{"first"});
    for (int i = 0; i < 256; ++i) channel.say(Priority::message, "move " + std::to_string(i));
    EXPECT_EQ(channel.take_failure(), std::nullopt);
    channel.say(Priority::message, "one too many");
    EXPECT_EQ(channel.take_failure(), "the speech server falls too far behind");
    server.release();
}

}  // namespace
}  // namespace brackwell::speech
