// The line to the speech server: messages reach a real speech-dispatcher in order with their
// priorities; a newer text replaces one not yet handed over; a newer reading and a cancel stop
// what the server speaks; a server that cannot be started, a missing server, a hung one and
// one that dies each cost the speech, never a wait or the process, and a server started again
// is heard. Against a server of the test's own: every kind of bad reply, a refused message,
// text that is not UTF-8, a queue that outgrows a slow server, a cancel, the language, and the
// growing waits between attempts to connect again.
#include "speech/channel.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <mutex>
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
        channel.say(Priority::away, "white knight g1 to f3");
        channel.say(Priority::away, "black wins");
        ASSERT_TRUE(await_settled(channel));
        EXPECT_EQ(channel.take_failure(), std::nullopt);
    }
    // The news while away goes as one message: the server would speak only the last of two.
    EXPECT_EQ(server.await(5),
              (std::vector<Heard>{{"MESSAGE", "new game, you play white"},
                                  {"TEXT", "e2, white pawn"},
                                  {"MESSAGE", "white pawn e2 to e4"},
                                  {"MESSAGE", "black pawn e7 to e5"},
                                  {"PROGRESS", "white knight g1 to f3. black wins"}}));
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
// never finishes starting: the reason comes once, and messages are dropped while it is down.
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

// The server killed and a new one started on the same socket: the next message is heard.
TEST(ChannelTest, AServerStartedAgainIsHeard) {
    SpeechServer server;
    SKIP_WITHOUT(server);
    Channel channel;
    channel.say(Priority::message, "white pawn e2 to e4");
    ASSERT_EQ(server.await(1).size(), 1u);
    server.restart();
    SKIP_WITHOUT(server);
    channel.say(Priority::message, "black pawn e7 to e5");
    std::vector<std::string> spoken;
    for (int i = 0; i < 2000 && spoken.size() < 2; ++i) {
        std::this_thread::sleep_for(10ms);
        spoken = server.spoken();
    }
    EXPECT_EQ(spoken, (std::vector<std::string>{"white pawn e2 to e4", "black pawn e7 to e5"}));
}

// The server falls silent on a message while a move and "thinking" wait behind it: the line goes
// down and comes back at once, and the move, not the text said after it, is the one kept.
TEST(ChannelTest, WhileTheLineIsDownATextNeverTakesTheWaitingMovesPlace) {
    test::SsipServer server([](const std::string& command, int message) {
        return command == "<data>" && message == 2
                   ? std::optional(test::SsipServer::Reply{test::SsipServer::Reply::silence, ""})
                   : std::nullopt;
    });
    Channel channel({.reply_limit = 500ms});
    channel.say(Priority::message, "white pawn e2 to e4");
    ASSERT_TRUE(await_settled(channel));
    channel.say(Priority::message, "black pawn e7 to e5");  // no answer: the line goes down
    channel.say(Priority::message, "white knight g1 to f3");
    channel.say(Priority::text, "thinking for black");
    EXPECT_EQ(await_failure(channel), ssip::NO_ANSWER);
    EXPECT_EQ(server.await(3),
              (std::vector<std::string>{"white pawn e2 to e4", "black pawn e7 to e5",
                                        "white knight g1 to f3"}));
    ASSERT_TRUE(await_settled(channel));
    EXPECT_EQ(server.spoken().size(), 3u);
}

// Waits (at most 20 s) until the voice of `server` has been given `line`; all it was given.
std::vector<std::string> await_spoken(const SpeechServer& server, const std::string& line) {
    std::vector<std::string> spoken;
    for (int i = 0; i < 2000 && std::find(spoken.begin(), spoken.end(), line) == spoken.end();
         ++i) {
        std::this_thread::sleep_for(10ms);
        spoken = server.spoken();
    }
    return spoken;
}

