// Speech as the desktop changes under a game in play, through the real frame loop: the
// screen-reader switch flipped on a dbus-daemon of the test's own (the game follows it, as with
// neither --speech nor --no-speech), a screen reader that comes onto the accessibility bus of
// at-spi2-core's own launcher and goes, and the speech server killed and started again.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "e2e/game_fixture.h"
#include "main/voice/announce.h"
#include "main/voice/channel_speaker.h"
#include "main/voice/presence.h"
#include "speech/words.h"
#include "support/a11y_bus.h"
#include "support/a11y_session.h"
#include "support/output.h"
#include "support/silent_bus.h"
#include "support/speech_server.h"

namespace brackwell::test {
namespace {

using namespace std::chrono_literals;

// An environment variable set while this lives, and put back as it was after.
class ScopedEnvironment {
  public:
    ScopedEnvironment(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnvironment() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

// How many times the server has received `message`, once it has at all or 10 s have passed.
std::size_t times_heard(const SpeechServer& server, const Heard& message) {
    std::vector<Heard> heard = server.heard();
    for (int i = 0; i < 500 && std::count(heard.begin(), heard.end(), message) == 0; ++i) {
        std::this_thread::sleep_for(20ms);
        heard = server.heard();
    }
    return std::size_t(std::count(heard.begin(), heard.end(), message));
}

class SpeechDesktopTest : public GameTest {
  protected:
    void TearDown() override {
        stop_speech();
        seams.speech = nullptr;
        GameTest::TearDown();
    }
    // A key pressed and released in one pass; then what it said is handed over.
    void key(SDL_Keycode k) {
        push_key(k);
        run_pass();
        settle();
    }
    // Whether everything said has been handed to the server, waited for up to 10 s.
    static bool settle() {
        const auto* line = dynamic_cast<ChannelSpeaker*>(seams.speech);
        for (int i = 0; i < 2000 && line && !line->channel.settled(); ++i) {
            std::this_thread::sleep_for(5ms);
        }
        return !line || line->channel.settled();
    }
    // Passes, as the loop would run them, until speech is on (or off), for `limit` at most.
    static bool await_speech(bool on, std::chrono::milliseconds limit = 5s) {
        for (int i = 0; i < limit / 10ms && (seams.speech != nullptr) != on; ++i) {
            std::this_thread::sleep_for(10ms);
            run_pass();
        }
        return (seams.speech != nullptr) == on;
    }
    // Whether news woke the loop (an event of the game's own is waiting), within 5 s; the next
    // pass takes it.
    static bool await_wake() {
        SDL_Event wake;
        for (int i = 0; i < 500; ++i) {
            if (SDL_PeepEvents(&wake, 1, SDL_PEEKEVENT, SDL_USEREVENT, SDL_LASTEVENT) > 0) {
                return true;
            }
            std::this_thread::sleep_for(10ms);
        }
        return false;
    }
};

// The switch off at the start: a move and the opponent's reply are silent. Turned on: the next
// words reach the server. Turned off while the server still holds a message of the game's
// (its voice takes 3 s for each): that message is never spoken, and the next words are not
// sent. Turned on again: heard again.
TEST_F(SpeechDesktopTest, SpeechFollowsTheDesktopsSwitchAsItFlipsMidGame) {
    SpeechServer server(3);
    if (!server.failure().empty()) GTEST_SKIP() << server.failure();
    SessionBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon cannot start here";
    StandInLauncher launcher(bus.address(), false);
    ASSERT_TRUE(launcher.owned());
    const ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", bus.address());

    start_speech(std::nullopt);
    ASSERT_TRUE(await_wake()) << "the desktop's first answer did not come";
    run_pass();
    EXPECT_EQ(seams.speech, nullptr);
    mouse.point = {5, 595};
    key(SDLK_DOWN);
    key(SDLK_RETURN);  // the game, as White
    key(SDLK_UP);      // e2
    key(SDLK_SPACE);
    key(SDLK_UP);
    key(SDLK_UP);
    key(SDLK_SPACE);  // e4
    await_opponent();
    ASSERT_EQ(app.cursor, chess::E4);
    EXPECT_EQ(seams.speech, nullptr);

    launcher.set(true);
    ASSERT_TRUE(await_speech(true));
    // Where the player is comes first, as speech comes on; spoken to its end before the keys.
    const std::string arrival = "brackwell, game: you play white, white to move, cursor e4";
    ASSERT_EQ(server.await(1), (std::vector<Heard>{{"MESSAGE", arrival}}));
    for (int i = 0; i < 500 && server.spoken().empty(); ++i) std::this_thread::sleep_for(10ms);
    std::this_thread::sleep_for(3200ms);
    key(SDLK_LEFT);  // d4
    key(SDLK_b);     // spoken while the next waits at the server
    key(SDLK_b);
    ASSERT_TRUE(settle());
    ASSERT_EQ(server.await(4).size(), 4u);

    launcher.set(false);
    ASSERT_TRUE(await_speech(false));
    key(SDLK_LEFT);  // c4, not said
    launcher.set(true);
    ASSERT_TRUE(await_speech(true));
    key(SDLK_LEFT);  // b4
    ASSERT_TRUE(settle());

    const std::vector<Heard> expected = {
        {"MESSAGE", arrival},
        {"TEXT", "d4, empty"},
        {"MESSAGE", "black at the bottom"},
        {"MESSAGE", "white at the bottom"},
        {"MESSAGE", "brackwell, game: you play white, white to move, cursor c4"},
        {"TEXT", "b4, empty"}};
    EXPECT_EQ(server.await(expected.size()), expected);
    std::vector<std::string> spoken = server.spoken();
    for (int i = 0; i < 1000 && std::count(spoken.begin(), spoken.end(), "b4, empty") == 0; ++i) {
        std::this_thread::sleep_for(20ms);
        spoken = server.spoken();
    }
    EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "b4, empty"), 1)
        << testing::PrintToString(spoken);
    EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "black at the bottom"), 1);
    EXPECT_EQ(std::count(spoken.begin(), spoken.end(), "white at the bottom"), 0);
    bool cancelled = server.received("CANCEL SELF");  // the log may trail the voice
    for (int i = 0; i < 250 && !cancelled; ++i) {
        std::this_thread::sleep_for(20ms);
        cancelled = server.received("CANCEL SELF");
    }
    EXPECT_TRUE(cancelled);
}