// A voice that takes 30 s a message: each newer reading, and the message after a cancel, is
// heard at once only when it stops what the server speaks and holds.
TEST(ChannelTest, ANewerReadingAndACancelStopWhatTheServerSpeaks) {
    SpeechServer server(30);
    SKIP_WITHOUT(server);
    Channel channel;
    channel.say(Priority::reading, "reading 1");
    ASSERT_EQ(await_spoken(server, "reading 1").back(), "reading 1");
    channel.say(Priority::reading, "reading 2");
    ASSERT_EQ(await_spoken(server, "reading 2").back(), "reading 2");
    channel.say(Priority::reading, "reading 3");
    ASSERT_EQ(await_spoken(server, "reading 3").back(), "reading 3");
    channel.say(Priority::reading, "reading 4");  // cancelled as its voice starts
    channel.cancel();
    channel.say(Priority::message, "white pawn e2 to e4");
    const auto spoken = await_spoken(server, "white pawn e2 to e4");
    ASSERT_FALSE(spoken.empty());
    EXPECT_EQ(spoken.back(), "white pawn e2 to e4");
    EXPECT_TRUE(server.received("CANCEL SELF"));
    for (std::size_t i = 0; i + 1 < spoken.size(); ++i)
        EXPECT_TRUE(spoken[i].starts_with("reading"));
    EXPECT_EQ(channel.take_failure(), std::nullopt);
}

// The window goes away while the opponent's move is being spoken (a voice of 30 s a message)
// and the result and a reading wait behind it: everything is cancelled at once, and the news
// (the move, handed over and not ended; the result, still queued or handed over) is said again
// after the cancel at progress priority as one message (of a series of progress messages the
// server speaks only the last); the reading and an older move are not.
TEST(ChannelTest, SteppingAsideKeepsTheNewsNotYetSpokenToItsEnd) {
    SpeechServer server(30);
    SKIP_WITHOUT(server);
    Channel channel;
    channel.say(Priority::message, "white pawn e2 to e4");
    channel.say(Priority::message, "black queen d8 to h4, checkmate");
    channel.say(Priority::message, "black wins by checkmate");
    channel.say(Priority::reading, "white: king e1");
    ASSERT_EQ(await_spoken(server, "white pawn e2 to e4").back(), "white pawn e2 to e4");
    channel.step_aside({"black queen d8 to h4, checkmate", "black wins by checkmate"});
    ASSERT_TRUE(await_settled(channel));
    const std::vector<Heard> heard = server.await(5);
    ASSERT_EQ(heard.size(), 5u) << testing::PrintToString(heard);
    EXPECT_EQ(heard.back(),
              (Heard{"PROGRESS", "black queen d8 to h4, checkmate. black wins by checkmate"}))
        << testing::PrintToString(heard);
    EXPECT_EQ(std::count_if(heard.begin(), heard.end(),
                            [](const Heard& h) { return h.first == "PROGRESS"; }),
              1);  // the reading and the older move are not said again
    EXPECT_TRUE(server.received("CANCEL SELF"));
    const std::string joined = "black queen d8 to h4, checkmate. black wins by checkmate";
    EXPECT_EQ(await_spoken(server, joined).back(), joined);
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
// the bounded reads (well within 10 s), says why once, calls on_failure once, comes back at
// once (the line had spoken) without sending the second message twice, and its end is as
// quick as ever.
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
        EXPECT_EQ(server.await(3).size(), 3u);
        ended = std::chrono::steady_clock::now();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - ended, 2s);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(server.spoken(),
              (std::vector<std::string>{"white pawn e2 to e4", "black pawn e7 to e5",
                                        "white knight g1 to f3"}));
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

// cancel() drops what is queued and sends CANCEL SELF before what is said after it; a newer
// reading replaces an older one still queued; all while the server holds a reply.
TEST(ChannelTest, ACancelAndANewerReadingDropWhatIsQueued) {
    SsipServer server([](const std::string& command, int message) -> std::optional<Reply> {
        if (command == "<data>" && (message == 1 || message == 3)) return Reply{Reply::hold, ""};
        return std::nullopt;
    });
    Channel channel({.reply_limit = 20s});
    channel.say(Priority::message, "first");
    ASSERT_EQ(server.await(1), std::vector<std::string>{"first"});
    channel.say(Priority::message, "dropped move");
    channel.say(Priority::reading, "dropped reading");
    channel.cancel();
    channel.say(Priority::reading, "reading 1");
    channel.say(Priority::message, "move");
    channel.say(Priority::reading, "reading 2");
    server.release();
    ASSERT_TRUE(await_settled(channel));
    EXPECT_EQ(server.await(3), (std::vector<std::string>{"first", "move", "reading 2"}));
    auto commands = server.commands();
    std::erase_if(commands, [](const std::string& c) { return c.starts_with("SET SELF"); });
    EXPECT_EQ(commands, (std::vector<std::string>{"SPEAK", "CANCEL SELF", "SPEAK", "SPEAK"}));
}