// A screen reader started by hand leaves the desktop's switch off: the game finds it among the
// applications on the accessibility bus, speaks while it runs (the menu's words are heard as
// speech comes on) and falls silent when it goes. Another application turns nothing on, nor
// does a screen reader when the player asked for no speech.
TEST_F(SpeechDesktopTest, SpeechFollowsAScreenReaderOnTheAccessibilityBus) {
    SpeechServer server;
    if (!server.failure().empty()) GTEST_SKIP() << server.failure();
    SessionBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon cannot start here";
    AccessibilityLauncher launcher(bus);
    if (!launcher.failure().empty()) GTEST_SKIP() << launcher.failure();
    const ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", bus.address());
    const Heard menu = {"MESSAGE", speech::menu_at_start()};

    const struct {
        const char* name;
        const char* application;     // its name on the accessibility bus
        std::optional<bool> wanted;  // --speech, --no-speech, or neither
        bool heard;
    } cases[] = {
        {"a screen reader comes and goes", "orca", std::nullopt, true},
        {"another application", "gedit", std::nullopt, false},
        {"no speech asked for", "orca", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t heard_before = server.heard().size();
        start_speech(c.wanted);
        if (!c.wanted) {
            ASSERT_TRUE(await_wake()) << "the desktop's first answer did not come";
        }
        run_pass();
        EXPECT_EQ(seams.speech, nullptr);
        std::optional<StandInApplication> application;
        application.emplace(launcher.address(), c.application);
        ASSERT_TRUE(application->embedded());
        if (c.heard) {
            ASSERT_TRUE(await_speech(true));
            ASSERT_TRUE(settle());
            EXPECT_EQ(server.await(heard_before + 1).back(), menu);
            application.reset();
            EXPECT_TRUE(await_speech(false));
        } else {
            EXPECT_FALSE(await_speech(true, 1s));
        }
        stop_speech();
        application.reset();
        std::this_thread::sleep_for(200ms);  // what else might have come has come by now
        EXPECT_EQ(server.heard().size(), heard_before + (c.heard ? 1 : 0));
    }
}

// The application "brackwell" on the accessibility bus, as a screen reader finds it.
std::optional<Ref> game_application(A11yClient& client) {
    for (const Ref& application : client.children(A11yClient::desktop())) {
        if (client.property(application, "org.a11y.atspi.Accessible", "Name") == "brackwell") {
            return application;
        }
    }
    return std::nullopt;
}

// The name of the focused object in the game's frame; empty while there is none.
std::string focused_name(A11yClient& client) {
    const auto application = game_application(client);
    const auto frame = application ? client.child_at(*application, 0) : std::nullopt;
    const auto object = frame ? client.child_at(*frame, 0) : std::nullopt;
    return object ? client.property(*object, "org.a11y.atspi.Accessible", "Name") : "";
}

// The news the game told the screen reader (its focused object's description), in order, up to
// `last`, or all that came within five seconds.
std::vector<std::string> news_until(A11yClient& client, const std::string& last) {
    std::vector<std::string> news;
    const auto end = std::chrono::steady_clock::now() + 5s;
    for (std::size_t events = 1;
         (news.empty() || news.back() != last) && std::chrono::steady_clock::now() < end;
         ++events) {
        news.clear();
        const auto heard = client.heard(events);
        for (const auto& event : heard) {
            if (event.member == "PropertyChange" && event.detail == "accessible-description") {
                news.push_back(event.value);
            }
        }
        events = heard.size();
    }
    return news;
}

// While a screen reader runs the game is on the accessibility bus as "brackwell": its focused
// object follows the keys through the menu, into a game and through a move, named as the voice
// names them; the moves and the result reach a listener on the bus in the order played, in the
// voice's words; and none of it is said by the speech line too (heard once). When the screen reader
// goes, so does the presence, and the line speaks again as speech comes on anew.
TEST_F(SpeechDesktopTest, WhileAScreenReaderRunsTheGameIsOnTheAccessibilityBusAndHeardOnce) {
    SpeechServer server;
    if (!server.failure().empty()) GTEST_SKIP() << server.failure();
    SessionBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon cannot start here";
    AccessibilityLauncher launcher(bus);
    if (!launcher.failure().empty()) GTEST_SKIP() << launcher.failure();
    const ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", bus.address());
    start_speech(std::nullopt);
    ASSERT_TRUE(await_wake()) << "the desktop's first answer did not come";
    run_pass();
    std::optional<StandInApplication> reader;
    reader.emplace(launcher.address(), "orca");
    ASSERT_TRUE(reader->embedded());
    ASSERT_TRUE(await_speech(true));
    for (int i = 0; i < 500 && !presence_reads(); ++i) {
        std::this_thread::sleep_for(10ms);
        run_pass();
    }
    ASSERT_TRUE(presence_reads()) << "the presence did not come on the bus";
    ASSERT_TRUE(settle());
    const std::size_t heard_before = server.heard().size();  // the menu's words, as speech came on

    A11yClient client(launcher.address());
    const auto await_name = [&](const std::string& name) {
        std::string seen;
        for (int i = 0; i < 300 && (seen = focused_name(client)) != name; ++i) {
            std::this_thread::sleep_for(10ms);
        }
        return seen;
    };
    EXPECT_EQ(await_name(speech::menu_how_to()), speech::menu_how_to());
    const auto application = game_application(client);
    ASSERT_TRUE(application);
    client.listen(application->bus);
    key(SDLK_DOWN);
    EXPECT_EQ(await_name(speech::play_button(chess::White)), speech::play_button(chess::White));
    key(SDLK_RETURN);  // the game, as White
    key(SDLK_UP);      // the cursor comes on e2
    const std::string e2 = speech::cursor_words(BOARD, *chess::parse_square("e2"), {}, {});
    EXPECT_EQ(await_name(e2), e2);
    key(SDLK_UP);
    key(SDLK_DOWN);
    key(SDLK_SPACE);  // e2 selected
    key(SDLK_UP);
    key(SDLK_UP);
    key(SDLK_SPACE);  // e4
    ASSERT_EQ(BOARD.move_history().size(), 1U);
    const std::string e4 = speech::cursor_words(BOARD, *chess::parse_square("e4"), {}, {});
    EXPECT_EQ(await_name(e4), e4);
    // Black's moves made in the opponent's pause swap the sides, to the mate of White's queen.
    mouse.point = OFF_BOARD;
    play_all({"g5", "d4", "f6", "Qh5"});
    run_pass();  // the result
    ASSERT_TRUE(app.game_over);
    ASSERT_TRUE(settle());
    std::this_thread::sleep_for(200ms);  // what else might have come has come by now
    EXPECT_EQ(server.heard().size(), heard_before) << "the speech line spoke beside the presence";

    std::vector<std::string> expected;
    chess::Position before;
    std::vector<std::string> played;
    for (const char* san : {"e4", "g5", "d4", "f6", "Qh5"}) {
        const chess::Move move = chess::parse_san(before, san);
        expected.push_back(played.empty()
                               ? speech::move_words(before, move)
                               : speech::swap_words(before.side_to_move(), before, move));
        played.emplace_back(san);
        before = test::play(played);
    }
    expected.push_back(board_result().text);
    // Between them come the game's start, the selections and "thinking", as the voice says them.
    const std::vector<std::string> news = news_until(client, expected.back());
    ASSERT_FALSE(news.empty());
    EXPECT_EQ(news.front(), speech::game_start_words(chess::White));
    std::vector<std::string> moves_and_result;
    std::copy_if(news.begin(), news.end(), std::back_inserter(moves_and_result),
                 [&](const std::string& each) {
                     return std::find(expected.begin(), expected.end(), each) != expected.end();
                 });
    EXPECT_EQ(moves_and_result, expected);

    reader.reset();
    ASSERT_TRUE(await_speech(false));
    EXPECT_FALSE(presence_reads());
    EXPECT_EQ(await_name(""), "");
    stop_speech();
}

// An accessibility bus that accepts and never answers costs the presence only: while the
// presence waits on it the voice says the keys' words, and once it has given up (saying so on
// standard error) the voice goes on saying them.
TEST_F(SpeechDesktopTest, AnAccessibilityBusThatNeverAnswersLeavesTheWordsToTheVoice) {
    SpeechServer server;
    if (!server.failure().empty()) GTEST_SKIP() << server.failure();
    SessionBus bus;
    if (!bus.running()) GTEST_SKIP() << "dbus-daemon cannot start here";
    const SilentBus silent(SilentBus::mute);
    StandInLauncher launcher(bus.address(), true, silent.address());
    ASSERT_TRUE(launcher.owned());
    const ScopedEnvironment session("DBUS_SESSION_BUS_ADDRESS", bus.address());
    CapturedOutput err(std::cerr);

    start_speech(std::nullopt);
    ASSERT_TRUE(await_wake()) << "the desktop's first answer did not come";
    ASSERT_TRUE(await_speech(true));
    ASSERT_TRUE(settle());
    mouse.point = {5, 595};
    key(SDLK_DOWN);
    EXPECT_EQ(server.await(2).back(), (Heard{"TEXT", speech::play_button(chess::White)}));
    for (int i = 0; i < 1000 && err.str().find("accessibility bus") == std::string::npos; ++i) {
        std::this_thread::sleep_for(10ms);
        run_pass();
    }
    EXPECT_NE(err.str().find("brackwell: accessibility bus: "), std::string::npos);
    EXPECT_FALSE(presence_reads());
    key(SDLK_DOWN);
    EXPECT_EQ(server.await(3).back(), (Heard{"TEXT", speech::play_button(chess::Black)}));
    stop_speech();
}

// The server killed and a new one started on its socket between two moves: the next move is
// heard by the new server (though "thinking" follows it while the line is still down), and
// standard error says once that speech stopped.
TEST_F(SpeechDesktopTest, AfterTheSpeechServerRestartsTheNextMoveIsHeardAndOneLineSaysSo) {
    SpeechServer server;
    if (!server.failure().empty()) GTEST_SKIP() << server.failure();
    CapturedOutput err(std::cerr);
    start_speech(true);
    start_game(chess::White);
    play("e4");
    await_opponent();
    ASSERT_TRUE(settle());
    const chess::Move reply = BOARD.move_history().back();
    const chess::Position before_reply = test::play({"e4"});
    ASSERT_EQ(times_heard(server, {"MESSAGE", speech::move_words(before_reply, reply)}), 1u);

    server.restart();
    ASSERT_EQ(server.failure(), "");
    const chess::Position before_move = BOARD;
    play("Nf3");
    const Heard move = {"MESSAGE", speech::move_words(before_move, BOARD.move_history().back())};
    EXPECT_EQ(times_heard(server, move), 1u) << testing::PrintToString(server.heard());
    await_opponent();
    ASSERT_TRUE(settle());
    passes(3);
    const std::string said = err.str();
    EXPECT_TRUE(said.starts_with("brackwell: no speech: ")) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}

}  // namespace
}  // namespace brackwell::test