// The language is checked, as it comes from the environment: only a plain code is set.
TEST(ChannelTest, OnlyAPlainLanguageCodeIsSet) {
    struct Case {
        std::string code;
        bool set;
    };
    for (const Case& c : {Case{"de", true}, Case{"pt-BR", true}, Case{"en_GB", true},
                          Case{"", false}, Case{"de QUIT", false}, Case{"x\r\nQUIT", false},
                          Case{"d\xC3\xA9", false}, Case{std::string(36, 'a'), false}}) {
        SCOPED_TRACE(c.code);
        SsipServer server;
        {
            Channel channel({.language = c.code});
            channel.say(Priority::message, "white pawn e2 to e4");
            ASSERT_TRUE(await_settled(channel));
        }
        const auto commands = server.commands();
        const auto languages = std::count_if(commands.begin(), commands.end(), [](const auto& l) {
            return l.starts_with("SET SELF LANGUAGE");
        });
        EXPECT_EQ(languages, c.set ? 1 : 0);
        if (c.set) {
            EXPECT_EQ(commands[1], "SET SELF LANGUAGE " + c.code);
        }
        EXPECT_EQ(std::count(commands.begin(), commands.end(), "QUIT"), 1);
    }
}

// The server hangs up mid-game, then hangs up or answers garbage to the next three attempts:
// the worker tries again at once (the line had spoken), then after growing waits, reports one
// failure for the whole outage, sets the language again, and speaks once the server answers.
TEST(ChannelTest, TheLineComesBackAfterGrowingWaitsWithOneFailure) {
    for (const Reply& refusal : {Reply{Reply::hang_up, ""}, Reply{Reply::send, "huh what?\r\n"}}) {
        SCOPED_TRACE(refusal.bytes);
        std::mutex mutex;
        std::vector<std::chrono::steady_clock::time_point> attempts;
        SsipServer server([&](const std::string& command, int message) -> std::optional<Reply> {
            if (command == "<data>" && message == 2) return Reply{Reply::hang_up, ""};
            if (!command.starts_with("SET SELF CLIENT_NAME")) return std::nullopt;
            std::lock_guard lock(mutex);
            attempts.push_back(std::chrono::steady_clock::now());
            if (attempts.size() >= 2 && attempts.size() <= 4) return refusal;
            return std::nullopt;
        });
        std::atomic<int> calls = 0;
        Channel channel({.language = "de", .retry_first = 100ms, .on_failure = [&] { ++calls; }});
        channel.say(Priority::message, "white pawn e2 to e4");
        ASSERT_TRUE(await_settled(channel));
        channel.say(Priority::message, "black pawn e7 to e5");
        EXPECT_EQ(await_failure(channel), ssip::HUNG_UP);
        for (int i = 0; i < 2000 && server.spoken().size() < 3; ++i) {
            channel.say(Priority::message, "white knight g1 to f3");
            std::this_thread::sleep_for(10ms);
        }
        ASSERT_GE(server.spoken().size(), 3u);
        EXPECT_EQ(server.spoken()[2], "white knight g1 to f3");
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(channel.take_failure(), std::nullopt);
        std::lock_guard lock(mutex);
        ASSERT_EQ(attempts.size(), 5u);
        for (std::size_t i = 2; i < attempts.size(); ++i) {
            EXPECT_GE(attempts[i] - attempts[i - 1], 100ms * (1 << (i - 2))) << i;
        }
        auto commands = server.commands();
        std::erase_if(commands, [](const std::string& c) {
            return !c.starts_with("SET SELF CLIENT_NAME") && !c.starts_with("SET SELF LANGUAGE");
        });
        ASSERT_EQ(commands.size(), 7u);
        for (const std::size_t i : {1u, 6u}) EXPECT_EQ(commands[i], "SET SELF LANGUAGE de");
    }
}

}  // namespace
}  // namespace brackwell::speech
